#include "net/agsocket.h"

#include "base/ParseField.h"
#include "mime/msmime.h"
#include "net/agRasCmp.h"
#include "net/TlsSession.h"
#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sys/socket.h>

namespace net {

namespace {
constexpr std::uint16_t kWinsockVersion11 = 0x0101;
constexpr int kHostNameBuffer = 512;
constexpr char kTerminator[] = "\r\n.\r\n";
// The bytes of a data block held back until the next receive: one fewer than the terminator.
constexpr std::size_t kHeldBack = sizeof(kTerminator) - 2;
// Bytes of an unprotected reply quoted in the error that ends the session.
constexpr std::size_t kShownUnprotected = 200;

std::string Dotted(std::uint32_t netOrder)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&netOrder);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// Where the data kept so far ends: the length up to and including the line end before the
// final dot line, or npos while the terminator has not arrived. `from` is where new bytes
// begin; `atStart` says the block begins where the data begins (a line start), so that a lone
// dot line at its very beginning ends it.
std::size_t FindBlockEnd(const std::string& block, std::size_t from, bool atStart, std::size_t& consumed)
{
    if (atStart && from < 3 && block.compare(0, 3, ".\r\n") == 0) {
        consumed = 3;
        return 0;
    }
    const std::size_t start = from >= 4 ? from - 4 : 0;
    const std::size_t p = block.find(kTerminator, start);
    if (p == std::string::npos)
        return p;
    consumed = p + 5;
    return p + 2;
}
} // namespace

