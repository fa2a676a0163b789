// The POP3 client: reply parsing and failures against a scripted server, and the whole
// conversation against a real Dovecot over plaintext, POP3S and STLS.

#include "DovecotServer.h"
#include "ScriptedServer.h"
#include "TestSupport.h"
#include "net/mspop3.h"

#include "Raised.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

using namespace net;
using namespace nettest;
using testsupport::DovecotServer;

namespace {

struct Client : TmsRemotePOP {
    Client()
    {
        SetWinsockLoaded(true);
        TickMilliseconds = 20;
        TimeOut = 250; // 5 s
        UserName = "alice";
        Password = "secret";
        Security = TlsMode::None;
    }
};

// Greeting and login up to the STAT reply.
std::vector<Step> LoginScript(const std::string& stat)
{
    return {Send("+OK ready\r\n"), Expect(), Send("+OK\r\n"), Expect(), Send("+OK\r\n"), Expect(),
            Send(stat + "\r\n")};
}

std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// ---- scripted server ---------------------------------------------------------------------------

TEST(Pop3Login, StatReplyGivesCountAndSize)
{
    struct Case {
        const char* stat;
        int count;
        long size;
    } cases[] = {
        {"+OK 2 320", 2, 320},
        {"+OK 2 320 octets", 2, 320},
        {"+OK 0 0", 0, 0},
        {"+OK 2147483647 9000000000", 2147483647, 9000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stat);
        ScriptedServer server(LoginScript(c.stat));
        Client client;
        client.Server = server.Address();
        client.Open();
        EXPECT_EQ(client.MessageCount(), c.count);
        EXPECT_EQ(client.MailboxSize(), c.size);
        EXPECT_EQ(server.Received(), (std::vector<std::string>{"USER alice", "PASS secret", "STAT"}));
    }
    ScriptedServer server(LoginScript("+OK two 320"));
    Client client;
    client.Server = server.Address();
    EXPECT_EQ(Raised<EConvertError>([&] { client.Open(); }), "'two' is not a valid integer value");

    // A count the run cannot walk through ends it: taking it would skip mail and report success.
    for (const char* stat : {"+OK -1 0", "+OK 2147483648 0", "+OK 4294967298 320", "+OK 2 -320"}) {
        SCOPED_TRACE(stat);
        ScriptedServer bogus(LoginScript(stat));
        Client other;
        other.Server = bogus.Address();
        EXPECT_EQ(Raised<EPermanentError>([&] { other.Open(); }),
                  "The server " + bogus.Address() + " gave an impossible message count: " + stat);
    }
    ScriptedServer bare(LoginScript("+OK"));
    Client other;
    other.Server = bare.Address();
    EXPECT_EQ(Raised<EPermanentError>([&] { other.Open(); }), "The server " + bare.Address() + " gave no message count: +OK");
}

TEST(Pop3Login, MissingPropertiesAndRefusedPassword)
{
    Client client;
    client.Server = "127.0.0.1:" + std::to_string(ClosedPort());
    client.UserName = "";
    EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }), "UserName property is required");
    client.UserName = "alice";
    client.Password = "";
    EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }), "Password property is required");
    EXPECT_FALSE(client.Connected());

    ScriptedServer server({Send("+OK ready\r\n"), Expect(), Send("+OK\r\n"), Expect(),
                           Send("-ERR [AUTH] Invalid password\r\n")});
    client.Password = "wrong";
    client.Server = server.Address();
    std::string seen;
    client.OnError = [&](TagSocket&, std::string& m) { seen = m; };
    EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }), "-ERR [AUTH] Invalid password");
    EXPECT_EQ(seen, "-ERR [AUTH] Invalid password");
    EXPECT_TRUE(client.Connected()); // the caller decides how to end it
}

