#pragma once
// A TCP proxy on 127.0.0.1 in front of a real server, for faults a server will not make on
// request: the first connection is cut when the client sends a line beginning with a given
// command (the line is not passed on); later connections pass untouched.
//
//   nettest::CuttingProxy proxy(server.Pop3Port(), "QUIT");
//   client.Server = proxy.Address();

#include <atomic>
#include <string>
#include <thread>

namespace nettest {

class CuttingProxy {
public:
    CuttingProxy(unsigned short targetPort, std::string cutAtCommand);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Connections accepted so far, and whether the first one has been cut.
    int Connections() const { return connections_; }
    bool Cut() const { return cut_; }

private:
    void Serve();
    bool Relay(int client, int server, bool first);
    unsigned short target_;
    std::string cutAt_;
    int listener_ = -1;
    unsigned short port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<int> connections_{0};
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

} // namespace nettest
