#include "PrivatePop3Server.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The servers give mail access to the mail user only.
constexpr uid_t kMailUid = 8;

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

std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

void AddMaildirMessage(const std::string& maildir, const std::string& content, int number)
{
    for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
        fs::create_directories(maildir + sub);
        if (::chown((maildir + sub).c_str(), kMailUid, kMailUid) != 0)
            throw std::runtime_error("chown failed: " + maildir + sub);
    }
    // Names that sort in the order of adding: the servers number new messages by name.
    char name[64];
    std::snprintf(name, sizeof name, "%010d.M%dP%d.sorrelind", 1000000000 + number, number, ::getpid());
    const std::string path = maildir + "/new/" + name;
    std::ofstream(path, std::ios::binary) << content;
    if (::chown(path.c_str(), kMailUid, kMailUid) != 0)
        throw std::runtime_error("chown failed: " + path);
}

std::vector<std::string> MaildirMessageFiles(const std::string& maildir)
{
    std::vector<std::string> files;
    for (const char* sub : {"/new", "/cur"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(maildir + sub, ec))
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return fs::path(a).filename() < fs::path(b).filename(); });
    return files;
}

PrivatePop3Server::PrivatePop3Server(const std::string& statePattern)
{
    std::vector<char> pattern(statePattern.begin(), statePattern.end());
    pattern.push_back('\0');
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    state_ = pattern.data();
}

PrivatePop3Server::~PrivatePop3Server()
{
    Stop();
    std::error_code ec;
    fs::remove_all(state_, ec);
}

void PrivatePop3Server::Start(const std::string& name, const std::string& script, const std::vector<std::string>& options,
                              const std::vector<User>& users)
{
    std::string command = ShellQuote(script) + " start " + ShellQuote(state_);
    for (const std::string& option : options)
        command += " " + ShellQuote(option);
    for (const User& u : users)
        command += " " + ShellQuote(u.name + ":" + u.password);
    int status = 0;
    const std::string out = Run(command + " 2>&1", status);
    if (status != 0)
        throw std::runtime_error(name + " did not start: " + out);
    pop3_ = static_cast<unsigned short>(std::stoi(Field(out, "pop3")));
    pop3s_ = static_cast<unsigned short>(std::stoi(Field(out, "pop3s")));
    caFile_ = Field(out, "ca");
    pid_ = static_cast<pid_t>(std::stol(Field(out, "pid")));
}

void PrivatePop3Server::Stop()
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

} // namespace testsupport
