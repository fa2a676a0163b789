// Plays a hostile POP3 server: the input is everything the server sends, written in one go into
// the far end of a socket pair that the client takes for its TCP connection. The client logs in
// (CAPA, STLS, UTF8, USER, PASS, STAT), runs the info pass, retrieves and deletes every other
// message as a clearing run does, then runs the transfer pass. Whatever the bytes, it may raise
// the errors of its own tree but must not crash, hang, read out of bounds or grow without bound.
//
// The first input byte chooses the security mode, so that STLS and a handshake on hostile bytes
// are reached too; the rest are the server's replies.

#include "net/mspop3.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The far end of the pair for the next connection, and the client's notification window.
int g_clientEnd = -1;
net::NotifyWindow* g_window = nullptr;
net::WinsockApi g_system;

int PairSelect(net::SocketHandle s, net::NotifyWindow* window, int msg, int mask)
{
    g_window = window;
    return g_system.WSAAsyncSelect(s, window, msg, mask);
}

net::SocketHandle PairSocket(int, int, int) { return g_clientEnd; }

// The pair is connected from the start: the notification the loop would give is posted at once.
int PairConnect(net::SocketHandle s, std::uint32_t, std::uint16_t)
{
    net::PostWindowMessage(g_window, net::kMsgSocketEvent, static_cast<std::uintptr_t>(s),
                           net::MakeSelectReply(net::kFdConnect, 0));
    return 0;
}

struct Client : net::TmsRemotePOP {
    Client()
    {
        SetWinsockLoaded(true);
        Server = "127.0.0.1:110";
        UserName = "alice";
        Password = "secret";
        TimeOut = 2;
        TickMilliseconds = 50;
        KeepOpen = true;
        OnNextInfoUpdated = [this](net::TagSocket&, int i) {
            if (i % 2 == 0) {
                Retrieve(i);
                Delete(i);
            }
        };
        OnUserMessageSave = [](net::TagSocket&, int, std::string&) {};
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    g_system = net::SystemWinsockApi();
    net::TagWinsock::Instance().SetLoader([] {
        net::WinsockApi api = g_system;
        api.WSAAsyncSelect = PairSelect;
        api.socket = PairSocket;
        api.connect = PairConnect;
        return std::optional<net::WinsockApi>(api);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The replies go into the pair's buffer before the client starts: keep them within it.
    if (size == 0 || size > 60000)
        return 0;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    const int bufferSize = 1 << 20;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pair[1], F_SETFL, O_NONBLOCK);
    const long sent = ::send(pair[1], data + 1, size - 1, MSG_NOSIGNAL);
    ::shutdown(pair[1], SHUT_WR);
    if (sent != static_cast<long>(size - 1)) {
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    }
    // The client's commands are read and dropped as they come, so that its sends never wait.
    QSocketNotifier drain(pair[1], QSocketNotifier::Read);
    QObject::connect(&drain, &QSocketNotifier::activated, [&] {
        char sink[4096];
        while (::recv(pair[1], sink, sizeof sink, 0) > 0) {
        }
    });
    g_clientEnd = pair[0];

    static const net::TlsMode modes[] = {net::TlsMode::None, net::TlsMode::Auto, net::TlsMode::StartTls};
    {
        Client client;
        client.Security = modes[data[0] % 3];
        try {
            client.UpdateInfo();
            for (int i = 0; i < client.Info().Count(); ++i)
                client.Info().Items(i).ToRetrieve = client.Info().Items(i).ToDelete = i % 2 == 1;
            client.TransferData();
        } catch (const net::Exception&) {
        }
        try {
            client.Cancel();
        } catch (const net::Exception&) {
        }
    }
    ::close(pair[1]);
    return 0;
}
