#pragma once
// A real POP3 server for integration tests: Dovecot on 127.0.0.1, started through
// scripts/dovecot-server in a private state directory with the given users and Maildir
// messages, a plaintext port (offering STLS) and a POP3S port whose self-signed certificate is
// the CA file. The server is stopped by its pid when the object goes.
//
//   if (auto reason = DovecotServer::SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
//   DovecotServer server({{"alice", "secret", {"Subject: a\r\n\r\nbody\r\n"}}});
//   client.Server = "127.0.0.1:" + std::to_string(server.Pop3Port());

#include "PrivatePop3Server.h"

#include <string>
#include <vector>

namespace testsupport {

class DovecotServer : public PrivatePop3Server {
public:
    // Why the server cannot run here (not root, Dovecot missing); empty when it can.
    static std::string SkipReason();

    // Starts the server; throws std::runtime_error with Dovecot's log when it does not start.
    explicit DovecotServer(const std::vector<User>& users);

    // The message files of a user's Maildir (new and cur), sorted by name.
    std::vector<std::string> MessageFiles(const std::string& user) const;
    // Adds a message to a running server's mailbox (it is seen at the next login).
    void AddMessage(const std::string& user, const std::string& content);
};

} // namespace testsupport
