#include "net/TlsSession.h"

#include <algorithm>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace net {

namespace {

// Bytes of the peer's first reply kept while the handshake runs: enough for one status line.
constexpr std::size_t kKeptStart = 200;

// A BIO that moves bytes through the binding's recv and send on the socket of the TlsSession::Wire
// stored as its data.
TlsSession::Wire& WireOf(BIO* bio) { return *static_cast<TlsSession::Wire*>(BIO_get_data(bio)); }

int BioWrite(BIO* bio, const char* data, int len)
{
    BIO_clear_retry_flags(bio);
    const long n = WINSOCK(send)(WireOf(bio).socket, data, len, 0);
    if (n < 0 && WINSOCK(WSAGetLastError)() == code::kWouldBlock)
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* data, int len)
{
    BIO_clear_retry_flags(bio);
    TlsSession::Wire& wire = WireOf(bio);
    const long n = WINSOCK(recv)(wire.socket, data, len, 0);
    if (n < 0 && WINSOCK(WSAGetLastError)() == code::kWouldBlock)
        BIO_set_retry_read(bio);
    if (n > 0 && wire.handshaking && wire.start.size() < kKeptStart)
        wire.start.append(data, std::min<std::size_t>(static_cast<std::size_t>(n), kKeptStart - wire.start.size()));
    return static_cast<int>(n);
}

long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketBioMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "binding socket");
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_ctrl(m, BioCtrl);
        BIO_meth_set_create(m, BioCreate);
        return m;
    }();
    return method;
}

std::string OpenSslReason()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e)
        return "connection closed";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

bool IsDottedAddress(const std::string& host) { return WINSOCK(inet_addr)(host.c_str()) != kInAddrNone; }

} // namespace

std::string PrintableFirstLine(std::string_view bytes, std::size_t limit)
{
    std::string line(bytes.substr(0, std::min(limit, bytes.find_first_of("\r\n"))));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    return line;
}

TlsSession::TlsSession(SocketHandle socket, const std::string& host, const std::string& caFile)
    : host_(host), wire_{socket, {}, true}
{
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_)
        throw ESocketError("TLS with " + host_ + " cannot start: " + OpenSslReason());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // A peer that closes without the closing alert ends the stream like one that sends it.
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx_);
    if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1)
        throw EPermanentError("TLS with " + host_ + ": cannot read the CA file " + caFile + ": " + OpenSslReason());
    ssl_ = SSL_new(ctx_);
    if (!ssl_)
        throw ESocketError("TLS with " + host_ + " cannot start: " + OpenSslReason());
    if (IsDottedAddress(host_)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host_.c_str());
    } else {
        // SSL_set_tlsext_host_name spelled out: the macro casts in C style. OpenSSL copies the name.
        SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host_.c_str()));
        SSL_set1_host(ssl_, host_.c_str());
    }
    BIO* bio = BIO_new(SocketBioMethod());
    BIO_set_data(bio, &wire_);
    SSL_set_bio(ssl_, bio, bio);
    SSL_set_connect_state(ssl_);
}

TlsSession::~TlsSession()
{
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
}

TlsSession::Step TlsSession::Handshake()
{
    ERR_clear_error();
    const int ret = SSL_do_handshake(ssl_);
    if (ret == 1) {
        wire_.handshaking = false;
        wire_.start.clear();
        return Step::Done;
    }
    switch (SSL_get_error(ssl_, ret)) {
    case SSL_ERROR_WANT_READ: return Step::WantRead;
    case SSL_ERROR_WANT_WRITE: return Step::WantWrite;
    default: break;
    }
    const long verify = SSL_get_verify_result(ssl_);
    if (verify != X509_V_OK) {
        ERR_clear_error();
        throw EPermanentError("The certificate of " + host_ + " is not trusted: " +
                           X509_verify_cert_error_string(verify));
    }
    // A server that answers in plaintext (a POP3 "-ERR" where the handshake should start) is
    // reported with its own line rather than with the record layer's complaint about it.
    std::string& start = wire_.start;
    if (!start.empty() && (start[0] == '-' || start[0] == '+')) {
        ERR_clear_error();
        // The record layer read only a record header's worth: the rest of the line is most
        // likely waiting on the socket already (no wait for it: the session is over anyway).
        char more[kKeptStart];
        while (start.find('\n') == std::string::npos && start.size() < kKeptStart) {
            const long n = WINSOCK(recv)(wire_.socket, more, static_cast<long>(kKeptStart - start.size()), 0);
            if (n <= 0)
                break;
            start.append(more, static_cast<std::size_t>(n));
        }
        throw ESocketError("TLS handshake with " + host_ + " failed: the server answered in plaintext: " +
                           PrintableFirstLine(start, kKeptStart));
    }
    throw ESocketError("TLS handshake with " + host_ + " failed: " + OpenSslReason());
}

long TlsSession::Fail(int ret, int& error)
{
    switch (SSL_get_error(ssl_, ret)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        error = code::kWouldBlock;
        return -1;
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        error = WINSOCK(WSAGetLastError)();
        if (error == 0) // the peer closed without the closing alert
            return 0;
        return -1;
    default:
        ERR_clear_error();
        error = code::kConnReset;
        return -1;
    }
}

long TlsSession::Read(char* data, long len, int& error)
{
    ERR_clear_error();
    const int n = SSL_read(ssl_, data, static_cast<int>(len));
    return n > 0 ? n : Fail(n, error);
}

long TlsSession::Write(const char* data, long len, int& error)
{
    ERR_clear_error();
    const int n = SSL_write(ssl_, data, static_cast<int>(len));
    return n > 0 ? n : Fail(n, error);
}

bool TlsSession::Pending() const { return SSL_pending(ssl_) > 0; }

void TlsSession::Shutdown()
{
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

} // namespace net
