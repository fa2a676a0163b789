#include "XSession.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

const std::vector<std::string> kBusLaunchers = {"/usr/libexec/at-spi-bus-launcher",
                                                "/usr/lib/at-spi2-core/at-spi-bus-launcher"};

std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Starts argv with `fd` kept open for its output; the child gets its own process group.
pid_t spawn(const std::vector<std::string>& argv, const std::string& directory, int keepFd)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0)
        ::_exit(127);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Reads one line the child writes to the pipe, within the time limit.
std::string readLine(int fd, std::chrono::seconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return line;
}

std::string startWithOutputLine(std::vector<std::string> argv, const std::string& fdOption, pid_t& pid)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // "--option=N" or "-option N"
    if (fdOption.back() == '=') {
        argv.push_back(fdOption + std::to_string(fds[1]));
    } else {
        argv.push_back(fdOption);
        argv.push_back(std::to_string(fds[1]));
    }
    pid = spawn(argv, {}, fds[1]);
    ::close(fds[1]);
    std::string line = readLine(fds[0], std::chrono::seconds(20));
    ::close(fds[0]);
    if (line.empty())
        throw std::runtime_error(argv[0] + " did not start");
    return line;
}

} // namespace

std::string FindProgram(const std::vector<std::string>& candidates)
{
    for (const std::string& c : candidates) {
        const std::string found = c.find('/') == std::string::npos ? onPath(c) : c;
        if (!found.empty() && ::access(found.c_str(), X_OK) == 0)
            return found;
    }
    return {};
}

std::string XSession::SkipReason()
{
    if (FindProgram({"Xvfb"}).empty())
        return "Xvfb is not installed (package xvfb; scripts/deps installs it)";
    if (FindProgram({"dbus-daemon"}).empty())
        return "dbus-daemon is not installed (package dbus-daemon)";
    if (FindProgram(kBusLaunchers).empty())
        return "the accessibility bus launcher is not installed (package at-spi2-core)";
    return {};
}

XSession& XSession::Get()
{
    static XSession session;
    return session;
}

XSession::XSession()
{
    pid_t pid = 0;
    const std::string number =
        startWithOutputLine({"Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, "-displayfd", pid);
    pids_.push_back(pid);
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);

    const std::string address =
        startWithOutputLine({"dbus-daemon", "--session", "--nofork", "--nopidfile"}, "--print-address=", pid);
    pids_.push_back(pid);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // A session of our own: programs must not find the bus of someone else's accessibility tools.
    ::unsetenv("AT_SPI_BUS_ADDRESS");

    pids_.push_back(spawn({FindProgram(kBusLaunchers), "--launch-immediately"}, {}, -1));
}

XSession::~XSession()
{
    // The accessibility bus launcher first, so it ends its own bus; Xvfb last.
    for (auto it = pids_.rbegin(); it != pids_.rend(); ++it)
        Stop(*it);
}

pid_t XSession::Start(const std::vector<std::string>& argv, const std::string& directory)
{
    return spawn(argv, directory, -1);
}

void XSession::Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace testsupport