std::optional<long> DecimalNumber(std::string_view text)
{
    long value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

TlsMode TlsModeFromText(const std::string& text)
{
    const std::string t = base::LowerCase(text);
    if (t == "none")
        return TlsMode::None;
    if (t == "starttls")
        return TlsMode::StartTls;
    if (t == "tls")
        return TlsMode::Tls;
    return TlsMode::Auto;
}

const char* TlsModeText(TlsMode mode)
{
    switch (mode) {
    case TlsMode::None: return "none";
    case TlsMode::StartTls: return "starttls";
    case TlsMode::Tls: return "tls";
    case TlsMode::Auto: break;
    }
    return "auto";
}

TagSocket::TagSocket()
    : window_(std::make_unique<NotifyWindow>(
          [this](int msg, std::uintptr_t w, std::uint32_t l) { WindowProcedure(msg, w, l); })),
      ticker_(std::make_unique<QTimer>())
{
    QObject::connect(ticker_.get(), &QTimer::timeout, [this] { Tick(); });
}

TagSocket::~TagSocket()
{
    CancelPendingRequest();
    tls_.reset();
    if (socket_ != kInvalidSocket && TagWinsock::Instance().Loaded())
        try {
            WINSOCK(closesocket)(socket_);
        } catch (const Exception&) {
        }
    window_.reset();
    for (; startupCount_ > 0; --startupCount_)
        try {
            WINSOCK(WSACleanup)();
        } catch (const Exception&) {
            break;
        }
}

bool TagSocket::WinsockLoaded() const { return TagWinsock::Instance().Loaded(); }

void TagSocket::SetWinsockLoaded(bool loaded)
{
    // The binding is shared by the whole process: a component may load it, but unloading it would
    // take it from every other client, so it stays bound until the program ends.
    if (loaded)
        TagWinsock::Instance().Load();
}

void TagSocket::SetRAS(TagRas* ras) { ras_ = ras; }

// ---- notifications, ticker, errors -------------------------------------------------------------

void TagSocket::WindowProcedure(int msg, std::uintptr_t, std::uint32_t lParam)
{
    switch (msg) {
    case kMsgHostLookup:
        hostResolved_ = true;
        lastAsyncError_ = ErrorPart(lParam);
        asyncError_ = lastAsyncError_ != 0;
        break;
    case kMsgServiceLookup:
        serviceResolved_ = true;
        lastAsyncError_ = ErrorPart(lParam);
        asyncError_ = lastAsyncError_ != 0;
        break;
    case kMsgSocketEvent:
        lastAsyncError_ = ErrorPart(lParam);
        asyncError_ = lastAsyncError_ != 0;
        if (asyncError_)
            break;
        switch (EventPart(lParam)) {
        case kFdRead: dataReady_ = true; break;
        case kFdWrite: writable_ = true; break;
        case kFdConnect: connected_ = true; break;
        case kFdClose: closedByPeer_ = true; break;
        default: break;
        }
        break;
    default:
        break;
    }
}

void TagSocket::Arm()
{
    countdown_ = TimeOut;
    if (!ticker_->isActive())
        ticker_->start(TickMilliseconds);
}

void TagSocket::Disarm() { ticker_->stop(); }

void TagSocket::Tick()
{
    if (--countdown_ != 0)
        return;
    CancelPendingRequest();
    // Runs from the event loop: nothing may leave it as an exception.
    try {
        if (WinsockLoaded() && WINSOCK(WSAIsBlocking)())
            WINSOCK(WSACancelBlockingCall)();
    } catch (const Exception&) {
    }
    Disarm();
    timedOut_ = true;
}

void TagSocket::CancelPendingRequest()
{
    if (pending_ == 0)
        return;
    if (WinsockLoaded())
        try {
            WINSOCK(WSACancelAsyncRequest)(pending_);
        } catch (const Exception&) {
        }
    pending_ = 0;
}

void TagSocket::RaiseMessage(std::string message, bool permanent)
{
    Disarm();
    if (OnError)
        OnError(*this, message);
    if (permanent)
        throw EPermanentError(message);
    throw ESocketError(message);
}

void TagSocket::SocketError(int n)
{
    // A name that does not exist gives the same answer however often it is asked.
    if (n != 0)
        RaiseMessage(SocketErrorText(n), n == code::kHostNotFound);
}

void TagSocket::RaiseTimeout()
{
    Disarm();
    std::string message = SocketErrorText(code::kTimedOut);
    if (OnError)
        OnError(*this, message);
    Disconnect();
    throw ETimedOutError(SocketErrorText(code::kTimedOut));
}

void TagSocket::RaiseCanceled()
{
    Disarm();
    std::string message = SocketErrorText(code::kCanceled);
    if (OnError)
        OnError(*this, message);
    throw ECanceledError(SocketErrorText(code::kCanceled));
}

void TagSocket::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TagSocket::WaitForEvents(const std::function<bool()>& done)
{
    ProcessMessages();
    // Every flag a wait looks at is set by an event: a socket notification, the time-out ticker,
    // a cancel from a handler.
    platform::WaitUntil(done);
}

void TagSocket::ResetState()
{
    cancelled_ = timedOut_ = false;
    pending_ = 0;
    asyncError_ = false;
    hostResolved_ = serviceResolved_ = connected_ = dataReady_ = writable_ = closedByPeer_ = false;
}

void TagSocket::CheckReply(const std::string&) {}

std::string TagSocket::HostPart() const { return Server.substr(0, Server.find(':')); }

// ---- connecting --------------------------------------------------------------------------------

void TagSocket::Connect()
{
    if (ras_)
        ras_->Connect();
    Fire(OnOpen);
    if (Server.empty())
        SocketError(code::kServerRequired);
    if (WINSOCK(WSAStartup)(kWinsockVersion11) != 0)
        SocketError(code::kInvalidVersion);
    ++startupCount_;

    const std::string host = HostPart();
    char name[kHostNameBuffer] = {};
    localHostName_ = WINSOCK(gethostname)(name, kHostNameBuffer - 1) == 0 ? std::string(name) : host;

    remoteAddress_ = WINSOCK(inet_addr)(host.c_str());
    if (remoteAddress_ == kInAddrNone) {
        auto buffer = std::make_shared<LookupBuffer>();
        pending_ = WINSOCK(WSAAsyncGetHostByName)(window_.get(), kMsgHostLookup, host, buffer);
        if (pending_ == 0) {
            const int err = WINSOCK(WSAGetLastError)();
            SocketError(err ? err : code::kHostNotFound);
        }
        Arm();
        WaitForEvents([this] { return hostResolved_ || timedOut_ || cancelled_; });
        Disarm();
        pending_ = 0;
        if (asyncError_)
            SocketError(lastAsyncError_);
        if (timedOut_)
            RaiseTimeout();
        if (cancelled_)
            RaiseCanceled();
        if (buffer->addresses.empty())
            SocketError(code::kResolveError);
        remoteAddress_ = WINSOCK(inet_addr)(Dotted(buffer->addresses.front()).c_str());
        if (remoteAddress_ == kInAddrNone)
            SocketError(code::kResolveError);
    }
    remoteAddressText_ = Dotted(remoteAddress_);

    const auto colon = Server.find(':');
    const auto given = colon == std::string::npos
                           ? std::uint16_t(0)
                           : static_cast<std::uint16_t>(DecimalNumber(Server.substr(colon + 1)).value_or(0));
    if (given != 0) {
        port_ = given;
    } else {
        if (ServiceName.empty())
            SocketError(code::kServiceRequired);
        if (cancelled_)
            RaiseCanceled();
        port_ = DefaultPort;
        auto buffer = std::make_shared<LookupBuffer>();
        pending_ = WINSOCK(WSAAsyncGetServByName)(window_.get(), kMsgServiceLookup, ServiceName, "tcp", buffer);
        if (pending_ != 0) {
            Arm();
            WaitForEvents([this] { return serviceResolved_ || cancelled_ || timedOut_; });
            Disarm();
            pending_ = 0;
            if (!asyncError_ && !timedOut_) {
                if (cancelled_)
                    RaiseCanceled();
                port_ = static_cast<std::uint16_t>((buffer->port >> 8) | (buffer->port << 8));
            }
        }
    }

    socket_ = WINSOCK(socket)(AF_INET, SOCK_STREAM, 0);
    if (socket_ == kInvalidSocket)
        SocketError(WINSOCK(WSAGetLastError)());
}

void TagSocket::ConnectSocket()
{
    if (cancelled_)
        RaiseCanceled();
    if (WINSOCK(WSAAsyncSelect)(socket_, window_.get(), kMsgSocketEvent, kFdAll) != 0)
        SocketError(WINSOCK(WSAGetLastError)());
    Arm();
    if (WINSOCK(connect)(socket_, remoteAddress_, WINSOCK(htons)(port_)) != 0) {
        const int err = WINSOCK(WSAGetLastError)();
        if (err != code::kWouldBlock)
            SocketError(err);
    }
    // A refused or unreachable connection is reported with its own error at once.
    WaitForEvents([this] { return connected_ || cancelled_ || timedOut_ || asyncError_; });
    Disarm();
    if (cancelled_)
        RaiseCanceled();
    if (timedOut_)
        RaiseTimeout();
    if (!connected_)
        SocketError(lastAsyncError_);
    if (Security == TlsMode::Tls || (Security == TlsMode::Auto && port_ == kImplicitTlsPort))
        StartTls();
}

// ---- TLS ---------------------------------------------------------------------------------------

void TagSocket::StartTls()
{
    if (!Connected())
        SocketError(code::kNotConnectedYet);
    if (inPos_ < inBuffer_.size()) {
        // Bytes that came before the handshake came unprotected: whoever sits on the path may
        // have sent them to answer the first commands of the secured session. The session is
        // dropped so that none of them is ever handed out.
        // Their first line is shown: a server that refuses TLS after agreeing to it says why there.
        const std::size_t count = inBuffer_.size() - inPos_;
        const std::string first = PrintableFirstLine(std::string_view(inBuffer_).substr(inPos_), kShownUnprotected);
        Disconnect();
        RaiseMessage("The server " + Server + " sent " + std::to_string(count) +
                     " unprotected bytes before the TLS handshake; the connection was closed. They began: " + first);
    }
    try {
        tls_ = std::make_unique<TlsSession>(socket_, HostPart(), CAFile);
    } catch (const ESocketError& e) {
        RaiseMessage(e.what(), dynamic_cast<const EPermanentError*>(&e) != nullptr);
    }
    Handshake();
}

void TagSocket::Handshake()
{
    Arm();
    for (;;) {
        TlsSession::Step step;
        try {
            dataReady_ = writable_ = false;
            step = tls_->Handshake();
        } catch (const ESocketError& e) {
            tls_.reset();
            RaiseMessage(e.what(), dynamic_cast<const EPermanentError*>(&e) != nullptr);
        }
        if (step == TlsSession::Step::Done)
            break;
        WaitForEvents([this, step] {
            return (step == TlsSession::Step::WantRead ? dataReady_ || closedByPeer_ : writable_) || cancelled_ ||
                   timedOut_ || asyncError_;
        });
        if (cancelled_)
            RaiseCanceled();
        if (timedOut_)
            RaiseTimeout();
        if (asyncError_)
            SocketError(lastAsyncError_);
    }
    Disarm();
}

// ---- reading and writing -----------------------------------------------------------------------

long TagSocket::ReceiveRaw(char* data, long len, int& error)
{
    if (tls_)
        return tls_->Read(data, len, error);
    const long n = WINSOCK(recv)(socket_, data, len, 0);
    if (n < 0)
        error = WINSOCK(WSAGetLastError)();
    return n;
}

long TagSocket::Receive(char* data, long len, int& error)
{
    if (inPos_ == inBuffer_.size() && socket_ != kInvalidSocket && len < kDataChunk) {
        // Reply lines are read one byte at a time; the bytes come from a buffer of our own, so a
        // line never takes bytes that follow its line feed and a line costs no call per byte.
        inBuffer_.resize(kDataChunk);
        const long n = ReceiveRaw(inBuffer_.data(), kDataChunk, error);
        inBuffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        inPos_ = 0;
        if (n <= 0)
            return n;
    }
    if (inPos_ < inBuffer_.size()) {
        const long n = std::min<long>(len, static_cast<long>(inBuffer_.size() - inPos_));
        std::copy_n(inBuffer_.data() + inPos_, n, data);
        inPos_ += static_cast<std::size_t>(n);
        return n;
    }
    if (socket_ == kInvalidSocket) {
        error = code::kNotConnected;
        return -1;
    }
    return ReceiveRaw(data, len, error);
}

long TagSocket::Send(const char* data, long len, int& error)
{
    if (socket_ == kInvalidSocket) {
        error = code::kNotConnected;
        return -1;
    }
    if (tls_)
        return tls_->Write(data, len, error);
    const long n = WINSOCK(send)(socket_, data, len, sendFlags_);
    if (n < 0)
        error = WINSOCK(WSAGetLastError)();
    return n;
}

bool TagSocket::DataAvailable() const { return dataReady_ || inPos_ < inBuffer_.size() || (tls_ && tls_->Pending()); }

void TagSocket::SendLine(const std::string& line) { SendText(line + "\r\n"); }

void TagSocket::SendText(const std::string& text)
{
    if (!Connected())
        SocketError(code::kNotConnectedYet);
    Arm();
    std::size_t sent = 0;
    do {
        ProcessMessages();
        int error = 0;
        writable_ = false;
        const long n = Send(text.data() + sent, static_cast<long>(text.size() - sent), error);
        if (n < 0) {
            if (error != code::kWouldBlock && !cancelled_)
                SocketError(error);
            WaitForEvents([this] { return writable_ || cancelled_ || timedOut_ || !Connected(); });
        } else {
            sent += static_cast<std::size_t>(n);
        }
    } while (sent < text.size() && !timedOut_ && !cancelled_);
    Disarm();
    if (timedOut_)
        RaiseTimeout();
    if (cancelled_)
        RaiseCanceled();
}

void TagSocket::WaitForData()
{
    if (!DataAvailable() && socket_ != kInvalidSocket && !cancelled_) {
        // A read notification is taken by the first receive after it, and a receive served from
        // our own buffer never turns it on again: with replies arriving back to back the data of
        // the next one may already wait on the socket, announced by nothing. So the socket is
        // asked once before waiting; a receive that finds nothing turns the notification on.
        inBuffer_.resize(kDataChunk);
        int error = 0;
        const long n = ReceiveRaw(inBuffer_.data(), kDataChunk, error);
        inBuffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        inPos_ = 0;
        if (n == 0)
            closedByPeer_ = true;
        else if (n < 0 && error != code::kWouldBlock)
            SocketError(error);
    }
    Arm();
    WaitForEvents([this] { return DataAvailable() || cancelled_ || timedOut_ || asyncError_ || closedByPeer_; });
    Disarm();
    if (cancelled_)
        RaiseCanceled();
    if (timedOut_)
        RaiseTimeout();
    if (asyncError_)
        SocketError(lastAsyncError_);
    // Closed with nothing left to read: waiting on would only end by the time-out.
    if (!DataAvailable())
        SocketError(code::kClosedByPeer);
}

std::string TagSocket::ReadLine()
{
    std::string line = ReadReplyLine();
    CheckReply(line);
    return line;
}

std::string TagSocket::ReadReplyLine()
{
    if (!Connected())
        SocketError(code::kNotConnectedYet);
    WaitForData();
    Arm();
    dataReady_ = false;
    std::string line;
    bool complete = false;
    while (!complete && !cancelled_ && !timedOut_) {
        char c;
        int error = 0;
        dataReady_ = false;
        const long n = Receive(&c, 1, error);
        if (n > 0) {
            line += c;
            complete = c == '\n';
            if (line.size() > kMaxReplyLine)
                SocketError(code::kMessageTooLong);
        } else if (n == 0) {
            break;
        } else if (error != code::kWouldBlock && !cancelled_) {
            SocketError(error);
        } else {
            WaitForEvents([this] { return DataAvailable() || cancelled_ || timedOut_ || closedByPeer_ || !Connected(); });
        }
    }
    Disarm();
    if (complete) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        return line;
    }
    if (timedOut_)
        RaiseTimeout();
    if (cancelled_)
        RaiseCanceled();
    // The peer closed in the middle of a line: a part of a reply is no reply.
    RaiseMessage(SocketErrorText(code::kClosedByPeer));
}

