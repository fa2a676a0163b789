#include "DovecotServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kMailUid = 8; // Dovecot gives mail access to the mail user only
const std::string kScript = std::string(SORRELIND_SOURCE_DIR) + "/scripts/dovecot-server";

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Run(const std::string& command, int& status)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    status = ::pclose(p);
    return out;
}

// Gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

std::string Field(const std::string& line, const std::string& key)
{
    const auto p = line.find(key + "=");
    if (p == std::string::npos)
        return {};
    const auto start = p + key.size() + 1;
    return line.substr(start, line.find_first_of(" \n", start) - start);
}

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
    std::string command = Quote(kScript) + " start " + Quote(state_);
    for (const User& u : users) {
        for (const std::string& m : u.messages)
            AddMessage(u.name, m);
        command += " " + Quote(u.name + ":" + u.password);
    }
    int status = 0;
    const std::string out = Run(command + " 2>&1", status);
    if (status != 0) {
        std::error_code ec;
        fs::remove_all(state_, ec);
        throw std::runtime_error("Dovecot did not start: " + out);
    }
    pop3_ = static_cast<unsigned short>(std::stoi(Field(out, "pop3")));
    pop3s_ = static_cast<unsigned short>(std::stoi(Field(out, "pop3s")));
    caFile_ = Field(out, "ca");
    pid_ = static_cast<pid_t>(std::stol(Field(out, "pid")));
}

DovecotServer::~DovecotServer()
{
    Stop();
    std::error_code ec;
    fs::remove_all(state_, ec);
}

void DovecotServer::Stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Ended(pid_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!Ended(pid_))
        ::kill(pid_, SIGKILL);
    pid_ = 0;
}

void DovecotServer::AddMessage(const std::string& user, const std::string& content)
{
    const std::string maildir = state_ + "/home/" + user + "/Maildir";
    for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
        fs::create_directories(maildir + sub);
        if (::chown((maildir + sub).c_str(), kMailUid, kMailUid) != 0)
            throw std::runtime_error("chown failed: " + maildir + sub);
    }
    // Names that sort in the order of adding: Dovecot numbers new messages by name.
    char name[64];
    std::snprintf(name, sizeof name, "%010d.M%dP%d.sorrelind", 1000000000 + counter_, counter_, ::getpid());
    ++counter_;
    const std::string path = maildir + "/new/" + name;
    std::ofstream(path, std::ios::binary) << content;
    if (::chown(path.c_str(), kMailUid, kMailUid) != 0)
        throw std::runtime_error("chown failed: " + path);
}

std::vector<std::string> DovecotServer::MessageFiles(const std::string& user) const
{
    std::vector<std::string> files;
    const std::string maildir = state_ + "/home/" + user + "/Maildir";
    for (const char* sub : {"/new", "/cur"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(maildir + sub, ec))
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return fs::path(a).filename() < fs::path(b).filename(); });
    return files;
}

} // namespace testsupport
