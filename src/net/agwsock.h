#pragma once
// The binding of the socket library and the network exceptions.
//
// TagWinsock holds one table of socket functions for the whole process. The table is bound when
// the program starts (the library "loads"); every use looks its function up by name, so a
// binding that lacks a function fails with "Function <name> not found" at the call that needs
// it. The real table drives non-blocking POSIX sockets; system errors are mapped to the socket
// library's numbering (10035 would block, 10061 connection refused, 11001 host not found ...),
// so the one message table of SocketErrorText serves every error. Readiness and lookups are
// reported to a notification window as the library's window messages: the low word of the
// second parameter is the event, the high word the error.

#include "platform/Error.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

// Every network error carries a message text; callers show it or match it ("password").
class Exception : public platform::Error {
public:
    using platform::Error::Error;
};
// A socket, protocol or server error; for a refused command the server's own reply line.
class ESocketError : public Exception {
    using Exception::Exception;
};
// A failure that another attempt within the run cannot mend: a certificate that is not trusted,
// a host name that does not exist, a CA file that cannot be read.
class EPermanentError : public ESocketError {
public:
    using ESocketError::ESocketError;
};
// The server refused the login: its own reply to USER or PASS.
class ELoginRefused : public ESocketError {
public:
    using ESocketError::ESocketError;
};
// The server did not log in for a reason that may pass and says so with a response code: the
// mailbox is in use, a temporary system failure, a minimum delay between logins. Its own line.
class ELoginUnavailable : public ESocketError {
public:
    using ESocketError::ESocketError;
};
// "Operation timed out"
class ETimedOutError : public Exception {
    using Exception::Exception;
};
// "Operation has been canceled"
class ECanceledError : public Exception {
    using Exception::Exception;
};
// The socket library or one of its functions is missing.
class EWinsockDLLError : public Exception {
    using Exception::Exception;
};

// Codes of the socket library and of this component. One home for each number.
namespace code {
inline constexpr int kWouldBlock = 10035;
inline constexpr int kConnReset = 10054;
inline constexpr int kMessageTooLong = 10040;
inline constexpr int kNotConnected = 10057;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kTryAgain = 11002;
inline constexpr int kNoRecovery = 11003;
inline constexpr int kNoData = 11004;
inline constexpr int kVersionNotSupported = 10092;

inline constexpr int kTimedOut = 57000;
inline constexpr int kCanceled = 57001;
inline constexpr int kServerRequired = 57002;
inline constexpr int kInvalidVersion = 57003;
inline constexpr int kResolveError = 57004;
inline constexpr int kServiceRequired = 57005;
inline constexpr int kNotConnectedYet = 57008;
inline constexpr int kClosedByPeer = 57009;
inline constexpr int kFunctionNotFound = 57010;
inline constexpr int kNotLoaded = 57011;
inline constexpr int kNotFound = 57012;
} // namespace code

// The stored text for a code, or "Error #" + the code in decimal when there is none.
std::string SocketErrorText(int code);

// Maps an errno value to the socket library's code (unknown values stay as they are).
int WinsockCodeOfErrno(int err);
// Maps a getaddrinfo() result to the socket library's lookup codes (11001 ...).
int WinsockCodeOfLookup(int gaiResult);

// Window messages of a notification window.
inline constexpr int kWmUser = 0x400;
inline constexpr int kMsgHostLookup = kWmUser + 148;
inline constexpr int kMsgServiceLookup = kWmUser + 149;
inline constexpr int kMsgSocketEvent = kWmUser + 150;

// Events of a socket notification (low word of the second parameter).
inline constexpr int kFdRead = 1;
inline constexpr int kFdWrite = 2;
inline constexpr int kFdConnect = 16;
inline constexpr int kFdClose = 32;
inline constexpr int kFdAll = kFdRead | kFdWrite | kFdConnect | kFdClose; // 51

// The second message parameter as the library builds it, and its two parts.
constexpr std::uint32_t MakeSelectReply(int event, int error)
{
    return (static_cast<std::uint32_t>(error & 0xFFFF) << 16) | static_cast<std::uint32_t>(event & 0xFFFF);
}
constexpr int EventPart(std::uint32_t lParam) { return static_cast<int>(lParam & 0xFFFF); }
constexpr int ErrorPart(std::uint32_t lParam) { return static_cast<int>(lParam >> 16); }

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
using AsyncHandle = std::uintptr_t; // 0 = no request
inline constexpr std::uint32_t kInAddrNone = 0xFFFFFFFFu;

