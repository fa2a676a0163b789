#include "tools/UpdateSigner.h"

#include "detect/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace tools {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

Key readPrivateKey(const std::string& path)
{
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        throw BuildError("cannot read the private key " + path);
    // Without a callback OpenSSL asks for the passphrase of an encrypted key on the terminal.
    Key key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw BuildError(path + " holds no Ed25519 private key (or the passphrase was wrong)");
    return key;
}

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

std::string SignUpdateFile(std::string_view file, const std::string& privateKeyPath)
{
    const std::string_view content = detect::SplitSignedFile(file).content;
    const Key key = readPrivateKey(privateKeyPath);
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
    std::string signature(detect::kSignatureBytes, '\0');
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(content.data()), content.size()) != 1 ||
        length != detect::kSignatureBytes)
        throw BuildError("signing with " + privateKeyPath + " failed");
    return std::string(content) + detect::SignatureLine(signature);
}

SigningKeyPair NewSigningKeyPair()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    Bio privateBio(BIO_new(BIO_s_mem()));
    Bio publicBio(BIO_new(BIO_s_mem()));
    if (!key || !privateBio || !publicBio ||
        PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1)
        throw BuildError("OpenSSL could not make an Ed25519 key pair");
    return {bioText(privateBio.get()), bioText(publicBio.get())};
}

} // namespace tools
