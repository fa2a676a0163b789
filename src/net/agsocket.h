#pragma once
// TagSocket: one TCP connection to a mail server, read line by line and block by block.
//
// Every operation that looks blocking is a wait inside the application's event loop: it lets
// pending events run (timers, button clicks, the socket notifications) until its completion
// flag, the cancelled flag, the timed-out flag or an error flag is set, blocking in the loop
// between events so that a waiting client uses no CPU. A handler that runs inside such a wait
// may call Cancel() on the same component; the waiting operation then ends with
// ECanceledError.
//
// Every failure is an exception of the tree in agwsock.h; the component never shows a box.
// The socket stays open after a socket error, a protocol error or a cancel raised inside an
// operation; a time-out closes it (Disconnect) before ETimedOutError is raised.
//
// Beneath the line client there may be TLS: implicit TLS from the first byte (POP3S), or
// started on an open connection by StartTls() (STLS). Certificates are verified against the
// system store and an optional extra CA file; a failure is an ESocketError naming the host and
// the reason, and nothing ever falls back to plaintext by itself.

#include "net/agRasCmp.h"
#include "net/agwsock.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QTimer;

namespace net {

class TlsSession;

// How the connection is secured.
enum class TlsMode {
    None,     // plaintext only
    StartTls, // plaintext connect, then STLS; a server without STLS is an error
    Tls,      // TLS from the first byte (POP3S)
    Auto,     // TLS from the first byte on port 995; else STLS when the server offers it
};
// "none", "starttls", "tls", "auto" (any letter case); anything else gives Auto.
TlsMode TlsModeFromText(const std::string& text);
const char* TlsModeText(TlsMode mode);

// A decimal number with an optional sign and nothing else; nothing for any other text.
std::optional<long> DecimalNumber(std::string_view text);

inline constexpr int kDefaultTimeOut = 60;          // seconds
inline constexpr int kTickMilliseconds = 1000;      // the time-out ticker
inline constexpr long kDataChunk = 16384;           // one receive of a data block
inline constexpr std::size_t kMaxReplyLine = 1 << 20; // longer reply lines are refused
inline constexpr std::uint16_t kImplicitTlsPort = 995;

class TagSocket {
public:
    using NotifyEvent = std::function<void(TagSocket& sender)>;
    using ErrorEvent = std::function<void(TagSocket& sender, std::string& message)>;
    using ProgressEvent = std::function<void(TagSocket& sender, int percent)>;

    TagSocket();
    virtual ~TagSocket();
    TagSocket(const TagSocket&) = delete;
    TagSocket& operator=(const TagSocket&) = delete;

    // Whether the process-wide binding holds the socket library; setting true loads it (may
    // throw EWinsockDLLError "Winsock not found"), false unloads it.
    bool WinsockLoaded() const;
    void SetWinsockLoaded(bool loaded);

    // Host name or dotted IPv4 address, optionally ":" and a port number.
    std::string Server;
    // Port used when neither Server nor the service lookup gives one.
    std::uint16_t DefaultPort = 0;
    // Seconds without progress before an operation gives up.
    int TimeOut = kDefaultTimeOut;
    // Length of one tick of the time-out ticker; tests shorten it.
    int TickMilliseconds = kTickMilliseconds;
    // Securing of the connection and the extra trusted CA file (PEM; empty = none).
    TlsMode Security = TlsMode::Auto;
    std::string CAFile;

    // Dial-up component brought up before connecting and told after disconnecting; cleared
    // when it is destroyed.
    void SetRAS(TagRas* ras);
    TagRas* RAS() const { return ras_.data(); }

    NotifyEvent OnOpen, OnClosing, OnClosed, OnCancel;
    ErrorEvent OnError;
    ProgressEvent OnProgress;

    virtual void ResetState();
    // Checks a reply line; raises ESocketError when it is not acceptable. No check here.
    virtual void CheckReply(const std::string& line);
    // Brings up the dial-up line, resolves the server and port and creates the socket.
    virtual void Connect();
    // Closes the socket (OnClosing, OnClosed) when open; tells the dial-up component.
    virtual void Disconnect();
    // Sets the cancelled flag, fires OnCancel, cancels a pending lookup, Disconnect.
    virtual void Cancel();