TEST(Pop3Login, ResponseCodeTellsARefusedLoginFromOneThatMayPass)
{
    enum Kind { Refused, Unavailable, Permanent };
    struct Case {
        const char* reply;
        Kind kind;
    } cases[] = {
        {"-ERR [AUTH] Authentication failed.", Refused},
        {"-ERR Invalid password", Refused},
        {"-ERR [IN-USE] Mailbox locked by another session, password ok", Unavailable},
        {"-ERR [SYS/TEMP] Temporary authentication failure", Unavailable},
        {"-ERR [login-delay] Minimum time between logins is 60 s", Unavailable},
        {"-ERR [SYS/PERM] Mailbox store unavailable", Permanent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedServer server({Send("+OK ready\r\n"), Expect(), Send("+OK\r\n"), Expect(), Send(std::string(c.reply) + "\r\n")});
        Client client;
        client.Server = server.Address();
        Kind raised = Refused;
        std::string text;
        try {
            client.Open();
        } catch (const ELoginRefused& e) {
            raised = Refused, text = e.what();
        } catch (const ELoginUnavailable& e) {
            raised = Unavailable, text = e.what();
        } catch (const EPermanentError& e) {
            raised = Permanent, text = e.what();
        }
        EXPECT_EQ(raised, c.kind);
        EXPECT_EQ(text, c.reply);
    }
}

TEST(Pop3Info, OneListForTheSizesThenTopHeadersInFlightTogetherWhenTheServerPipelines)
{
    // Without PIPELINING every TOP waits for its reply; with it the three go out before any
    // reply, which this script only sends once it has read all three.
    struct Case {
        const char* capa;
        std::vector<Step> tops;
    } cases[] = {
        {"-ERR unknown command\r\n",
         {Expect(), Send("+OK\r\nSubject: a\r\nX: 1\r\n\r\nbody\r\n.\r\n"), Expect(), Send("+OK\r\nSubject: b\r\n\tfolded\r\n.\r\n"),
          Expect(), Send("+OK\r\n.\r\n")}},
        {"+OK\r\nUSER\r\nPIPELINING\r\n.\r\n",
         {Expect(), Expect(), Expect(),
          Send("+OK\r\nSubject: a\r\nX: 1\r\n\r\nbody\r\n.\r\n+OK\r\nSubject: b\r\n\tfolded\r\n.\r\n+OK\r\n.\r\n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capa);
        ScriptedServer server(Then(Then(LoginScript("+OK 3 900"), {Expect(), Send(c.capa), Expect(),
                                                                   Send("+OK 3 messages\r\n1 1234\r\n2 77\r\n3\r\n.\r\n")}),
                                   Then(c.tops, {Expect(), Send("+OK bye\r\n")})));
        Client client;
        client.Server = server.Address();
        std::vector<TmsHeaders> reported;
        client.OnNextInfoUpdated = [&](TagSocket&, int i) {
            EXPECT_EQ(i, static_cast<int>(reported.size()));
            reported.push_back(client.Info().Items(i).Headers);
        };
        client.UpdateInfo(); // KeepOpen false: QUIT at the end
        ASSERT_EQ(client.Info().Count(), 3);
        EXPECT_EQ(client.Info().Items(0).Size, 1234);
        EXPECT_EQ(client.Info().Items(1).Size, 77);
        EXPECT_EQ(client.Info().Items(2).Size, 0); // LIST line without a size
        // No blank line: every line is a header line. Nothing of a header stays after its report.
        EXPECT_EQ(reported, (std::vector<TmsHeaders>{{"Subject: a", "X: 1"}, {"Subject: b", "\tfolded"}, {}}));
        EXPECT_TRUE(client.Info().Items(0).Headers.empty());
        EXPECT_FALSE(client.Connected());
        const auto sent = server.Received();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 3, sent.end()),
                  (std::vector<std::string>{"CAPA", "LIST", "TOP 1 1", "TOP 2 1", "TOP 3 1", "QUIT"}));
    }
}

TEST(Pop3Info, ListNamingAnotherMessageOrAnImpossibleSizeEndsTheRun)
{
    for (const char* line : {"3 120", "0 120", "1 -5", "1 2147483648", "one 5"}) {
        SCOPED_TRACE(line);
        ScriptedServer server(Then(LoginScript("+OK 2 240"), {Expect(), Send("-ERR\r\n"), Expect(),
                                                              Send("+OK\r\n" + std::string(line) + "\r\n.\r\n")}));
        Client client;
        client.Server = server.Address();
        EXPECT_EQ(Raised<EPermanentError>([&] { client.UpdateInfo(); }),
                  "The server " + server.Address() + " answered LIST with: " + line);
    }
}

TEST(Pop3Transfer, MessageShortOfItsSizeIsNeitherSavedNorDeleted)
{
    // Retrieved and deleted from the info handler, as a clearing run does. The body is 8 bytes
    // in 2 lines: a size up to 10 may count CR LF where LF was sent, 11 is short.
    const std::string body = "+OK\r\nM\r\n..d\r\n.\r\n";
    struct Case {
        const char* size;
        std::string error;
    } cases[] = {
        {"10", ""},
        {"11", "Message 1 arrived with 8 of its 11 bytes; it was left on the server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(streamed ? "streamed" : "whole");
            std::vector<Step> script = Then(LoginScript("+OK 1 10"),
                                            {Expect(), Send("-ERR\r\n"), Expect(), Send("+OK\r\n1 " + std::string(c.size) + "\r\n.\r\n"),
                                             Expect(), Send("+OK\r\nSubject: a\r\n.\r\n"), Expect(), Send(body)});
            if (c.error.empty())
                script = Then(script, {Expect(), Send("+OK\r\n")});
            ScriptedServer server(script);
            Client client;
            client.Server = server.Address();
            client.KeepOpen = true;
            std::vector<std::string> saved;
            std::string pieces;
            std::vector<bool> ends;
            if (streamed) {
                client.OnMessageStream = {[&](int) { pieces.clear(); }, [&](int, std::string_view p) { pieces += p; },
                                          [&](int, bool complete) {
                                              ends.push_back(complete);
                                              if (complete)
                                                  saved.push_back(pieces);
                                          }};
            } else {
                client.OnUserMessageSave = [&](TagSocket&, int, std::string& contents) { saved.push_back(contents); };
            }
            client.OnNextInfoUpdated = [&](TagSocket&, int i) {
                client.Retrieve(i);
                client.Delete(i);
            };
            if (c.error.empty()) {
                EXPECT_NO_THROW(client.UpdateInfo());
                EXPECT_EQ(saved, std::vector<std::string>{"M\r\n..d\r\n"});
                EXPECT_EQ(server.Received().back(), "DELE 1");
            } else {
                EXPECT_EQ(Raised<ESocketError>([&] { client.UpdateInfo(); }), c.error);
                EXPECT_TRUE(saved.empty());
                EXPECT_NE(server.Received().back(), "DELE 1");
            }
            if (streamed) {
                EXPECT_EQ(ends, std::vector<bool>{c.error.empty()});
            }
        }
    }
}

TEST(Pop3Transfer, QuitWaitsForWhatMustBeSafeAndARefusalSendsRsetInstead)
{
    for (const bool safe : {true, false}) {
        SCOPED_TRACE(safe ? "made safe" : "cannot be made safe");
        ScriptedServer server(Then(LoginScript("+OK 0 0"), {Expect(), Send("+OK\r\n")}));
        Client client;
        client.Server = server.Address();
        client.Open();
        client.OnQuitting = [&](TagSocket&) {
            if (!safe)
                throw std::runtime_error("records not on disk");
        };
        if (safe)
            EXPECT_NO_THROW(client.Close());
        else
            EXPECT_THROW(client.Close(), std::runtime_error);
        EXPECT_FALSE(client.Connected());
        // The server reads the last line on its own thread, maybe after the client has gone.
        for (int wait = 0; wait < 200 && server.Received().size() < 4; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto sent = server.Received();
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent.back(), safe ? "QUIT" : "RSET");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "QUIT"), safe ? 1 : 0);
    }
}

