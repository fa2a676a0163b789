#include "net/agwsock.h"

#include "base/error.h"
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace net {

namespace {

struct CodeText {
    int code;
    const char* text;
};

// Texts of this component and of the socket library, looked up by number.
constexpr CodeText kMessages[] = {
    {code::kTimedOut, "Operation timed out"},
    {code::kCanceled, "Operation has been canceled"},
    {code::kServerRequired, "Server property is required"},
    {code::kInvalidVersion, "Invalid Winsock version"},
    {code::kResolveError, "Error resolving remote host"},
    {code::kServiceRequired, "Service name is required"},
    {code::kNotConnectedYet, "You have to connect to the server first"},
    {code::kClosedByPeer, "Connection closed by the server"},
    {code::kFunctionNotFound, "Function %s not found"},
    {code::kNotLoaded, "Winsock is not loaded"},
    {code::kNotFound, "Winsock not found"},
    {10000, "[0] No Error"},
    {10004, "[10004] Interrupted function call"},
    {10009, "[10009] Bad file number"},
    {10013, "[10013] Permission denied."},
    {10014, "[10014] Bad address"},
    {10022, "[10022] Invalid argument"},
    {10024, "[10024] Too many open files"},
    {10035, "[10035] Resource temporarily not available"},
    {10036, "[10036] Operation now in progress"},
    {10037, "[10037] Operation already in progress"},
    {10038, "[10038] Socket operation on non-socket"},
    {10039, "[10039] Destination address required"},
    {10040, "[10040] Message too long"},
    {10041, "[10041] Protocol wrong type for socket"},
    {10042, "[10042] Bad protocol option"},
    {10043, "[10043] Protocol not supported"},
    {10044, "[10044] Socket type not supported"},
    {10045, "[10045] Operation not supported"},
    {10046, "[10046] Protocol family not supported"},
    {10047, "[10047] Address family not supported by protocol family"},
    {10048, "[10048] Address already in use"},
    {10049, "[10049] Cannot assign requested address"},
    {10050, "[10050] Network is down"},
    {10051, "[10051] Network is unreachable"},
    {10052, "[10052] Network dropped connection or reset"},
    {10053, "[10053] Software caused connection abort"},
    {10054, "[10054] Connection reset by peer"},
    {10055, "[10055] No buffer space available"},
    {10056, "[10056] Socket is already connected"},
    {10057, "[10057] Socket is not connected"},
    {10058, "[10058] Can't send after socket shutdown"},
    {10059, "[10059] Too many references, can't splice"},
    {10060, "[10060] Connection timed out"},
    {10061, "[10061] Connection refused"},
    {10062, "[10062] Too many levels of symbolic links"},
    {10063, "[10063] File name too long"},
    {10064, "[10064] Host is down"},
    {10065, "[10065] No Route to Host"},
    {10066, "[10066] Directory not empty"},
    {10067, "[10067] Too many processes"},
    {10068, "[10068] Too many users"},
    {10069, "[10069] Disc Quota Exceeded"},
    {10070, "[10070] Stale NFS file handle"},
    {10071, "[10071] Too many levels of remote in path"},
    {10091, "[10091] Network subsystem is unavailable"},
    {10092, "[10092] WINSOCK DLL Version out of range"},
    {10093, "[10093] Successful WSAStartup() not yet performed"},
    {10094, "[10094] Graceful shutdown in progress"},
    {11001, "[11001] Host not found"},
    {11002, "[11002] Non-Authoritative Host not found"},
    {11003, "[11003] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "[11004] Valid name, no data record of requested type"},
};

constexpr std::pair<int, int> kErrnoCodes[] = {
    {EWOULDBLOCK, 10035}, {EINPROGRESS, 10035}, {EINTR, 10004}, {EBADF, 10009},
    {EACCES, 10013}, {EFAULT, 10014}, {EINVAL, 10022}, {EMFILE, 10024},
    {EALREADY, 10037}, {ENOTSOCK, 10038}, {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041}, {ENOPROTOOPT, 10042}, {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051}, {ENETRESET, 10052}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {ENOBUFS, 10055}, {EISCONN, 10056}, {ENOTCONN, 10057}, {ESHUTDOWN, 10058},
    {EPIPE, 10058}, {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061},
    {ELOOP, 10062}, {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064}, {EHOSTUNREACH, 10065},
    {ENOTEMPTY, 10066}, {EUSERS, 10068}, {EDQUOT, 10069}, {ESTALE, 10070}, {EREMOTE, 10071},
};

thread_local int tLastError = 0;

int Fail(int err)
{
    tLastError = WinsockCodeOfErrno(err);
    return -1;
}

// ---- readiness of sockets: the library's select notifications -------------------------------
//
// Notifiers are level-triggered: the read notifier is switched off when it fires and on again by
// the next receive, as the library re-arms its read notification; the write notifier is on only
// while a connect is pending or a send found the buffer full.

struct Selection {
    NotifyWindow* window = nullptr;
    int msg = 0;
    int mask = 0;
    bool connectPending = false;
    bool closeReported = false;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
};

std::map<SocketHandle, std::unique_ptr<Selection>>& Selections()
{
    static std::map<SocketHandle, std::unique_ptr<Selection>> selections;
    return selections;
}

Selection* SelectionOf(SocketHandle s)
{
    auto it = Selections().find(s);
    return it == Selections().end() ? nullptr : it->second.get();
}

void Notify(Selection& sel, int event, int error)
{
    if (sel.mask & event)
        sel.window->deliver(sel.msg, 0, MakeSelectReply(event, error));
}

void OnReadable(SocketHandle s)
{
    Selection* sel = SelectionOf(s);
    if (!sel)
        return;
    sel->reader->setEnabled(false);
    char probe;
    const long n = ::recv(s, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        Notify(*sel, kFdRead, 0);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        sel->reader->setEnabled(true);
    } else if (!sel->closeReported) {
        sel->closeReported = true;
        Notify(*sel, kFdClose, n == 0 ? 0 : WinsockCodeOfErrno(errno));
    }
}

void OnWritable(SocketHandle s)
{
    Selection* sel = SelectionOf(s);
    if (!sel)
        return;
    sel->writer->setEnabled(false);
    if (sel->connectPending) {
        sel->connectPending = false;
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
        Notify(*sel, kFdConnect, err ? WinsockCodeOfErrno(err) : 0);
        if (err || !SelectionOf(s))
            return;
        sel->reader->setEnabled(true);
    }
    Notify(*sel, kFdWrite, 0);
}

// ---- the system's functions ------------------------------------------------------------------

int SysStartup(std::uint16_t version)
{
    // Version 1.1 and later: low byte major, high byte minor.
    const int major = version & 0xFF, minor = version >> 8;
    return (major > 1 || (major == 1 && minor >= 1)) ? 0 : code::kVersionNotSupported;
}
int SysCleanup() { return 0; }
int SysLastError() { return tLastError; }
bool SysIsBlocking() { return false; }
int SysCancelBlockingCall() { return 0; }

// Lookups run on a worker thread. The request stays registered until its result is posted or it
// is cancelled; posting happens under the lock, so a cancelled request never reaches its window.
struct Request {
    NotifyWindow* window;
    int msg;
    bool cancelled = false;
};
std::mutex gRequestsLock;
std::map<AsyncHandle, std::shared_ptr<Request>> gRequests;
AsyncHandle gNextRequest = 1;

AsyncHandle StartRequest(NotifyWindow* window, int msg, std::function<int()> work)
{
    auto request = std::make_shared<Request>(Request{window, msg});
    AsyncHandle handle;
    {
        std::lock_guard lock(gRequestsLock);
        handle = gNextRequest++;
        gRequests[handle] = request;
    }
    std::thread([handle, request, work = std::move(work)] {
        const int error = work();
        std::lock_guard lock(gRequestsLock);
        if (!request->cancelled)
            PostWindowMessage(request->window, request->msg, handle, MakeSelectReply(0, error));
        gRequests.erase(handle);
    }).detach();
    return handle;
}

AsyncHandle SysGetHostByName(NotifyWindow* window, int msg, const std::string& name,
                             std::shared_ptr<LookupBuffer> buffer)
{
    return StartRequest(window, msg, [name, buffer] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &result);
        if (rc != 0)
            return WinsockCodeOfLookup(rc);
        for (addrinfo* ai = result; ai; ai = ai->ai_next)
            buffer->addresses.push_back(reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr);
        ::freeaddrinfo(result);
        return buffer->addresses.empty() ? code::kNoData : 0;
    });
}

AsyncHandle SysGetServByName(NotifyWindow* window, int msg, const std::string& name,
                             const std::string& proto, std::shared_ptr<LookupBuffer> buffer)
{
    return StartRequest(window, msg, [name, proto, buffer] {
        servent entry{};
        servent* found = nullptr;
        char scratch[1024];
        if (::getservbyname_r(name.c_str(), proto.c_str(), &entry, scratch, sizeof scratch, &found) != 0 || !found)
            return code::kNoData;
        buffer->port = static_cast<std::uint16_t>(found->s_port);
        return 0;
    });
}

int SysCancelAsyncRequest(AsyncHandle handle)
{
    std::lock_guard lock(gRequestsLock);
    auto it = gRequests.find(handle);
    if (it == gRequests.end())
        return -1;
    it->second->cancelled = true;
    return 0;
}

int SysAsyncSelect(SocketHandle s, NotifyWindow* window, int msg, int mask)
{
    auto& slot = Selections()[s];
    if (!slot)
        slot = std::make_unique<Selection>();
    Selection& sel = *slot;
    sel.window = window;
    sel.msg = msg;
    sel.mask = mask;
    if (!sel.reader) {
        sel.reader = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
        QObject::connect(sel.reader.get(), &QSocketNotifier::activated, [s] { OnReadable(s); });
        sel.writer = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Write);
        sel.writer->setEnabled(false);
        QObject::connect(sel.writer.get(), &QSocketNotifier::activated, [s] { OnWritable(s); });
    }
    sel.reader->setEnabled(true);
    return 0;
}

