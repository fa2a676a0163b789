#pragma once
// A private desktop session for tests that drive real programs: an X server (Xvfb), a session
// D-Bus and the accessibility bus, started once per test process and stopped by their process
// ids when it ends. DISPLAY and DBUS_SESSION_BUS_ADDRESS point at them while it lives.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class XSession {
public:
    // Why the session cannot run here (a program missing); empty when it can.
    static std::string SkipReason();
    // The process's session, started on first use; throws std::runtime_error when it fails.
    static XSession& Get();

    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& Display() const { return display_; }

    // Starts a program of the session detached from this one; returns its pid.
    pid_t Start(const std::vector<std::string>& argv, const std::string& directory = {});
    // Ends a program started by Start (or any pid of ours) and waits for it.
    static void Stop(pid_t pid);

private:
    XSession();
    std::string display_;
    std::vector<pid_t> pids_; // Xvfb, dbus-daemon, accessibility bus launcher
};

// The first executable of the candidates that exists; "" when none does.
std::string FindProgram(const std::vector<std::string>& candidates);

} // namespace testsupport
