#pragma once
// TLS over a connected non-blocking socket of the binding. Bytes travel through the binding's
// recv and send, so its readiness notifications stay right while TLS is active; the component
// waits in its event loop whenever an operation reports that it would block.

#include "net/agwsock.h"

#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace net {

// The first line of bytes a peer sent, without its line end, every byte outside printable ASCII
// shown as '?', at most `limit` bytes: fit to be quoted in a message.
std::string PrintableFirstLine(std::string_view bytes, std::size_t limit);

class TlsSession {
public:
    // Prepares a client session for `host` (a name or a dotted address; the certificate must
    // name it) that trusts the system store and, when not empty, the PEM file `caFile`.
    // Throws ESocketError when the CA file cannot be read or OpenSSL refuses to set up.
    TlsSession(SocketHandle socket, const std::string& host, const std::string& caFile);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    enum class Step { Done, WantRead, WantWrite };
    // One step of the handshake. Throws ESocketError naming the host and the reason when the
    // handshake fails (certificate not trusted, wrong host name, peer closed ...).
    Step Handshake();

    // Like the binding's recv/send: count, 0 when the peer has closed, -1 with `error` set
    // (10035 when it would block).
    long Read(char* data, long len, int& error);
    long Write(const char* data, long len, int& error);
    // Decrypted bytes waiting inside the session (the socket may hold nothing more).
    bool Pending() const;
    // Sends the closing alert without waiting for the peer's.
    void Shutdown();

    // What the session's bytes travel through: the socket, and the first bytes the peer sent
    // during the handshake, kept to tell a plaintext reply from a broken handshake.
    struct Wire {
        SocketHandle socket;
        std::string start;
        bool handshaking = true;
    };

private:
    long Fail(int ret, int& error);
    std::string host_;
    Wire wire_;
    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
};

} // namespace net
