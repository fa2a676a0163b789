#include "DovecotServer.h"
#include "ServerProcess.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

const std::string kScript = std::string(SORRELIND_SOURCE_DIR) + "/scripts/dovecot-server";

} // namespace

std::string DovecotServer::SkipReason()
{
    if (::geteuid() != 0)
        return "Dovecot needs root to switch to the mail user; run the suite as root";
    if (!fs::exists("/usr/sbin/dovecot"))
        return "Dovecot is not installed (scripts/deps installs it)";
    return {};
}

DovecotServer::DovecotServer(const std::vector<User>& users)
{
    // Dovecot's sockets live in the state directory: keep its path short.
    char pattern[] = "/tmp/sdv-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    state_ = pattern;
    std::string command = ShellQuote(kScript) + " start " + ShellQuote(state_);
    for (const User& u : users) {
        for (const std::string& m : u.messages)
            AddMessage(u.name, m);
        command += " " + ShellQuote(u.name + ":" + u.password);
    }
    try {
        const StartedServer started = StartServerScript("Dovecot", command);
        pop3_ = started.pop3;
        pop3s_ = started.pop3s;
        caFile_ = started.caFile;
        pid_ = started.pid;
    } catch (const std::runtime_error&) {
        std::error_code ec;
        fs::remove_all(state_, ec);
        throw;
    }
}

DovecotServer::~DovecotServer()
{
    Stop();
    std::error_code ec;
    fs::remove_all(state_, ec);
}

void DovecotServer::Stop() { StopServerProcess(pid_); }

void DovecotServer::AddMessage(const std::string& user, const std::string& content)
{
    AddMaildirMessage(state_ + "/home/" + user + "/Maildir", content, counter_++);
}

std::vector<std::string> DovecotServer::MessageFiles(const std::string& user) const
{
    return MaildirMessageFiles(state_ + "/home/" + user + "/Maildir");
}

} // namespace testsupport