TEST(Pop3Transfer, EmptyMailboxSendsOnlyQuit)
{
    ScriptedServer server(Then(LoginScript("+OK 0 0"), {Expect(), Send("+OK bye\r\n")}));
    Client client;
    client.Server = server.Address();
    client.KeepOpen = true;
    int transferring = 0;
    client.OnTransferringData = [&](TagSocket&) { ++transferring; };
    client.UpdateInfo();
    EXPECT_TRUE(client.Connected());
    client.TransferData();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(transferring, 0);
    EXPECT_EQ(server.Received().back(), "QUIT");
    EXPECT_EQ(server.Received().size(), 4u);
}

TEST(Pop3Transfer, SavesToMessageDirectoryVerifiesIdsAndSwallowsRefusedDele)
{
    testsupport::TempDir dir;
    const std::string top = "+OK\r\nMessage-ID: <a@x>\r\n\r\nb\r\n.\r\n";
    const std::vector<Step> info = {Expect(), Send("-ERR\r\n"), Expect(), Send("+OK\r\n1 10\r\n.\r\n"), Expect(), Send(top)};
    ScriptedServer server(Then(Then(LoginScript("+OK 1 10"), info),
                               {Expect(), Send(top),                                 // verify
                                Expect(), Send("+OK\r\nM\r\n..d\r\n.\r\n"),          // retrieve
                                Expect(), Send(top),                                 // verify
                                Expect(), Send("-ERR no such message\r\n"),          // DELE
                                Expect(), Send("+OK bye\r\n")}));
    Client client;
    client.Server = server.Address();
    client.KeepOpen = true;
    client.SetMessageDirectory(dir.path().substr(0, dir.path().size() - 1));
    client.UpdateInfo();
    client.Info().Items(0).ToRetrieve = true;
    client.Info().Items(0).ToDelete = true;
    EXPECT_NO_THROW(client.TransferData());
    EXPECT_EQ(testsupport::Slurp(dir.file("msg_0.eml")), "M\r\n..d\r\n"); // dot-stuffing kept
    EXPECT_EQ(server.Received().back(), "QUIT");

    ScriptedServer changed(Then(Then(LoginScript("+OK 1 10"), info), {Expect(), Send("+OK\r\nMessage-ID: <b@x>\r\n.\r\n")}));
    Client other;
    other.Server = changed.Address();
    other.KeepOpen = true;
    other.UpdateInfo();
    other.Info().Items(0).ToDelete = true;
    EXPECT_EQ(Raised<ESocketError>([&] { other.TransferData(); }), "IDs are different");
}

