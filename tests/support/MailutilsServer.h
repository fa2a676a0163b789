#pragma once
// A second real POP3 server for integration tests: the GNU Mailutils pop3d on 127.0.0.1, started
// through scripts/mailutils-server in a private state directory as the mail user, with the given
// users and Maildir messages, a plaintext port (offering STLS) and a POP3S port whose
// self-signed certificate is the CA file. The server is stopped by its pid when the object goes.
//
//   if (auto reason = MailutilsServer::SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
//   MailutilsServer server({{"alice", "secret", {"Subject: a\r\n\r\nbody\r\n"}}});
//   client.UserName = MailutilsServer::Login("alice");

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class MailutilsServer {
public:
    struct User {
        std::string name;
        std::string password;
        std::vector<std::string> messages; // whole messages with CR LF line ends, in mailbox order
    };

    // Why the server cannot run here (not root, pop3d missing); empty when it can.
    static std::string SkipReason();
    // The name a user logs in with (the server's users live in a domain of their own).
    static std::string Login(const std::string& user);

    // Starts the server; throws std::runtime_error with its log when it does not start. With a
    // login delay above 0 the server refuses a user's login within that many seconds of the
    // last one ("-ERR [LOGIN-DELAY] ...").
    explicit MailutilsServer(const std::vector<User>& users, int loginDelaySeconds = 0);
    ~MailutilsServer();
    MailutilsServer(const MailutilsServer&) = delete;
    MailutilsServer& operator=(const MailutilsServer&) = delete;

    unsigned short Pop3Port() const { return pop3_; }
    unsigned short Pop3sPort() const { return pop3s_; }
    const std::string& CAFile() const { return caFile_; }
    // The server's log (logins, TLS sessions).
    std::string Log() const;

    // The messages of a user's mailbox as the server keeps them (LF line ends), in name order.
    std::vector<std::string> Messages(const std::string& user) const;
    // Adds a message (CR LF line ends, stored with LF as the server expects).
    void AddMessage(const std::string& user, const std::string& content);
    void Stop();

private:
    std::string state_;
    std::string caFile_;
    unsigned short pop3_ = 0, pop3s_ = 0;
    pid_t pid_ = 0;
    int counter_ = 0;
};

// A message with CR LF line ends as a mailbox on this system keeps it: LF line ends.
std::string WithLfLineEnds(const std::string& message);

} // namespace testsupport
