#pragma once
// What the private test servers share: starting one through its script, stopping it, and their
// Maildirs.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A POP3 server of the tests, started through its script in scripts/ in a private state
// directory, with a plaintext port and a POP3S port whose self-signed certificate is the CA
// file. The server is stopped by its pid, and the state directory removed, when the object goes.
class PrivatePop3Server {
public:
    struct User {
        std::string name;
        std::string password;
        std::vector<std::string> messages; // whole messages, in mailbox order
    };

    ~PrivatePop3Server();
    PrivatePop3Server(const PrivatePop3Server&) = delete;
    PrivatePop3Server& operator=(const PrivatePop3Server&) = delete;

    unsigned short Pop3Port() const { return pop3_; }
    unsigned short Pop3sPort() const { return pop3s_; }
    // The server certificate, to be trusted as a CA.
    const std::string& CAFile() const { return caFile_; }
    pid_t Pid() const { return pid_; }
    const std::string& StateDirectory() const { return state_; }
    // Stops the server now (also done by the destructor): SIGTERM, up to 5 s to end, then SIGKILL.
    void Stop();

protected:
    // Makes the state directory from a mkdtemp pattern ("/tmp/sdv-XXXXXX").
    explicit PrivatePop3Server(const std::string& statePattern);
    // Runs "SCRIPT start STATE OPTION... USER:PASSWORD..." and reads the line it prints
    // ("pop3=PORT pop3s=PORT ca=FILE pid=PID"). Throws std::runtime_error with `name` and the
    // script's output when the server does not start.
    void Start(const std::string& name, const std::string& script, const std::vector<std::string>& options,
               const std::vector<User>& users);
    // Counts the messages added, for names that sort in the order of adding.
    int NextMessageNumber() { return counter_++; }

private:
    std::string state_;
    std::string caFile_;
    unsigned short pop3_ = 0, pop3s_ = 0;
    pid_t pid_ = 0;
    int counter_ = 0;
};

// Writes `content` into MAILDIR/new under a name that sorts after those written before it
// (`number` counts them), owned like the Maildir by the mail user; makes the Maildir when missing.
void AddMaildirMessage(const std::string& maildir, const std::string& content, int number);
// The message files of a Maildir (new and cur), sorted by name.
std::vector<std::string> MaildirMessageFiles(const std::string& maildir);

} // namespace testsupport