// Result of an asynchronous lookup, written by the worker and read after the notification.
struct LookupBuffer {
    std::vector<std::uint32_t> addresses; // IPv4, network byte order
    std::uint16_t port = 0;               // network byte order
};

// A window that receives the library's messages. The component owns one; a test may make one.
class NotifyWindow : public QObject {
public:
    using Procedure = std::function<void(int msg, std::uintptr_t wParam, std::uint32_t lParam)>;
    explicit NotifyWindow(Procedure procedure) : procedure_(std::move(procedure)) {}
    // Delivers a message now (the library calls this on the GUI thread).
    void deliver(int msg, std::uintptr_t wParam, std::uint32_t lParam);

protected:
    bool event(QEvent* e) override;

private:
    Procedure procedure_;
};

// Posts a message to a window from any thread; it is delivered by the GUI thread's loop.
void PostWindowMessage(NotifyWindow* window, int msg, std::uintptr_t wParam, std::uint32_t lParam);

// The function table of the socket library. A null entry is a function the library lacks.
struct WinsockApi {
    int (*WSAStartup)(std::uint16_t version) = nullptr;
    int (*WSACleanup)() = nullptr;
    int (*WSAGetLastError)() = nullptr;
    bool (*WSAIsBlocking)() = nullptr;
    int (*WSACancelBlockingCall)() = nullptr;
    AsyncHandle (*WSAAsyncGetHostByName)(NotifyWindow* window, int msg, const std::string& name,
                                         std::shared_ptr<LookupBuffer> buffer) = nullptr;
    AsyncHandle (*WSAAsyncGetServByName)(NotifyWindow* window, int msg, const std::string& name,
                                         const std::string& proto, std::shared_ptr<LookupBuffer> buffer) = nullptr;
    int (*WSACancelAsyncRequest)(AsyncHandle request) = nullptr;
    int (*WSAAsyncSelect)(SocketHandle s, NotifyWindow* window, int msg, int mask) = nullptr;
    SocketHandle (*socket)(int af, int type, int protocol) = nullptr;
    int (*connect)(SocketHandle s, std::uint32_t address, std::uint16_t portNetOrder) = nullptr;
    long (*send)(SocketHandle s, const char* data, long len, int flags) = nullptr;
    long (*recv)(SocketHandle s, char* data, long len, int flags) = nullptr;
    int (*closesocket)(SocketHandle s) = nullptr;
    std::uint16_t (*htons)(std::uint16_t value) = nullptr;
    std::uint32_t (*inet_addr)(const char* text) = nullptr;
    int (*gethostname)(char* name, int len) = nullptr;
};

// The table over this system's sockets, resolver and services database.
WinsockApi SystemWinsockApi();

class TagWinsock {
public:
    // Where the table comes from; empty result = the library cannot be loaded.
    using Loader = std::function<std::optional<WinsockApi>()>;

    // The process-wide binding (created on first use, not loaded).
    static TagWinsock& Instance();

    // Loads the library when it is not loaded; throws EWinsockDLLError "Winsock not found".
    void Load();
    void Unload();
    bool Loaded() const { return api_.has_value(); }

    // The bound function; throws EWinsockDLLError "Winsock is not loaded" or
    // "Function <name> not found".
    template <class F>
    F Need(F WinsockApi::*member, const char* name) const
    {
        if (!api_)
            Missing(nullptr);
        F f = (*api_).*member;
        if (!f)
            Missing(name);
        return f;
    }

    // Replaces the loader (tests: a missing library or missing functions) and unloads; an
    // empty loader restores the system's table. Returns the previous loader.
    Loader SetLoader(Loader loader);

private:
    [[noreturn]] static void Missing(const char* name);
    Loader loader_;
    std::optional<WinsockApi> api_;
};

// Shorthand: the process-wide binding's function.
#define WINSOCK(fn) (::net::TagWinsock::Instance().Need(&::net::WinsockApi::fn, #fn))

} // namespace net
