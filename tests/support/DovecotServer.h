#pragma once
// A real POP3 server for integration tests: Dovecot on 127.0.0.1, started through
// scripts/dovecot-server in a private state directory with the given users and Maildir
// messages, a plaintext port (offering STLS) and a POP3S port whose self-signed certificate is
// the CA file. The server is stopped by its pid when the object goes.
//
//   if (auto reason = DovecotServer::SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
//   DovecotServer server({{"alice", "secret", {"Subject: a\r\n\r\nbody\r\n"}}});
//   client.Server = "127.0.0.1:" + std::to_string(server.Pop3Port());

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class DovecotServer {
public:
    struct User {
        std::string name;
        std::string password;
        std::vector<std::string> messages; // whole messages, in mailbox order
    };

    // Why the server cannot run here (not root, Dovecot missing); empty when it can.
    static std::string SkipReason();

    // Starts the server; throws std::runtime_error with Dovecot's log when it does not start.
    explicit DovecotServer(const std::vector<User>& users);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    unsigned short Pop3Port() const { return pop3_; }
    unsigned short Pop3sPort() const { return pop3s_; }
    // The server certificate, to be trusted as a CA.
    const std::string& CAFile() const { return caFile_; }
    pid_t Pid() const { return pid_; }
    const std::string& StateDirectory() const { return state_; }

    // The message files of a user's Maildir (new and cur), sorted by name.
    std::vector<std::string> MessageFiles(const std::string& user) const;
    // Adds a message to a running server's mailbox (it is seen at the next login).
    void AddMessage(const std::string& user, const std::string& content);
    // Stops the server now (also done by the destructor).
    void Stop();

private:
    std::string state_;
    std::string caFile_;
    unsigned short pop3_ = 0, pop3s_ = 0;
    pid_t pid_ = 0;
    int counter_ = 0;
};

} // namespace testsupport