TEST(Pop3Tls, StartTlsRequiredButNotOffered)
{
    ScriptedServer server({Send("+OK ready\r\n"), Expect(), Send("+OK\r\nUSER\r\nTOP\r\n.\r\n")});
    Client client;
    client.Security = TlsMode::StartTls;
    client.Server = server.Address();
    EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }), "The server " + server.Address() + " does not offer STLS");
    EXPECT_EQ(server.Received(), std::vector<std::string>{"CAPA"}); // the password never went out
}

TEST(Pop3Tls, BytesAfterTheStlsReplyEndTheSessionUnread)
{
    struct Case {
        const char* name;
        const char* afterStls; // what arrives with the STLS reply
        std::string error;
    } cases[] = {
        // The "+OK" to USER: it must never be taken as the protected server's answer, and the
        // password must never go out.
        {"answers to the next commands", "+OK begin TLS\r\n+OK\r\n+OK\r\n+OK 0 0\r\n",
         " sent 19 unprotected bytes before the TLS handshake; the connection was closed. They began: +OK"},
        // Agreed and refused in one go: the refusal is shown, control bytes and all made harmless.
        {"a refusal after the agreement", "+OK\r\n-ERR TLS not available\x1b[2J\r\n",
         " sent 28 unprotected bytes before the TLS handshake; the connection was closed. They began: -ERR TLS not available?[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({Send("+OK ready\r\n"), Expect(), Send("+OK\r\nSTLS\r\n.\r\n"), Expect(), Send(c.afterStls)});
        Client client;
        client.Security = TlsMode::StartTls;
        client.Server = server.Address();
        EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }), "The server " + server.Address() + c.error);
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(server.Received(), (std::vector<std::string>{"CAPA", "STLS"}));
    }
}

TEST(Pop3Tls, PlaintextReplyWhereTheHandshakeShouldStartIsShown)
{
    struct Case {
        const char* name;
        TlsMode mode;
        std::vector<Step> script;
        const char* line;
    } cases[] = {
        {"STLS agreed, then refused", TlsMode::StartTls,
         {Send("+OK ready\r\n"), Expect(), Send("+OK\r\nSTLS\r\n.\r\n"), Expect(), Send("+OK\r\n"), Pause(200),
          Send("-ERR TLS is not available now\r\n")},
         "-ERR TLS is not available now"},
        {"POP3S to a plaintext server", TlsMode::Tls, {Send("+OK ready\r\n")}, "+OK ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        Client client;
        client.Security = c.mode;
        client.Server = server.Address();
        EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }),
                  "TLS handshake with 127.0.0.1 failed: the server answered in plaintext: " + std::string(c.line));
    }
}

// ---- a real server -----------------------------------------------------------------------------

