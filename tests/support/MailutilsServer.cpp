#include "MailutilsServer.h"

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

MailutilsServer::MailutilsServer(const std::vector<User>& users, int loginDelaySeconds) : PrivatePop3Server("/tmp/smu-XXXXXX")
{
    for (const User& u : users)
        for (const std::string& m : u.messages)
            AddMessage(u.name, m);
    std::vector<std::string> options;
    if (loginDelaySeconds > 0)
        options = {"--login-delay", std::to_string(loginDelaySeconds)};
    Start("The Mailutils server", kScript, options, users);
}

std::string MailutilsServer::Log() const { return ReadFile(StateDirectory() + "/pop3d.log"); }

void MailutilsServer::AddMessage(const std::string& user, const std::string& content)
{
    AddMaildirMessage(StateDirectory() + "/home/" + user + "/INBOX", WithLfLineEnds(content), NextMessageNumber());
}

std::vector<std::string> MailutilsServer::Messages(const std::string& user) const
{
    std::vector<std::string> messages;
    for (const std::string& path : MaildirMessageFiles(StateDirectory() + "/home/" + user + "/INBOX"))
        messages.push_back(ReadFile(path));
    return messages;
}

} // namespace testsupport
