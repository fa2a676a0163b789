#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

namespace {
constexpr int kStepLimitMs = 10000; // a script never waits longer for its client

int Listen(unsigned short& port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(s, 4) != 0)
        throw std::runtime_error("scripted server cannot listen");
    ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return s;
}

// Waits until `fd` is readable or the stop pipe is; false on stop or time limit.
bool WaitReadable(int fd, int stop, int ms)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    return ::poll(p, 2, ms) > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
}
} // namespace

ScriptedServer::ScriptedServer(std::vector<Step> script) : script_(std::move(script))
{
    listener_ = Listen(port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Play(); });
}

ScriptedServer::~ScriptedServer()
{
    [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> ScriptedServer::Received()
{
    std::lock_guard guard(lock_);
    return received_;
}

void ScriptedServer::Play()
{
    if (!WaitReadable(listener_, wake_[0], kStepLimitMs))
        return;
    const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
        return;
    bool open = true;
    for (const Step& step : script_) {
        if (step.kind == Step::Send) {
            [[maybe_unused]] auto n = ::send(c, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
        } else if (step.kind == Step::Pause) {
            pollfd p{wake_[0], POLLIN, 0};
            if (::poll(&p, 1, step.ms) > 0)
                break;
        } else if (step.kind == Step::Close) {
            ::close(c);
            open = false;
            break;
        } else {
            std::string line;
            char ch = 0;
            while (ch != '\n' && WaitReadable(c, wake_[0], kStepLimitMs) && ::recv(c, &ch, 1, 0) == 1)
                line += ch;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            std::lock_guard guard(lock_);
            received_.push_back(line);
        }
    }
    if (!open)
        return;
    // Silent until the client closes or the test ends.
    char sink[256];
    while (WaitReadable(c, wake_[0], kStepLimitMs) && ::recv(c, sink, sizeof sink, 0) > 0) {
    }
    ::close(c);
}

unsigned short ClosedPort()
{
    unsigned short port = 0;
    ::close(Listen(port));
    return port;
}

} // namespace nettest
