#pragma once
// A one-connection TCP server on 127.0.0.1 that plays a script on its own thread: send these
// bytes, wait for a line from the client, pause, close. It covers what a real server will not
// do on request: split terminators, lines without line ends, closing mid-line, silence.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct Step {
    enum Kind { Send, Expect, Pause, Close } kind;
    std::string bytes; // Send: the bytes; Expect: nothing
    int ms = 0;        // Pause
};

inline Step Send(std::string bytes) { return {Step::Send, std::move(bytes), 0}; }
// Waits for one line from the client (recorded in Received()).
inline Step Expect() { return {Step::Expect, {}, 0}; }
inline Step Pause(int ms) { return {Step::Pause, {}, ms}; }
inline Step Close() { return {Step::Close, {}, 0}; }

class ScriptedServer {
public:
    // Listens at once; the script runs when the client connects. After the script the
    // connection stays open (silent) until the client closes it, unless it ends with Close().
    explicit ScriptedServer(std::vector<Step> script);
    ~ScriptedServer();
    unsigned short Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Lines the client sent, without line ends.
    std::vector<std::string> Received();

private:
    void Play();
    std::vector<Step> script_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::mutex lock_;
    std::vector<std::string> received_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
unsigned short ClosedPort();

} // namespace nettest
