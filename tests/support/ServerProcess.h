#pragma once
// What the private test servers share: starting one through its script in scripts/, reading the
// line the script prints, stopping the server by its pid, and their Maildirs.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The script's output line "pop3=PORT pop3s=PORT ca=FILE pid=PID", read.
struct StartedServer {
    unsigned short pop3 = 0, pop3s = 0;
    std::string caFile;
    pid_t pid = 0;
};

// Runs `command` (a shell command line that starts a server) and reads its output line. Throws
// std::runtime_error with `name` and the output when the command fails.
StartedServer StartServerScript(const std::string& name, const std::string& command);

// Stops the server: SIGTERM, up to 5 s to end, then SIGKILL. Sets `pid` to 0; nothing when 0.
void StopServerProcess(pid_t& pid);

// Writes `content` into MAILDIR/new under a name that sorts after those written before it
// (`number` counts them), owned like the Maildir by the mail user; makes the Maildir when missing.
void AddMaildirMessage(const std::string& maildir, const std::string& content, int number);
// The message files of a Maildir (new and cur), sorted by name.
std::vector<std::string> MaildirMessageFiles(const std::string& maildir);

// `s` quoted for the shell.
std::string ShellQuote(const std::string& s);

} // namespace testsupport
