#pragma once
// Signed database updates: only the publisher can make an update file the program installs.
//
// A signed update file is the database file exactly as the builder makes it, followed by one
// signature line:
//
//     CR LF "Sorrelind-Signature: ed25519 " <base64 of 64 signature bytes> CR LF
//
// The Ed25519 signature covers every byte before the line. A reader that knows nothing of
// signatures descrambles the line as noise after the end mark of the database text and ignores
// it, so a signed file loads in every version of the program, and an installed update keeps its
// line. The database shipped with the program is not signed: it comes with the program's own
// files.
//
// The keys the program trusts are the public keys in the PEM file kPublisherKeysName of the
// shipped data directory (one or more "PUBLIC KEY" blocks; blocks of other key types are
// skipped), installed with the program, so that a new version can add or retire a key.

#include <optional>
#include <string>
#include <string_view>

namespace detect {

inline constexpr const char* kPublisherKeysName = "publisher-keys.pem";
inline constexpr std::string_view kSignatureTag = "\r\nSorrelind-Signature: ed25519 ";
// An Ed25519 signature, and its length in base64.
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kSignatureBase64Length = 88;

// A file split into the signed bytes and the signature of its signature line.
struct SignedFile {
    std::string_view content;             // the whole file when it has no signature line
    std::optional<std::string> signature; // kSignatureBytes bytes; none without a valid line
};

// Finds the signature line at the end of a file. Never throws.
SignedFile SplitSignedFile(std::string_view file);

// The signature line for a signature of kSignatureBytes bytes.
std::string SignatureLine(std::string_view signature);

enum class SignatureCheck {
    Verified,      // signed by one of the trusted keys
    Unsigned,      // no signature line
    Forged,        // a signature no trusted key made, or a file changed after signing
    NoTrustedKeys, // the keys file is missing, unreadable or holds no Ed25519 public key
};

// Checks a file against the public keys of a PEM text. Never throws.
SignatureCheck CheckSignature(std::string_view file, std::string_view trustedKeysPem);

// The keys file the program trusts: kPublisherKeysName in the shipped data directory, unless
// replaced by SetPublisherKeysFile.
std::string PublisherKeysFile();
// Replaces the trusted keys file (tests trust a key they made); "" restores the shipped one.
void SetPublisherKeysFile(std::string path);

// CheckSignature against the content of PublisherKeysFile(). Never throws.
SignatureCheck CheckUpdateSignature(std::string_view file);

} // namespace detect
