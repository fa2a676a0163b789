#include "CuttingProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

namespace {
sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

CuttingProxy::CuttingProxy(unsigned short targetPort, std::string cutAtCommand)
    : target_(targetPort), cutAt_(std::move(cutAtCommand))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    socklen_t len = sizeof sa;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(listener_, 4) != 0)
        throw std::runtime_error("cutting proxy cannot listen");
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Serve(); });
}

CuttingProxy::~CuttingProxy()
{
    [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void CuttingProxy::Serve()
{
    // One connection at a time, as a clearing run makes them.
    for (;;) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const bool first = ++connections_ == 1;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in sa = Loopback(target_);
        bool stop = false;
        if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
            stop = !Relay(client, server, first);
        ::close(client);
        if (server >= 0)
            ::close(server);
        if (stop)
            return;
    }
}

bool CuttingProxy::Relay(int client, int server, bool first)
{
    std::string line; // the client's current line, to spot the command
    char buffer[65536];
    for (;;) {
        pollfd p[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 3, -1) <= 0)
            return true;
        if (p[2].revents & POLLIN)
            return false;
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0 || !SendAll(client, buffer, static_cast<size_t>(n)))
                return true;
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
            // Passed on line by line, so that the cut falls before the command's line.
            for (ssize_t i = 0; i < n; ++i) {
                line += buffer[i];
                if (buffer[i] != '\n')
                    continue;
                if (first && line.rfind(cutAt_, 0) == 0) {
                    cut_ = true;
                    return true;
                }
                if (!SendAll(server, line.data(), line.size()))
                    return true;
                line.clear();
            }
        }
    }
}

} // namespace nettest