void TagSocket::ReadData(std::string& stream, long expectedSize)
{
    ReadDataPieces([&stream](std::string_view piece) { stream.append(piece); }, expectedSize);
}

void TagSocket::ReadDataPieces(const std::function<void(std::string_view piece)>& sink, long expectedSize)
{
    if (!Connected())
        SocketError(code::kNotConnectedYet);
    WaitForData();
    dataReady_ = false;
    // Received and not yet handed out: the last bytes of a receive are held back while they may
    // be the beginning of the final dot line.
    std::string block;
    std::vector<char> buffer(kDataChunk);
    std::size_t handedOut = 0;
    bool found = false;
    Arm();
    try {
        while (!found && !cancelled_ && !timedOut_) {
            ProcessMessages();
            int error = 0;
            dataReady_ = false;
            const long n = Receive(buffer.data(), kDataChunk, error);
            if (n < 0) {
                if (error != code::kWouldBlock && !cancelled_)
                    SocketError(error);
                WaitForEvents([this] { return DataAvailable() || cancelled_ || timedOut_ || closedByPeer_ || !Connected(); });
                continue;
            }
            if (n == 0) // closed before the end of the block
                SocketError(code::kClosedByPeer);
            if (expectedSize > 0 && OnProgress)
                OnProgress(*this, static_cast<int>(std::lround(
                                      static_cast<double>(handedOut + block.size()) * 100.0 / expectedSize)));
            // Zero bytes would cut the text short wherever it is handled as a C string.
            std::replace(buffer.begin(), buffer.begin() + n, '\0', ' ');
            const std::size_t from = block.size();
            block.append(buffer.data(), static_cast<std::size_t>(n));
            std::size_t consumed = 0;
            const std::size_t end = FindBlockEnd(block, from, handedOut == 0, consumed);
            if (end != std::string::npos) {
                found = true;
                // Bytes after the final dot line belong to what follows: keep them for it.
                inBuffer_ = block.substr(consumed) + inBuffer_.substr(inPos_);
                inPos_ = 0;
                block.resize(end);
            } else if (block.size() > kHeldBack) {
                const std::size_t ready = block.size() - kHeldBack;
                sink(std::string_view(block).substr(0, ready));
                handedOut += ready;
                block.erase(0, ready);
            }
            Arm();
        }
    } catch (...) {
        Disarm();
        ProcessMessages();
        throw;
    }
    Disarm();
    if (found && !block.empty())
        sink(block);
    ProcessMessages();
    if (!found) {
        if (timedOut_)
            RaiseTimeout();
        RaiseCanceled();
    }
}

// ---- ending ------------------------------------------------------------------------------------

void TagSocket::Disconnect()
{
    if (socket_ != kInvalidSocket) {
        Fire(OnClosing);
        if (tls_)
            tls_->Shutdown();
        tls_.reset();
        inBuffer_.clear();
        inPos_ = 0;
        WINSOCK(closesocket)(socket_);
        socket_ = kInvalidSocket;
        Fire(OnClosed);
    }
    if (ras_)
        ras_->NoticeDisconnected();
}

void TagSocket::Cancel()
{
    cancelled_ = true;
    Fire(OnCancel);
    CancelPendingRequest();
    Disconnect();
}

} // namespace net
