#include "detect/UpdateSignature.h"

#include "base/readastr.h"
#include "platform/Paths.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <exception>
#include <memory>
#include <vector>

namespace detect {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// A keys file is a few hundred bytes per key.
constexpr base::FileLimits kKeysFileLimits{1u << 20, 4096};

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string& keysFileOverride()
{
    static std::string path;
    return path;
}

// The Ed25519 public keys of a PEM text, in file order; blocks of other types are skipped.
std::vector<Key> readPublicKeys(std::string_view pem)
{
    std::vector<Key> keys;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return keys;
    // PEM_read_bio_PUBKEY skips text between blocks and stops at the end or at a damaged block.
    while (EVP_PKEY* raw = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)) {
        Key key(raw);
        if (EVP_PKEY_id(key.get()) == EVP_PKEY_ED25519)
            keys.push_back(std::move(key));
    }
    return keys;
}

bool verifies(EVP_PKEY* key, std::string_view content, const std::string& signature)
{
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(content.data()),
                            content.size()) == 1;
}

std::optional<std::string> decodeSignature(std::string_view base64)
{
    if (base64.size() != kSignatureBase64Length)
        return std::nullopt;
    // Two "=" pad 64 bytes to 66; the decoder writes the padding as zero bytes.
    unsigned char decoded[kSignatureBase64Length / 4 * 3];
    const int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(base64.data()),
                                  static_cast<int>(base64.size()));
    if (n != static_cast<int>(sizeof decoded) || base64.substr(base64.size() - 2) != "==")
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(decoded), kSignatureBytes);
}

} // namespace

SignedFile SplitSignedFile(std::string_view file)
{
    const std::size_t lineLength = kSignatureTag.size() + kSignatureBase64Length + kLineEnd.size();
    if (file.size() < lineLength)
        return {file, std::nullopt};
    const std::size_t at = file.size() - lineLength;
    const std::string_view line = file.substr(at);
    if (line.substr(0, kSignatureTag.size()) != kSignatureTag || line.substr(line.size() - 2) != kLineEnd)
        return {file, std::nullopt};
    return {file.substr(0, at), decodeSignature(line.substr(kSignatureTag.size(), kSignatureBase64Length))};
}

std::string SignatureLine(std::string_view signature)
{
    unsigned char encoded[kSignatureBase64Length + 1];
    const int n = EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(signature.data()),
                                  static_cast<int>(signature.size()));
    return std::string(kSignatureTag) + std::string(reinterpret_cast<const char*>(encoded), n > 0 ? n : 0) +
           std::string(kLineEnd);
}

SignatureCheck CheckSignature(std::string_view file, std::string_view trustedKeysPem)
{
    // The end of the PEM text and a failed verification leave entries in OpenSSL's error queue
    // of this thread, which the TLS layer would later take for its own failures.
    struct ClearErrors {
        ~ClearErrors() { ERR_clear_error(); }
    } clearErrors;
    const std::vector<Key> keys = readPublicKeys(trustedKeysPem);
    if (keys.empty())
        return SignatureCheck::NoTrustedKeys;
    const SignedFile split = SplitSignedFile(file);
    if (!split.signature) {
        // A tag with a damaged signature is a forgery, not an unsigned file.
        return file.find(kSignatureTag.substr(kLineEnd.size())) == std::string_view::npos
                   ? SignatureCheck::Unsigned
                   : SignatureCheck::Forged;
    }
    for (const Key& key : keys)
        if (verifies(key.get(), split.content, *split.signature))
            return SignatureCheck::Verified;
    return SignatureCheck::Forged;
}

std::string PublisherKeysFile()
{
    const std::string& path = keysFileOverride();
    return path.empty() ? platform::ShippedDataDirectory() + kPublisherKeysName : path;
}

void SetPublisherKeysFile(std::string path) { keysFileOverride() = std::move(path); }

SignatureCheck CheckUpdateSignature(std::string_view file)
{
    try {
        return CheckSignature(file, base::ReadLimitedFileString(PublisherKeysFile(), kKeysFileLimits,
                                                                "file of publisher keys"));
    } catch (const std::exception&) {
        return SignatureCheck::NoTrustedKeys;
    }
}

} // namespace detect
