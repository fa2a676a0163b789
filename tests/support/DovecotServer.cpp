#include "DovecotServer.h"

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

// Dovecot's sockets live in the state directory: keep its path short.
DovecotServer::DovecotServer(const std::vector<User>& users) : PrivatePop3Server("/tmp/sdv-XXXXXX")
{
    for (const User& u : users)
        for (const std::string& m : u.messages)
            AddMessage(u.name, m);
    Start("Dovecot", kScript, {}, users);
}

void DovecotServer::AddMessage(const std::string& user, const std::string& content)
{
    AddMaildirMessage(StateDirectory() + "/home/" + user + "/Maildir", content, NextMessageNumber());
}

std::vector<std::string> DovecotServer::MessageFiles(const std::string& user) const
{
    return MaildirMessageFiles(StateDirectory() + "/home/" + user + "/Maildir");
}

} // namespace testsupport
