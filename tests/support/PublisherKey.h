#pragma once
// A publisher key pair made for one test. While a trusted key lives, the program trusts its
// public key and no other (the shipped keys file is set aside); Sign signs an update file as
// the publisher's tool does. For tests that link the publisher's tools.

#include "detect/UpdateSignature.h"
#include "tools/UpdateSigner.h"

#include "TestSupport.h"

#include <string>
#include <string_view>

namespace testsupport {

class PublisherKey {
public:
    enum class Trust { Trusted, Untrusted };

    explicit PublisherKey(Trust trust = Trust::Trusted) : pair_(tools::NewSigningKeyPair()), trust_(trust)
    {
        Spit(dir_.file("private.pem"), pair_.privatePem);
        Spit(dir_.file("trusted.pem"), pair_.publicPem);
        if (trust_ == Trust::Trusted)
            detect::SetPublisherKeysFile(dir_.file("trusted.pem"));
    }
    ~PublisherKey()
    {
        if (trust_ == Trust::Trusted)
            detect::SetPublisherKeysFile("");
    }
    PublisherKey(const PublisherKey&) = delete;
    PublisherKey& operator=(const PublisherKey&) = delete;

    std::string Sign(std::string_view file) const { return tools::SignUpdateFile(file, dir_.file("private.pem")); }
    const std::string& PublicPem() const { return pair_.publicPem; }
    // The keys file the program reads while this key is trusted.
    std::string TrustedKeysFile() const { return dir_.file("trusted.pem"); }

private:
    TempDir dir_;
    tools::SigningKeyPair pair_;
    Trust trust_;
};

} // namespace testsupport