    // Makes the TCP connection on the socket created by Connect, then TLS when the port or the
    // mode asks for it from the first byte.
    void ConnectSocket();
    void SendLine(const std::string& line);
    // Sends the text as it is: several command lines at once, each with its line end.
    void SendText(const std::string& text);
    // One reply line without its line end, passed to CheckReply.
    std::string ReadLine();
    // One reply line without its line end and without CheckReply.
    std::string ReadReplyLine();
    // Reads a data block ending with a line holding a single dot and appends it to `stream`,
    // up to and including the line end before the dot line; dot-stuffing is kept. Fires
    // OnProgress against `expectedSize` when it is above 0.
    void ReadData(std::string& stream, long expectedSize);
    // The same data block handed to `sink` piece by piece as it arrives, so that a block of any
    // size needs no more memory than a receive; the pieces joined are what ReadData appends.
    void ReadDataPieces(const std::function<void(std::string_view piece)>& sink, long expectedSize);
    // Starts TLS on the open connection (after the server agreed to STLS). Bytes already
    // received and not yet read are a protocol violation: the connection is closed and
    // ESocketError raised, the bytes never handed out.
    void StartTls();

    bool Connected() const { return socket_ != kInvalidSocket; }
    bool TlsActive() const { return tls_ != nullptr; }
    std::uint16_t Port() const { return port_; }
    const std::string& RemoteAddressText() const { return remoteAddressText_; }
    const std::string& LocalHostName() const { return localHostName_; }
    int LastAsyncError() const { return lastAsyncError_; }

protected:
    // Socket error with code N (nothing when 0): OnError, then ESocketError (EPermanentError for
    // a host name that does not exist).
    void SocketError(int n);
    // OnError with the message, then ESocketError with the (possibly changed) message, or
    // EPermanentError when another attempt cannot mend the failure.
    [[noreturn]] void RaiseMessage(std::string message, bool permanent = false);
    [[noreturn]] void RaiseTimeout();
    [[noreturn]] void RaiseCanceled();
    void Fire(const NotifyEvent& event) { if (event) event(*this); }

    // Lets pending events run once without blocking.
    static void ProcessMessages();
    // Waits in the event loop until `done` holds.
    void WaitForEvents(const std::function<bool()>& done);

    void Arm();
    void Disarm();

    std::string ServiceName;
    bool cancelled_ = false;
    bool timedOut_ = false;

private:
    void WindowProcedure(int msg, std::uintptr_t wParam, std::uint32_t lParam);
    void Tick();
    void CancelPendingRequest();
    std::string HostPart() const;
    bool DataAvailable() const;
    // Waits for the first data of a reply; raises on cancel, time-out, error or a closed peer.
    void WaitForData();
    // Reads what was received: from the input buffer, TLS or the socket. Returns the count,
    // 0 when the peer has closed, -1 with the error code in `error` (10035: nothing yet).
    long Receive(char* data, long len, int& error);
    long ReceiveRaw(char* data, long len, int& error);
    long Send(const char* data, long len, int& error);
    void Handshake();

    std::unique_ptr<NotifyWindow> window_;
    std::unique_ptr<QTimer> ticker_;
    QPointer<TagRas> ras_;
    std::unique_ptr<TlsSession> tls_;
    // Bytes received and not yet handed out: from inPos_ to the end of inBuffer_.
    std::string inBuffer_;
    std::size_t inPos_ = 0;

    SocketHandle socket_ = kInvalidSocket;
    AsyncHandle pending_ = 0;
    std::uint32_t remoteAddress_ = 0;
    std::string remoteAddressText_;
    std::string localHostName_;
    std::uint16_t port_ = 0;
    int startupCount_ = 0;
    int countdown_ = 0;
    bool hostResolved_ = false, serviceResolved_ = false, connected_ = false, dataReady_ = false,
         writable_ = false, closedByPeer_ = false, asyncError_ = false;
    int lastAsyncError_ = 0;
    int sendFlags_ = 0;
};

} // namespace net
