// The socket binding and the line client against a scripted server.

#include "ScriptedServer.h"
#include "net/agsocket.h"

#include <QTimer>
#include "Raised.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/resource.h>

#include <chrono>

using namespace net;
using namespace nettest;

namespace {

// The line client with fast ticks: TimeOut counts 20 ms ticks here.
class LineClient : public TagSocket {
public:
    LineClient()
    {
        SetWinsockLoaded(true);
        TickMilliseconds = 20;
        TimeOut = 100;
        Security = TlsMode::None;
    }
    using TagSocket::ServiceName;
    void CheckReply(const std::string& line) override { checked.push_back(line); }
    void Open(const std::string& server)
    {
        Server = server;
        ResetState();
        Connect();
        ConnectSocket();
    }
    std::vector<std::string> checked;
};

// Replaces the binding's table for one test and restores the system's afterwards.
class BindingScope {
public:
    explicit BindingScope(TagWinsock::Loader loader) { TagWinsock::Instance().SetLoader(std::move(loader)); }
    ~BindingScope() { TagWinsock::Instance().SetLoader({}); }
};

template <class F>
WinsockApi Without(F WinsockApi::*fn)
{
    WinsockApi api = SystemWinsockApi();
    api.*fn = nullptr;
    return api;
}

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

// ---- binding -----------------------------------------------------------------------------------

TEST(Winsock, MissingLibraryAndFunctionsGiveTheirTexts)
{
    {
        BindingScope scope([] { return std::optional<WinsockApi>(); });
        EXPECT_EQ(Raised<EWinsockDLLError>([&] { TagWinsock::Instance().Load(); }), "Winsock not found");
        EXPECT_EQ(Raised<EWinsockDLLError>([&] { WINSOCK(connect); }), "Winsock is not loaded");
    }
    {
        BindingScope scope([] { return std::optional<WinsockApi>(Without(&WinsockApi::WSAAsyncGetHostByName)); });
        LineClient client;
        // A dotted address needs no lookup, so the missing function is never asked for.
        client.Server = "127.0.0.1:1";
        EXPECT_NO_THROW(client.Connect());
        client.Disconnect();
        client.Server = "localhost:1";
        EXPECT_EQ(Raised<EWinsockDLLError>([&] { client.Connect(); }), "Function WSAAsyncGetHostByName not found");
    }
}

TEST(Winsock, MessageTableAndErrorMapping)
{
    EXPECT_EQ(SocketErrorText(10000), "[0] No Error");
    EXPECT_EQ(SocketErrorText(10061), "[10061] Connection refused");
    EXPECT_EQ(SocketErrorText(11004), "[11004] Valid name, no data record of requested type");
    EXPECT_EQ(SocketErrorText(57008), "You have to connect to the server first");
    EXPECT_EQ(SocketErrorText(4711), "Error #4711");
    EXPECT_EQ(WinsockCodeOfErrno(EAGAIN), 10035);
    EXPECT_EQ(WinsockCodeOfErrno(EINPROGRESS), 10035);
    EXPECT_EQ(WinsockCodeOfErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(WinsockCodeOfErrno(ECONNRESET), 10054);
    EXPECT_EQ(WinsockCodeOfErrno(EHOSTUNREACH), 10065);
    EXPECT_EQ(WinsockCodeOfLookup(EAI_NONAME), 11001);
    static_assert(ErrorPart(MakeSelectReply(kFdClose, 10054)) == 10054);
    static_assert(EventPart(MakeSelectReply(kFdClose, 10054)) == kFdClose);
}

// ---- connecting --------------------------------------------------------------------------------

TEST(Connect, PortFromServerTextOrServiceLookup)
{
    struct Case {
        const char* server;
        const char* service;
        std::uint16_t port;
    } cases[] = {
        {"127.0.0.1:2110", "", 2110},        // given port: no service name needed
        {"127.0.0.1:0", "pop3", 110},        // 0 leads to the lookup
        {"127.0.0.1:abc", "pop3", 110},      // letters too
        {"127.0.0.1", "pop3", 110},
        {"127.0.0.1", "no-such-service", 4242}, // failed lookup: DefaultPort
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server + std::string(" ") + c.service);
        LineClient client;
        client.Server = c.server;
        client.ServiceName = c.service;
        client.DefaultPort = 4242;
        client.Connect();
        EXPECT_EQ(client.Port(), c.port);
        EXPECT_EQ(client.RemoteAddressText(), "127.0.0.1");
        client.Disconnect();
    }
    LineClient client;
    client.Server = "127.0.0.1";
    EXPECT_EQ(Raised<ESocketError>([&] { client.Connect(); }), "Service name is required");
    client.Server = "";
    EXPECT_EQ(Raised<ESocketError>([&] { client.Connect(); }), "Server property is required");
}

TEST(Connect, HostLookupRunsAsynchronouslyAndReportsItsError)
{
    LineClient client;
    client.Server = "localhost:1";
    client.Connect();
    EXPECT_EQ(client.RemoteAddressText(), "127.0.0.1");
    client.Disconnect();

    BindingScope scope([] {
        WinsockApi api = SystemWinsockApi();
        api.WSAAsyncGetHostByName = [](NotifyWindow* w, int msg, const std::string&, std::shared_ptr<LookupBuffer>) {
            PostWindowMessage(w, msg, 7, MakeSelectReply(0, code::kHostNotFound));
            return AsyncHandle(7);
        };
        api.WSAStartup = [](std::uint16_t) { return 0; };
        return std::optional<WinsockApi>(api);
    });
    LineClient failing;
    failing.Server = "mail.example:110";
    std::string seen;
    failing.OnError = [&](TagSocket&, std::string& m) { seen = m; };
    EXPECT_EQ(Raised<ESocketError>([&] { failing.Connect(); }), "[11001] Host not found");
    EXPECT_EQ(seen, "[11001] Host not found");
}

TEST(Connect, RefusedStartupVersion)
{
    BindingScope scope([] {
        WinsockApi api = SystemWinsockApi();
        api.WSAStartup = [](std::uint16_t) { return 10092; };
        return std::optional<WinsockApi>(api);
    });
    LineClient client;
    client.Server = "127.0.0.1:1";
    EXPECT_EQ(Raised<ESocketError>([&] { client.Connect(); }), "Invalid Winsock version");
}

TEST(Connect, RefusedConnectionIsReportedAtOnce)
{
    LineClient client;
    client.TimeOut = 1000; // 20 s: the refusal must not wait for it
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Raised<ESocketError>([&] { client.Open("127.0.0.1:" + std::to_string(ClosedPort())); }),
              "[10061] Connection refused");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// ---- reading lines -----------------------------------------------------------------------------

TEST(ReadLine, LineEndsAreStrippedAndEachLinePassesCheckReply)
{
    ScriptedServer server({Send("+OK one\r\n+OK two\r\r\n"), Send(std::string(300, 'x') + "\n")});
    LineClient client;
    client.Open(server.Address());
    EXPECT_EQ(client.ReadLine(), "+OK one");
    EXPECT_EQ(client.ReadLine(), "+OK two");
    EXPECT_EQ(client.ReadLine(), std::string(300, 'x')); // longer than the old 255-byte buffer
    EXPECT_EQ(client.checked, (std::vector<std::string>{"+OK one", "+OK two", std::string(300, 'x')}));
}

TEST(ReadLine, SilentServerOrMissingLineEndTimesOutAndCloses)
{
    for (const char* sent : {"", "+OK no line end"}) {
        SCOPED_TRACE(sent);
        ScriptedServer server({Send(sent)});
        LineClient client;
        client.TimeOut = 5;
        int closed = 0;
        std::string seen;
        client.OnClosed = [&](TagSocket&) { ++closed; };
        client.OnError = [&](TagSocket&, std::string& m) { seen = m; };
        client.Open(server.Address());
        EXPECT_THROW(client.ReadLine(), ETimedOutError);
        EXPECT_EQ(seen, "Operation timed out");
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(client.checked.empty());
    }
}

TEST(ReadLine, PeerClosingMidLineIsAnErrorNotAnEmptyReply)
{
    ScriptedServer server({Send("+OK half"), Pause(30), Close()});
    LineClient client;
    client.TimeOut = 1000;
    client.Open(server.Address());
    EXPECT_EQ(Raised<ESocketError>([&] { client.ReadLine(); }), "Connection closed by the server");
    EXPECT_TRUE(client.checked.empty());
    // Closed before any byte: no waiting for the time-out either.
    ScriptedServer quiet({Close()});
    client.Disconnect();
    client.Open(quiet.Address());
    EXPECT_EQ(Raised<ESocketError>([&] { client.ReadLine(); }), "Connection closed by the server");
}

TEST(ReadLine, CancelFromAHandlerEndsTheWaitAndClosesTheSocket)
{
    ScriptedServer server({});
    LineClient client;
    client.TimeOut = 1000;
    client.Open(server.Address());
    int cancels = 0;
    client.OnCancel = [&](TagSocket&) { ++cancels; };
    QTimer::singleShot(50, [&] { client.Cancel(); });
    EXPECT_EQ(Raised<ECanceledError>([&] { client.ReadLine(); }), "Operation has been canceled");
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(Raised<ESocketError>([&] { client.SendLine("NOOP"); }), "You have to connect to the server first");
}

TEST(ReadLine, WaitingUsesNoCpu)
{
    ScriptedServer server({});
    LineClient client;
    client.TickMilliseconds = 100;
    client.TimeOut = 8; // 0.8 s of waiting
    client.Open(server.Address());
    const double cpu = CpuSeconds();
    EXPECT_THROW(client.ReadLine(), ETimedOutError);
    EXPECT_LT(CpuSeconds() - cpu, 0.08); // well under 10% of one core
}

// ---- reading data blocks -----------------------------------------------------------------------

TEST(ReadData, BlockEndsAtTheDotLineHoweverItArrives)
{
    struct Case {
        const char* name;
        std::vector<std::string> sends;
        std::string stored;
    } cases[] = {
        {"one receive", {"a\r\nb\r\n.\r\n"}, "a\r\nb\r\n"},
        {"terminator split after the dot", {"a\r\n.", "\r\n"}, "a\r\n"},
        {"terminator split before the dot", {"a\r\n", ".\r\n"}, "a\r\n"},
        {"split inside the first line end", {"a\r", "\n.\r\n"}, "a\r\n"},
        {"empty block", {".\r\n"}, ""},
        {"dot-stuffing kept", {"..x\r\n.\r\n"}, "..x\r\n"},
        {"zero bytes become blanks", {std::string("a\0b\r\n.\r\n", 8)}, "a b\r\n"},
        {"long line", {std::string(48000, 'q') + "\r\n", ".\r\n"}, std::string(48000, 'q') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> script;
        for (const auto& s : c.sends) {
            script.push_back(Send(s));
            script.push_back(Pause(30)); // each send its own receive
        }
        ScriptedServer server(script);
        LineClient client;
        client.Open(server.Address());
        std::string stream = "kept:";
        client.ReadData(stream, -1);
        EXPECT_EQ(stream, "kept:" + c.stored);
    }
}

TEST(ReadData, BytesAfterTheBlockStayForTheNextLine)
{
    ScriptedServer server({Send("x\r\n.\r\n+OK next\r\n")});
    LineClient client;
    client.Open(server.Address());
    std::string stream;
    client.ReadData(stream, -1);
    EXPECT_EQ(stream, "x\r\n");
    EXPECT_EQ(client.ReadLine(), "+OK next");
}

TEST(ReadData, ProgressAgainstTheExpectedSizeOnly)
{
    const std::string body(40000, 'b');
    for (long expected : {-1L, 40000L}) {
        ScriptedServer server({Send(body.substr(0, 20000)), Pause(30), Send(body.substr(20000) + "\r\n.\r\n")});
        LineClient client;
        std::vector<int> progress;
        client.OnProgress = [&](TagSocket&, int p) { progress.push_back(p); };
        client.Open(server.Address());
        std::string stream;
        client.ReadData(stream, expected);
        EXPECT_EQ(stream, body + "\r\n");
        if (expected < 0) {
            EXPECT_TRUE(progress.empty());
        } else {
            ASSERT_GE(progress.size(), 2u);
            EXPECT_EQ(progress.front(), 0); // before the first chunk is stored
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            EXPECT_LE(progress.back(), 100);
        }
    }
}

TEST(ReadData, FailuresOfTheBlock)
{
    {   // the dot line alone without a line end before it: no terminator
        ScriptedServer server({Send("a\r\n."), Pause(30), Send("x\r\n")});
        LineClient client;
        client.TimeOut = 5;
        client.Open(server.Address());
        std::string stream;
        EXPECT_THROW(client.ReadData(stream, -1), ETimedOutError);
    }
    {   // the server goes away in the middle of the block
        ScriptedServer server({Send("a\r\nb"), Pause(30), Close()});
        LineClient client;
        client.TimeOut = 1000;
        client.Open(server.Address());
        std::string stream;
        EXPECT_EQ(Raised<ESocketError>([&] { client.ReadData(stream, -1); }), "Connection closed by the server");
    }
}

TEST(SendLine, LinesArriveWithCrLf)
{
    ScriptedServer server({Expect(), Expect(), Send("+OK\r\n")});
    LineClient client;
    client.Open(server.Address());
    client.SendLine("USER alice");
    client.SendLine(std::string(100000, 'z')); // more than one send's worth
    client.ReadLine();
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"USER alice", std::string(100000, 'z')}));
}