SocketHandle SysSocket(int af, int type, int protocol)
{
    const int s = ::socket(af, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    return s < 0 ? Fail(errno) : s;
}

int SysConnect(SocketHandle s, std::uint32_t address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = port;
    const int rc = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    const int err = errno;
    // Pending (or done at once): the write notifier reports the outcome from the loop. The read
    // notifier waits for it, or its probe would take the connect error away.
    if (rc == 0 || err == EINPROGRESS)
        if (Selection* sel = SelectionOf(s)) {
            sel->connectPending = true;
            sel->reader->setEnabled(false);
            sel->writer->setEnabled(true);
        }
    return rc == 0 ? 0 : Fail(err);
}

long SysSend(SocketHandle s, const char* data, long len, int flags)
{
    const long n = ::send(s, data, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    if (n >= 0)
        return n;
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK)
        if (Selection* sel = SelectionOf(s))
            sel->writer->setEnabled(true);
    return Fail(err);
}

long SysRecv(SocketHandle s, char* data, long len, int flags)
{
    const long n = ::recv(s, data, static_cast<size_t>(len), flags);
    const int err = errno;
    if (Selection* sel = SelectionOf(s); sel && !sel->closeReported)
        sel->reader->setEnabled(true);
    return n >= 0 ? n : Fail(err);
}

int SysCloseSocket(SocketHandle s)
{
    Selections().erase(s);
    return ::close(s) == 0 ? 0 : Fail(errno);
}

std::uint16_t SysHtons(std::uint16_t v) { return htons(v); }

std::uint32_t SysInetAddr(const char* text)
{
    in_addr a{};
    return ::inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : kInAddrNone;
}

int SysGetHostName(char* name, int len) { return ::gethostname(name, static_cast<size_t>(len)) == 0 ? 0 : Fail(errno); }

class WindowMessage : public QEvent {
public:
    static QEvent::Type type()
    {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    WindowMessage(int m, std::uintptr_t w, std::uint32_t l) : QEvent(type()), msg(m), wParam(w), lParam(l) {}
    int msg;
    std::uintptr_t wParam;
    std::uint32_t lParam;
};

} // namespace

std::string SocketErrorText(int n)
{
    for (const auto& m : kMessages)
        if (m.code == n)
            return m.text;
    return "Error #" + std::to_string(n);
}

int WinsockCodeOfErrno(int err)
{
    for (const auto& [e, c] : kErrnoCodes)
        if (e == err)
            return c;
    return err;
}

int WinsockCodeOfLookup(int gai)
{
    switch (gai) {
    case EAI_NONAME: return code::kHostNotFound;
    case EAI_AGAIN: return code::kTryAgain;
    case EAI_FAIL: return code::kNoRecovery;
    case EAI_SYSTEM: return WinsockCodeOfErrno(errno);
    default: return code::kNoData;
    }
}

void NotifyWindow::deliver(int msg, std::uintptr_t wParam, std::uint32_t lParam)
{
    // Messages arrive from the event loop (socket notifiers, posted replies, dial events):
    // nothing the component's handlers raise may go further than here.
    if (procedure_)
        base::GuardHandler("NotifyWindow", [&] { procedure_(msg, wParam, lParam); });
}

bool NotifyWindow::event(QEvent* e)
{
    if (e->type() == WindowMessage::type()) {
        auto* m = static_cast<WindowMessage*>(e);
        deliver(m->msg, m->wParam, m->lParam);
        return true;
    }
    return QObject::event(e);
}

void PostWindowMessage(NotifyWindow* window, int msg, std::uintptr_t wParam, std::uint32_t lParam)
{
    QCoreApplication::postEvent(window, new WindowMessage(msg, wParam, lParam));
}

WinsockApi SystemWinsockApi()
{
    WinsockApi api;
    api.WSAStartup = SysStartup;
    api.WSACleanup = SysCleanup;
    api.WSAGetLastError = SysLastError;
    api.WSAIsBlocking = SysIsBlocking;
    api.WSACancelBlockingCall = SysCancelBlockingCall;
    api.WSAAsyncGetHostByName = SysGetHostByName;
    api.WSAAsyncGetServByName = SysGetServByName;
    api.WSACancelAsyncRequest = SysCancelAsyncRequest;
    api.WSAAsyncSelect = SysAsyncSelect;
    api.socket = SysSocket;
    api.connect = SysConnect;
    api.send = SysSend;
    api.recv = SysRecv;
    api.closesocket = SysCloseSocket;
    api.htons = SysHtons;
    api.inet_addr = SysInetAddr;
    api.gethostname = SysGetHostName;
    return api;
}

TagWinsock& TagWinsock::Instance()
{
    static TagWinsock binding;
    return binding;
}

void TagWinsock::Load()
{
    if (api_)
        return;
    api_ = loader_ ? loader_() : std::optional<WinsockApi>(SystemWinsockApi());
    if (!api_)
        throw EWinsockDLLError(SocketErrorText(code::kNotFound));
}

void TagWinsock::Unload() { api_.reset(); }

TagWinsock::Loader TagWinsock::SetLoader(Loader loader)
{
    Unload();
    std::swap(loader_, loader);
    return loader;
}

void TagWinsock::Missing(const char* name)
{
    if (!name)
        throw EWinsockDLLError(SocketErrorText(code::kNotLoaded));
    std::string text = SocketErrorText(code::kFunctionNotFound);
    text.replace(text.find("%s"), 2, name);
    throw EWinsockDLLError(text);
}

} // namespace net