class Pop3Dovecot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto reason = DovecotServer::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        server_ = std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{{"alice", "secret", messages_}});
    }

    const std::vector<std::string> messages_ = {
        "From: a@example.org\nSubject: first\nMessage-ID: <1@example.org>\n\nline one\nline two\n",
        "From: b@example.org\nSubject: dots\nMessage-ID: <2@example.org>\n\n.leading dot\n..two dots\n.\nend\n",
        "From: c@example.org\nSubject: third\n\nbody\n",
    };
    std::unique_ptr<DovecotServer> server_;
};

TEST_F(Pop3Dovecot, InfoPassRetrieveAndDeleteOverPlaintextPop3sAndStls)
{
    struct Case {
        const char* name;
        TlsMode mode;
        bool implicitPort;
    } cases[] = {
        {"plaintext", TlsMode::None, false},
        {"POP3S", TlsMode::Tls, true},
        {"STLS", TlsMode::StartTls, false},
        {"auto upgrades with STLS", TlsMode::Auto, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        client.Security = c.mode;
        client.CAFile = server_->CAFile();
        client.Server = "127.0.0.1:" + std::to_string(c.implicitPort ? server_->Pop3sPort() : server_->Pop3Port());
        client.KeepOpen = true;
        std::vector<std::string> saved;
        client.OnUserMessageSave = [&](TagSocket&, int, std::string& m) { saved.push_back(m); };
        TmsHeaders second;
        client.OnNextInfoUpdated = [&](TagSocket&, int i) {
            if (i == 1)
                second = client.Info().Items(i).Headers;
        };
        client.UpdateInfo();
        EXPECT_EQ(client.TlsActive(), c.mode != TlsMode::None);
        EXPECT_TRUE(client.Pipelining());
        ASSERT_EQ(client.MessageCount(), 3);
        ASSERT_EQ(client.Info().Count(), 3);
        EXPECT_EQ(second, (TmsHeaders{"From: b@example.org", "Subject: dots", "Message-ID: <2@example.org>"}));
        EXPECT_GT(client.Info().Items(0).Size, 60);
        client.Retrieve(1);
        ASSERT_EQ(saved.size(), 1u);
        // As the server sent it: CR LF line ends and dot-stuffed lines with their doubled dots.
        EXPECT_NE(saved[0].find("\r\n\r\n..leading dot\r\n...two dots\r\n..\r\nend\r\n"), std::string::npos) << saved[0];
        client.Close();
    }
}

TEST_F(Pop3Dovecot, DeleteInTheInfoHandlerRemovesTheMessageAtQuit)
{
    Client client;
    client.Server = "127.0.0.1:" + std::to_string(server_->Pop3Port());
    client.KeepOpen = true;
    std::vector<std::string> trashed;
    client.OnUserMessageSave = [&](TagSocket&, int, std::string& m) { trashed.push_back(m); };
    client.OnNextInfoUpdated = [&](TagSocket&, int i) {
        if (i == 0) {
            client.Retrieve(i);
            client.Delete(i);
        }
    };
    client.UpdateInfo();
    EXPECT_EQ(client.Info().Count(), 3); // numbers stay until QUIT
    EXPECT_EQ(server_->MessageFiles("alice").size(), 3u);
    client.TransferData();               // nothing marked: QUIT
    EXPECT_FALSE(client.Connected());
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_NE(trashed[0].find("Subject: first"), std::string::npos);
    const auto left = server_->MessageFiles("alice");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_NE(testsupport::Slurp(left[0]).find("Subject: dots"), std::string::npos);
}

TEST(Pop3DovecotPipelined, EventsKeepTheirOrderAndLargeRepliesStreamOrAreCut)
{
    if (auto reason = DovecotServer::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    // More messages than the window holds; every third one retrieved and deleted as it is
    // reported. Message 10 has a 3 MB header (kept to its first 1 MB), message 20 a 2 MB body
    // of dot lines (arriving in pieces, whole).
    constexpr int kCount = 80;
    std::vector<std::string> messages;
    for (int n = 0; n < kCount; ++n) {
        std::string m = "From: n" + std::to_string(n) + "@example.org\nSubject: message " + std::to_string(n) + "\n";
        if (n == 10)
            for (int k = 0; k < 60000; ++k)
                m += "X-Pad: " + std::string(44, 'p') + "\n";
        m += "\nbody of " + std::to_string(n) + "\n";
        if (n == 20)
            for (int k = 0; k < 50000; ++k)
                m += ".line " + std::to_string(k) + " with a leading dot\n";
        messages.push_back(m);
    }
    DovecotServer server({{"alice", "secret", messages}});
    Client client;
    client.Server = "127.0.0.1:" + std::to_string(server.Pop3Port());
    client.KeepOpen = true;
    std::vector<std::string> events;
    std::string arriving;
    std::size_t largestPiece = 0;
    std::map<int, std::string> saved;
    client.OnMessageStream = {[&](int i) { events.push_back("begin " + std::to_string(i)); },
                              [&](int, std::string_view p) {
                                  arriving += p;
                                  largestPiece = std::max(largestPiece, p.size());
                              },
                              [&](int i, bool complete) {
                                  events.push_back("end " + std::to_string(i));
                                  EXPECT_TRUE(complete);
                                  saved[i] = std::exchange(arriving, {});
                              }};
    client.OnDeleting = [&](TagSocket&, int i) { events.push_back("dele " + std::to_string(i)); };
    std::size_t header10 = 0;
    client.OnNextInfoUpdated = [&](TagSocket&, int i) {
        events.push_back("info " + std::to_string(i));
        for (const std::string& line : client.Info().Items(i).Headers)
            header10 += i == 10 ? line.size() + 2 : 0;
        if (i % 3 == 0 || i == 20) {
            client.Retrieve(i);
            client.Delete(i);
        }
    };
    client.UpdateInfo();
    EXPECT_TRUE(client.Pipelining());
    EXPECT_LE(header10, kMaxHeaderBytes + 2);
    EXPECT_GT(header10, kMaxHeaderBytes - 100);
    EXPECT_LE(largestPiece, static_cast<std::size_t>(kDataChunk));
    // Headers reported in order; each message's data after its report, its DELE after its data.
    int nextInfo = 0;
    int lastEnded = -1;
    std::set<int> ended;
    for (const std::string& e : events) {
        const int n = std::stoi(e.substr(e.find(' ') + 1));
        if (e.rfind("info", 0) == 0)
            EXPECT_EQ(n, nextInfo++);
        else if (e.rfind("begin", 0) == 0)
            EXPECT_LT(n, nextInfo);
        else if (e.rfind("end", 0) == 0) {
            EXPECT_GT(n, lastEnded);
            lastEnded = n;
            ended.insert(n);
        } else
            EXPECT_TRUE(ended.count(n)) << "DELE " << n << " before its data";
    }
    EXPECT_EQ(nextInfo, kCount);
    ASSERT_EQ(saved.size(), 28u);
    std::string expected20;
    for (const char c : messages[20]) {
        if (c == '\n')
            expected20 += "\r\n";
        else
            expected20 += c;
    }
    std::string stuffed;
    for (std::size_t at = 0; at < expected20.size();) {
        const std::size_t end = expected20.find("\r\n", at) + 2;
        stuffed += (expected20[at] == '.' ? "." : "") + expected20.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ(saved[20].size(), stuffed.size());
    EXPECT_TRUE(saved[20] == stuffed);
    client.Close();
    EXPECT_EQ(server.MessageFiles("alice").size(), static_cast<std::size_t>(kCount - 28));
}

TEST_F(Pop3Dovecot, RefusedPasswordGivesTheServersLine)
{
    Client client;
    client.Server = "127.0.0.1:" + std::to_string(server_->Pop3Port());
    client.Password = "wrong";
    EXPECT_EQ(Raised<ESocketError>([&] { client.Open(); }), "-ERR [AUTH] Authentication failed.");
    EXPECT_TRUE(client.Connected());
    client.Cancel();
}

TEST_F(Pop3Dovecot, UntrustedCertificateIsAnErrorNamingHostAndReason)
{
    for (TlsMode mode : {TlsMode::Tls, TlsMode::StartTls}) {
        SCOPED_TRACE(TlsModeText(mode));
        Client client;
        client.Security = mode;
        client.Server = "127.0.0.1:" + std::to_string(mode == TlsMode::Tls ? server_->Pop3sPort() : server_->Pop3Port());
        const std::string error = Raised<ESocketError>([&] { client.Open(); });
        EXPECT_EQ(error, "The certificate of 127.0.0.1 is not trusted: self-signed certificate");
        EXPECT_FALSE(client.TlsActive());
    }
}
