#pragma once
// A second real POP3 server for integration tests: the GNU Mailutils pop3d on 127.0.0.1, started
// through scripts/mailutils-server in a private state directory as the mail user, with the given
// users and Maildir messages, a plaintext port (offering STLS) and a POP3S port whose
// self-signed certificate is the CA file. The server is stopped by its pid when the object goes.
//
//   if (auto reason = MailutilsServer::SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
//   MailutilsServer server({{"alice", "secret", {"Subject: a\r\n\r\nbody\r\n"}}});
//   client.UserName = MailutilsServer::Login("alice");

#include "PrivatePop3Server.h"

#include <string>
#include <vector>

namespace testsupport {

class MailutilsServer : public PrivatePop3Server {
public:
    // Why the server cannot run here (not root, pop3d missing); empty when it can.
    static std::string SkipReason();
    // The name a user logs in with (the server's users live in a domain of their own).
    static std::string Login(const std::string& user);

    // Starts the server with the users and their messages (CR LF line ends); throws
    // std::runtime_error with its log when it does not start. With a login delay above 0 the
    // server refuses a user's login within that many seconds of the last one
    // ("-ERR [LOGIN-DELAY] ...").
    explicit MailutilsServer(const std::vector<User>& users, int loginDelaySeconds = 0);

    // The server's log (logins, TLS sessions).
    std::string Log() const;
    // The messages of a user's mailbox as the server keeps them (LF line ends), in name order.
    std::vector<std::string> Messages(const std::string& user) const;
    // Adds a message (CR LF line ends, stored with LF as the server expects); it is seen at the
    // next login.
    void AddMessage(const std::string& user, const std::string& content);
};

// A message with CR LF line ends as a mailbox on this system keeps it: LF line ends.
std::string WithLfLineEnds(const std::string& message);

} // namespace testsupport
