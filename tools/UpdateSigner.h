#pragma once
// The publisher's side of signed updates: signing an update file with the publisher's Ed25519
// private key, which stays with the publisher (a PEM file at a path the publisher gives, best
// kept encrypted with a passphrase; OpenSSL then asks for it on the terminal).

#include "tools/DatabaseBuilder.h"

#include <string>
#include <string_view>

namespace tools {

// The file followed by its signature line (detect/UpdateSignature.h); a signature line the file
// already has is replaced. Throws BuildError when the key file cannot be read or holds no
// Ed25519 private key, or when signing fails.
std::string SignUpdateFile(std::string_view file, const std::string& privateKeyPath);

// A new Ed25519 key pair in PEM form (unencrypted): the private key, and the public key as the
// program's keys file holds it. Throws BuildError when OpenSSL cannot make one.
struct SigningKeyPair {
    std::string privatePem;
    std::string publicPem;
};
SigningKeyPair NewSigningKeyPair();

} // namespace tools
