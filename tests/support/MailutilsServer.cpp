#include "MailutilsServer.h"
#include "ServerProcess.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

const std::string kScript = std::string(SORRELIND_SOURCE_DIR) + "/scripts/mailutils-server";
const char* const kPop3d = "/usr/sbin/pop3d";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

std::string WithLfLineEnds(const std::string& message)
{
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i)
        if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n'))
            out += message[i];
    return out;
}

std::string MailutilsServer::SkipReason()
{
    if (::geteuid() != 0)
        return "the Mailutils server needs root to hand its files to the mail user; run the suite as root";
    if (!fs::exists(kPop3d))
        return "the Mailutils POP3 server is not installed (scripts/deps installs mailutils-pop3d)";
    return {};
}

std::string MailutilsServer::Login(const std::string& user) { return user + "@pop.test"; }

MailutilsServer::MailutilsServer(const std::vector<User>& users, int loginDelaySeconds)
{
    char pattern[] = "/tmp/smu-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    state_ = pattern;
    std::string command = ShellQuote(kScript) + " start " + ShellQuote(state_);
    if (loginDelaySeconds > 0)
        command += " --login-delay " + std::to_string(loginDelaySeconds);
    for (const User& u : users) {
        for (const std::string& m : u.messages)
            AddMessage(u.name, m);
        command += " " + ShellQuote(u.name + ":" + u.password);
    }
    try {
        const StartedServer started = StartServerScript("The Mailutils server", command);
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

MailutilsServer::~MailutilsServer()
{
    Stop();
    std::error_code ec;
    fs::remove_all(state_, ec);
}

void MailutilsServer::Stop() { StopServerProcess(pid_); }

std::string MailutilsServer::Log() const { return ReadFile(state_ + "/pop3d.log"); }

void MailutilsServer::AddMessage(const std::string& user, const std::string& content)
{
    AddMaildirMessage(state_ + "/home/" + user + "/INBOX", WithLfLineEnds(content), counter_++);
}

std::vector<std::string> MailutilsServer::Messages(const std::string& user) const
{
    std::vector<std::string> messages;
    for (const std::string& path : MaildirMessageFiles(state_ + "/home/" + user + "/INBOX"))
        messages.push_back(ReadFile(path));
    return messages;
}

} // namespace testsupport
