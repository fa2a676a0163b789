// Whole clearing runs against a real POP3 server (Dovecot on loopback, and a second one,
// Mailutils, over every transport): what stays on the server, what goes into the trash file, the
// statistics, update messages, refused passwords, logins that must wait, unreachable servers and
// Cancel. The run's steps are driven without a window; the window's own
// part (password prompt, close box) is driven offscreen.

#include "run/ClearingRun.h"
#include "run/running.h"

#include "CuttingProxy.h"
#include "DatabaseBuilder.h"
#include "DovecotServer.h"
#include "MailutilsServer.h"
#include "PublisherKey.h"
#include "ScriptedServer.h"
#include "TestSupport.h"
#include "base/ProgramState.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabase.h"
#include "mime/msmime.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/FileLock.h"
#include "platform/TextLines.h"
#include "run/trashstore.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using testsupport::Boxes;
using testsupport::DovecotServer;
using testsupport::MailutilsServer;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

std::string fixture(const std::string& name) { return Slurp(std::string(SORRELIND_FIXTURES) + "/run/" + name); }

// The header text the run hands to the classifier: the lines before the blank line, each with CR LF.
std::string headerTextOf(const std::string& message)
{
    std::string text;
    for (const std::string& line : platform::SplitLines(message)) {
        if (line.empty())
            break;
        text += line + "\r\n";
    }
    return text;
}

const std::string kHam = "From: Friend <friend@example.org>\r\nTo: alice@example.org\r\nSubject: lunch on friday\r\n"
                         "Message-ID: <lunch.1@example.org>\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\n"
                         "See you there.\r\n.a line that begins with a dot\r\n";
const std::string kSpam = "From: Seller <seller@example.net>\r\nTo: alice@example.org\r\nSubject: artificialspam offer\r\n"
                          "Message-ID: <offer.1@example.net>\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\n"
                          "Buy now.\r\n..two dots in the message itself\r\n.\r\n";

// Good mail and spam, crafted and real, alternating; dot-stuffing on both sides.
std::vector<std::string> mixedMailbox()
{
    return {kHam, fixture("spam-personals-webcam.eml"), kSpam, fixture("ham-list-discussion.eml"),
            fixture("spam-lenders-subject-tag.eml"), fixture("ham-rss-feed.eml")};
}

std::string updateMessage(const std::string& updateFile, const std::string& attachmentName)
{
    std::string m = "From: Sorrelind Updates <updates@sorrelind.example>\r\nTo: alice@example.org\r\n"
                    "Subject: Sorrelind update\r\nMessage-ID: <update.7@sorrelind.example>\r\n"
                    "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
                    "--XX\r\nContent-Type: text/plain\r\n\r\nThe spam database update is attached.\r\n"
                    "--XX\r\nContent-Type: application/octet-stream; name=\"" + attachmentName + "\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n"
                    "Content-Disposition: attachment; filename=\"" + attachmentName + "\"\r\n\r\n";
    for (size_t i = 0; i < updateFile.size(); i += 57)
        m += mime::Base64EncodeLine(std::string_view(updateFile).substr(i, 57)) + "\r\n";
    m += "--XX--\r\n";
    return m;
}

// A TCP port on 127.0.0.1 that nothing listens on.
unsigned short closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class ClearingRunTest : public ::testing::Test {
protected:
    // Why the fixture's server cannot run here; empty when it can.
    virtual std::string skipReason() { return DovecotServer::SkipReason(); }

    void SetUp() override
    {
        if (auto reason = skipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        std::filesystem::copy_file(std::string(SORRELIND_BINARY_DIR) + "/spambase.dat", dir_.file("spambase.dat"));
        detect::ClearHeldDatabaseSequence();
        base::State().switches.run = true;
        auto& hooks = run::Hooks();
        hooks = {};
        hooks.finishActivity = [this] { ++finished_; };
        hooks.endProgram = [this] { ++ended_; };
        hooks.reviewTrash = [this] { ++reviews_; };
        hooks.collectMail = [this](const run::StatusLine&) { ++collections_; };
    }
    void TearDown() override
    {
        base::State().switches = {};
        run::Hooks() = {};
    }

    void writeSettings(const std::string& server, const std::string& password, const std::string& caFile = "",
                       const std::string& login = "alice", const std::string& security = settings::kSecurityDefault)
    {
        auto ini = settings::SettingsProfile();
        ini.WriteString(settings::kDefaultSection, settings::kPOP3ServerAddress, server);
        ini.WriteString(settings::kDefaultSection, settings::kLogin, login);
        ini.WriteString(settings::kDefaultSection, settings::kSecurity, security);
        ini.WriteString(settings::kDefaultSection, settings::kPassword, password);
        ini.WriteString(settings::kDefaultSection, settings::kConnection, settings::kNoDialUpConnection);
        ini.WriteString(settings::kDefaultSection, settings::kCAFile, caFile);
    }

    // Performs a run with the settings file as it stands, without a window, and records what a
    // window would have shown.
    void perform(bool loadSettings = true)
    {
        if (loadSettings)
            settings::LoadSettings();
        run_.ErrorShowSeconds = 0.01;
        run_.RetryWaitSeconds = retryWaitSeconds_;
        run_.LockWaitSeconds = lockWaitSeconds_;
        run_.Events.status = [this](const std::string& text) {
            statuses_.push_back(text);
            if (onStatus_)
                onStatus_(text);
        };
        run_.Events.endOfRun = [this] { ++presentationsEnded_; };
        run_.Perform();
        EXPECT_FALSE(run_.AttemptLoopActive());
    }

    // Shows the window (which starts the run a second later) and waits until the attempt loop
    // has ended.
    void runToEnd(run::TfrmRun& window)
    {
        window.Run().ErrorShowSeconds = 0.01;
        window.Run().RetryWaitSeconds = 0.01;
        window.show();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        platform::WaitUntil(deadline, [&] { return started(window) && !window.Busy(); });
        ASSERT_FALSE(window.Busy()) << "the run did not end";
    }
    static bool started(const run::TfrmRun& window) { return window.Run().Attempts() != 0 || !window.Timer1->isActive(); }

    std::map<std::string, int> serverMessages(const DovecotServer& server)
    {
        std::map<std::string, int> found;
        for (const auto& path : server.MessageFiles("alice"))
            ++found[Slurp(path)];
        return found;
    }

    // The messages the trash file holds, each without its separator line.
    std::vector<std::string> trashedMessages()
    {
        run::TrashStore trash;
        trash.LoadTrash();
        std::vector<std::string> messages;
        for (int k = 1; k <= trash.recordCount(); ++k) {
            const std::string record = trash.RecordText(k);
            messages.push_back(record.substr(record.find("\r\n") + 2));
        }
        return messages;
    }

    testsupport::ProgramDirScope dir_;
    double retryWaitSeconds_ = 0.01;
    run::ClearingRun run_;
    std::vector<std::string> statuses_;
    std::function<void(const std::string&)> onStatus_;
    int presentationsEnded_ = 0;
    double lockWaitSeconds_ = 0.2;
    int finished_ = 0, ended_ = 0, reviews_ = 0, collections_ = 0;
};

} // namespace

TEST_F(ClearingRunTest, ServerKeepsExactlyTheGoodMailAndTrashHoldsExactlyTheSpam)
{
    const std::vector<std::string> mailbox = mixedMailbox();
    // What the rules say about each message, with the shipped database.
    ASSERT_EQ(detect::LoadSpamDatabase(dir_.file("spambase.dat")), 0);
    std::vector<int> codes;
    for (const auto& m : mailbox)
        codes.push_back(detect::IsSpam(headerTextOf(m)));
    ASSERT_GT(codes[2], 0) << "the crafted spam must be caught";
    ASSERT_EQ(codes[0], 0) << "the crafted good message must be kept";
    const int spamCount = static_cast<int>(std::count_if(codes.begin(), codes.end(), [](int c) { return c > 0; }));

    DovecotServer server({{"alice", "secret", mailbox}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    settings::SettingsProfile().WriteInteger(settings::kDefaultSection, settings::kMessageTotal, 100);
    settings::SettingsProfile().WriteInteger(settings::kDefaultSection, settings::kSpamTotal, 10);
    perform();

    EXPECT_EQ(run_.Attempts(), -1);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    // The status line names every message once, and a spam message once more after its count
    // went up.
    std::vector<std::string> expectedProgress;
    int spamsSoFar = 0;
    for (size_t i = 0; i < mailbox.size(); ++i) {
        const int n = static_cast<int>(mailbox.size());
        expectedProgress.push_back(run::ProgressText(static_cast<int>(i) + 1, n, spamsSoFar));
        if (codes[i] > 0)
            expectedProgress.push_back(run::ProgressText(static_cast<int>(i) + 1, n, ++spamsSoFar));
    }
    std::vector<std::string> progress;
    std::copy_if(statuses_.begin(), statuses_.end(), std::back_inserter(progress),
                 [](const std::string& s) { return s.rfind("Message ", 0) == 0; });
    EXPECT_EQ(progress, expectedProgress);
    std::map<std::string, int> expectedOnServer;
    std::vector<std::string> expectedTrash;
    for (size_t i = 0; i < mailbox.size(); ++i) {
        if (codes[i] > 0)
            expectedTrash.push_back(mailbox[i]);
        else
            ++expectedOnServer[mailbox[i]];
    }
    EXPECT_EQ(serverMessages(server), expectedOnServer);

    run::TrashStore trash;
    trash.LoadTrash();
    ASSERT_EQ(trash.recordCount(), spamCount);
    for (int k = 1; k <= spamCount; ++k) {
        const std::string record = trash.RecordText(k);
        const size_t lineEnd = record.find("\r\n");
        const std::string separator = record.substr(0, lineEnd);
        SCOPED_TRACE(separator);
        EXPECT_EQ(separator.rfind("X-Sorrelind-Inserted: ", 0), 0u);
        EXPECT_NE(separator.find(" Spam code: "), std::string::npos);
        EXPECT_EQ(separator.substr(separator.size() - 10), " Status: ?");
        // The message itself, as it was sent, dot-stuffing undone.
        EXPECT_EQ(record.substr(lineEnd + 2), expectedTrash[static_cast<size_t>(k - 1)]);
    }

    settings::LoadSettings();
    EXPECT_EQ(settings::Settings().messageTotal, 100 + static_cast<int>(mailbox.size()));
    EXPECT_EQ(settings::Settings().spamTotal, 10 + spamCount);
    EXPECT_EQ(reviews_, 1) << "spam was trashed and the review option is on";
    EXPECT_EQ(collections_, 1);
    EXPECT_EQ(ended_, 1) << "run mode ends the program";
    EXPECT_EQ(presentationsEnded_, 1) << "the run is put out of sight";
    EXPECT_TRUE(Boxes().shown.empty());
}

TEST_F(ClearingRunTest, EmptyMailboxEndsQuietlyAndSavesUnchangedTotals)
{
    DovecotServer server({DovecotServer::User{"alice", "secret", {}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    perform();
    EXPECT_EQ(run_.Attempts(), -1);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_EQ(reviews_, 0);
    EXPECT_GE(finished_, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("trash.dat")));
    EXPECT_EQ(settings::SettingsProfile().ReadInteger(settings::kDefaultSection, settings::kMessageTotal, -1), 0);
}

TEST_F(ClearingRunTest, UpdateMessageIsAppliedAndStaysOnTheServer)
{
    testsupport::PublisherKey publisher;
    tools::DatabaseSources sources = tools::ReadDatabaseSources(std::string(SORRELIND_SOURCE_DIR) + "/data/spambase");
    sources.sequence = "987654";
    const std::string updateFile = publisher.Sign(tools::BuildDatabaseFile(sources));
    // The sender chose the name of the program's own database: it must not land there unchecked.
    const std::string message = updateMessage(updateFile, "spambase.dat");
    DovecotServer server({{"alice", "secret", {kHam, message}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    perform();

    EXPECT_TRUE(run_.UpdateArrived());
    EXPECT_EQ(settings::SettingsProfile().ReadString(settings::kGeneralSection, settings::kSequence, ""), "987654");
    EXPECT_EQ(Slurp(dir_.file("spambase.dat")), updateFile);
    EXPECT_EQ(serverMessages(server), (std::map<std::string, int>{{kHam, 1}, {message, 1}}));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("trash.dat")));
    // The notice of the arrived update is up.
    bool notice = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        notice = notice || (w->isVisible() && w->inherits("platform::TfrmNotify"));
    EXPECT_TRUE(notice);
    for (const auto& f : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(f.path().filename().string().find('$'), std::string::npos) << "temporary file left: " << f.path();
}

TEST_F(ClearingRunTest, ForgedUpdateMessagesAreTrashedAsSpam)
{
    // Anyone can write the publisher's address into From: only the signature tells the
    // publisher's update from one that would make the filter delete the mail of a domain.
    testsupport::PublisherKey publisher;
    testsupport::PublisherKey forger(testsupport::PublisherKey::Trust::Untrusted);
    tools::DatabaseSources sources = tools::ReadDatabaseSources(std::string(SORRELIND_SOURCE_DIR) + "/data/spambase");
    sources.sequence = "987654";
    sources.lists[1].push_back("example.org"); // the domain of the user's friend
    const std::string database = tools::BuildDatabaseFile(sources);
    std::string noAttachment = updateMessage("", "x");
    noAttachment.erase(noAttachment.find("--XX\r\nContent-Type: application"));
    noAttachment += "--XX--\r\n";
    const std::string forged[] = {
        updateMessage(database, "update.sru"),              // unsigned
        updateMessage(forger.Sign(database), "update.sru"), // signed by another key
        noAttachment,
    };
    const std::string shipped = Slurp(dir_.file("spambase.dat"));
    DovecotServer server({{"alice", "secret", {forged[0], kHam, forged[1], forged[2]}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    perform();

    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_FALSE(run_.UpdateArrived());
    EXPECT_EQ(Slurp(dir_.file("spambase.dat")), shipped);
    EXPECT_EQ(serverMessages(server), (std::map<std::string, int>{{kHam, 1}}));
    run::TrashStore trash;
    trash.LoadTrash();
    ASSERT_EQ(trash.recordCount(), 3);
    for (int k = 1; k <= 3; ++k) {
        const std::string record = trash.RecordText(k);
        const size_t lineEnd = record.find("\r\n");
        EXPECT_NE(record.substr(0, lineEnd).find(" Spam code: 2222 "), std::string::npos) << record.substr(0, lineEnd);
        EXPECT_EQ(record.substr(lineEnd + 2), forged[k - 1]);
    }
    EXPECT_EQ(settings::SettingsProfile().ReadInteger(settings::kDefaultSection, settings::kSpamTotal, -1), 3);
}

TEST_F(ClearingRunTest, UnreachableServerGoesThroughAllAttemptsThenReports)
{
    writeSettings("127.0.0.1:" + std::to_string(closedPort()), "secret");
    perform();
    EXPECT_EQ(run_.Attempts(), 0);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::AttemptsUsedUp);
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    size_t waits = 0;
    for (size_t p = log.find("Waiting to try again"); p != std::string::npos; p = log.find("Waiting to try again", p + 1))
        ++waits;
    EXPECT_EQ(waits, static_cast<size_t>(run::kRunAttempts));
    EXPECT_EQ(ended_, 1) << "run mode ends once, after the last attempt";
    EXPECT_EQ(finished_, 1);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].text.rfind("Error in running/191: .", 0), 0u) << Boxes().shown[0].text;
    EXPECT_EQ(collections_, 0);
}

TEST_F(ClearingRunTest, TrashThatCannotBeWrittenKeepsTheSpamOnTheServer)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    std::filesystem::create_directory(dir_.file("trash.dat")); // no file can be appended there
    perform();
    EXPECT_EQ(run_.Attempts(), 0);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::TrashNotWritable);
    EXPECT_EQ(serverMessages(server), (std::map<std::string, int>{{kHam, 1}, {kSpam, 1}}));
    ASSERT_FALSE(Boxes().shown.empty());
    EXPECT_NE(Boxes().shown.back().text.find("trash.dat"), std::string::npos) << Boxes().shown.back().text;
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    EXPECT_EQ(log.find("Waiting to try again"), log.rfind("Waiting to try again")) << "one attempt only";
}

TEST_F(ClearingRunTest, ClosingTheWindowDuringARetrievalCancelsAndDeletesNothingMore)
{
    // A big spam message, so that the cancel arrives while it is being retrieved.
    std::string bigSpam = "From: bulk@example.net\r\nTo: alice@example.org\r\nSubject: artificialspam big\r\n\r\n";
    while (bigSpam.size() < 8 * 1024 * 1024)
        bigSpam += std::string(998, 'x') + "\r\n";
    DovecotServer server({{"alice", "secret", {kSpam, bigSpam, kSpam + "second\r\n", kHam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    run::TfrmRun window(run_);
    run_.msRemotePOP1.OnProgress = [&](net::TagSocket&, int percent) {
        if (percent > 10 && window.isVisible())
            window.close(); // the close box acts as Cancel
    };
    runToEnd(window);

    EXPECT_LT(run_.Attempts(), -1) << "cancelled";
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Cancelled);
    EXPECT_FALSE(window.isVisible());
    const auto left = serverMessages(server);
    EXPECT_EQ(left.count(bigSpam), 1u) << "the message being retrieved stays";
    EXPECT_EQ(left.count(kSpam + "second\r\n"), 1u) << "nothing after the cancel is deleted";
    EXPECT_EQ(left.count(kHam), 1u);
}

TEST_F(ClearingRunTest, AttemptCutBeforeQuitIsRetriedWithoutTrashingOrCountingAnythingTwice)
{
    // The first attempt trashes and deletes both spam messages, then loses its connection
    // instead of QUIT: the server keeps them, and the second attempt meets them again.
    const std::string secondSpam = kSpam + "second\r\n";
    DovecotServer server({{"alice", "secret", {kSpam, kHam, secondSpam}}});
    nettest::CuttingProxy proxy(server.Pop3Port(), "QUIT");
    writeSettings(proxy.Address(), "secret");
    settings::SettingsProfile().WriteString(settings::kDefaultSection, settings::kSecurity, "none");
    perform();

    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_TRUE(proxy.Cut());
    EXPECT_EQ(proxy.Connections(), 2);
    EXPECT_EQ(serverMessages(server), (std::map<std::string, int>{{kHam, 1}}));
    run::TrashStore trash;
    trash.LoadTrash();
    ASSERT_EQ(trash.recordCount(), 2);
    EXPECT_NE(trash.RecordText(1).find(kSpam), std::string::npos);
    EXPECT_NE(trash.RecordText(2).find(secondSpam), std::string::npos);
    settings::LoadSettings();
    EXPECT_EQ(settings::Settings().messageTotal, 3);
    EXPECT_EQ(settings::Settings().spamTotal, 2);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("trash.jnl"))) << "a completed run leaves nothing to remember";
}

// Run mode without a display (the tests run offscreen): the run starts as soon as the window is
// shown, not after the second's pause a user gets, and the window nobody sees takes no text,
// total or colour per message.
TEST_F(ClearingRunTest, HeadlessRunModeStartsAtOnceAndPresentsNothing)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam, kHam, kSpam + "second\r\n"}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    run::TfrmRun window(run_);
    std::vector<int> codes;
    auto showSpam = run_.Events.classified;
    run_.Events.classified = [&](int code) {
        showSpam(code);
        codes.push_back(code);
    };
    const QColor background = window.palette().color(QPalette::Window);
    window.show();
    platform::WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(500),
                        [&] { return run_.Attempts() != 0; });
    EXPECT_NE(run_.Attempts(), 0) << "the run did not start within half a second";
    platform::WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60), [&] { return !window.Busy(); });
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](int c) { return c > 0; }), 2) << "both spam messages shown";
    EXPECT_EQ(window.Presentations(), 0);
    EXPECT_TRUE(window.lblStatusMessage->text().isEmpty());
    EXPECT_TRUE(window.lblGrandTotal->text().isEmpty());
    EXPECT_EQ(window.palette().color(QPalette::Window), background);
}

TEST_F(ClearingRunTest, RefusedPasswordAsksOnceAndStops)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "wrong", server.CAFile());
    perform();
    EXPECT_EQ(run_.Attempts(), 0);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::LoginRefused);
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(Boxes().shown[0].helpContext, 9904);
    EXPECT_EQ(Boxes().shown[0].text,
              "<-ERR [AUTH] Authentication failed.> reported. This may be caused by either a wrong password or a wrong Username");
    EXPECT_EQ(Boxes().shown[1].text.rfind("Error in running/191: ", 0), 0u) << Boxes().shown[1].text;
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    EXPECT_EQ(log.find("Waiting to try again"), log.rfind("Waiting to try again")) << "one attempt only";
    EXPECT_EQ(serverMessages(server).size(), 2u);
}

TEST_F(ClearingRunTest, LoginThatMayPassIsRetriedAndABogusCountEndsTheRun)
{
    // One connection answers; the server is gone once its reply has been shown, so that later
    // attempts fail at once.
    struct Case {
        std::vector<nettest::Step> afterUser;
        std::string status;
        size_t attempts;
    } cases[] = {
        {{nettest::Send("-ERR [IN-USE] Mailbox locked, password not checked\r\n")},
         "-ERR [IN-USE] Mailbox locked, password not checked", static_cast<size_t>(run::kRunAttempts)},
        {{nettest::Send("-ERR [SYS/TEMP] Try again later\r\n")}, "-ERR [SYS/TEMP] Try again later",
         static_cast<size_t>(run::kRunAttempts)},
        {{nettest::Send("-ERR [LOGIN-DELAY] Minimum time between logins is 60 s\r\n")},
         "-ERR [LOGIN-DELAY] Minimum time between logins is 60 s", static_cast<size_t>(run::kRunAttempts)},
        {{nettest::Send("+OK\r\n"), nettest::Expect(), nettest::Send("+OK 4294967298 320\r\n")},
         "gave an impossible message count: +OK 4294967298 320", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<nettest::Step> script = {nettest::Send("+OK ready\r\n"), nettest::Expect(), nettest::Send("-ERR no CAPA\r\n"),
                                             nettest::Expect(), nettest::Send("+OK\r\n"), nettest::Expect()};
        script.insert(script.end(), c.afterUser.begin(), c.afterUser.end());
        auto server = std::make_unique<nettest::ScriptedServer>(script);
        const std::string address = server->Address();
        writeSettings(address, "secret");
        Boxes().shown.clear();
        statuses_.clear();
        const std::string logPath = dir_.file("DebugLog.txt");
        const size_t logBefore = std::filesystem::exists(logPath) ? Slurp(logPath).size() : 0;
        onStatus_ = [&](const std::string& text) {
            if (text.find(c.status) != std::string::npos)
                server.reset();
        };
        perform();
        EXPECT_EQ(run_.Outcome(), run::RunOutcome::AttemptsUsedUp);
        EXPECT_FALSE(server) << "the server's text was shown";
        ASSERT_EQ(Boxes().shown.size(), 1u) << "no password box";
        EXPECT_EQ(Boxes().shown[0].text.rfind("Error in running/191: ", 0), 0u) << Boxes().shown[0].text;
        const std::string log = Slurp(logPath).substr(logBefore);
        size_t waits = 0;
        for (size_t p = log.find("Waiting to try again"); p != std::string::npos; p = log.find("Waiting to try again", p + 1))
            ++waits;
        EXPECT_EQ(waits, c.attempts);
        EXPECT_NE(log.find(c.status), std::string::npos) << "the server's text is reported";
    }
}

TEST_F(ClearingRunTest, MissingPasswordIsAskedForInTheWindowBeforeAnythingIsSent)
{
    DovecotServer server({{"alice", "secret", {kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "", server.CAFile());
    base::State().switches.run = false; // a run started from the tray, where the user can type
    run::TfrmRun window(run_);
    run_.ErrorShowSeconds = run_.RetryWaitSeconds = 0.01;
    window.show();
    EXPECT_TRUE(window.txtPassword->isVisibleTo(&window));
    EXPECT_FALSE(window.btnContinue->isEnabled());
    EXPECT_FALSE(window.Timer1->isActive()) << "nothing starts until Continue";
    window.txtPassword->setText("secret");
    EXPECT_TRUE(window.btnContinue->isEnabled());
    window.btnContinue->click();
    EXPECT_EQ(run_.Attempts(), -1);
    EXPECT_TRUE(serverMessages(server).empty());
    EXPECT_EQ(settings::DecodePassword(
                  settings::SettingsProfile().ReadString(settings::kDefaultSection, settings::kEPassword, "")),
              "")
        << "the typed password is not stored";
}

TEST_F(ClearingRunTest, MissingPasswordWhereNobodyCanTypeItEndsRunModeAtOnce)
{
    // Run mode without a display (the tests run offscreen): a prompt would wait for ever.
    DovecotServer server({{"alice", "secret", {kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "", server.CAFile());
    run::TfrmRun window(run_);
    window.show();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Timer1->isActive());
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::SettingsIncomplete);
    EXPECT_GE(finished_, 1);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_NE(Boxes().shown[0].text.find("No password is stored"), std::string::npos);
    EXPECT_EQ(serverMessages(server).size(), 1u);
}

TEST_F(ClearingRunTest, UnreadableSpamDatabaseIsReportedAndEndsTheRun)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    std::filesystem::remove(dir_.file("spambase.dat"));
    std::filesystem::create_directory(dir_.file("spambase.dat")); // exists, cannot be read
    perform();
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Failed);
    EXPECT_GE(finished_, 1) << "the activity ends, so the next run may start";
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_NE(Boxes().shown[0].text.find("UH "), std::string::npos) << Boxes().shown[0].text;
    EXPECT_EQ(serverMessages(server).size(), 2u) << "nothing was touched";
}

TEST_F(ClearingRunTest, SettingsFileThatStopsTakingWritesMidRunStillEndsTheRun)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    settings::LoadSettings();
    // Once the run is under way, the settings file stops taking writes: the statistics at the
    // end cannot be saved.
    const std::string ini = settings::SettingsFilePath();
    run_.Events.classified = [&](int) {
        if (std::filesystem::is_regular_file(ini)) {
            std::filesystem::remove(ini);
            std::filesystem::create_directory(ini);
        }
    };
    perform(false);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_EQ(serverMessages(server), (std::map<std::string, int>{{kHam, 1}}));
    EXPECT_EQ(ended_, 1) << "run mode still ends the program";
    EXPECT_GE(finished_, 1);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_NE(Boxes().shown[0].text.find("Unable to write"), std::string::npos) << Boxes().shown[0].text;
}

TEST_F(ClearingRunTest, SettingsFileThatTakesNoWritesEndsTheRunBeforeAnythingIsTouched)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    settings::LoadSettings();
    const std::string ini = settings::SettingsFilePath();
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini);
    perform(false);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Failed);
    EXPECT_EQ(serverMessages(server).size(), 2u);
    EXPECT_GE(finished_, 1) << "the activity ends, so the next run may start";
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_NE(Boxes().shown[0].text.find("Unable to write"), std::string::npos) << Boxes().shown[0].text;
}

TEST_F(ClearingRunTest, AnotherProgramClearingTheSameDirectoryEndsTheRunUntouched)
{
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile());
    platform::FileLock other(dir_.file("Clearing.lck"));
    ASSERT_EQ(other.TryLock(), platform::FileLock::Result::Locked);
    perform();
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::RunInProgress);
    EXPECT_EQ(serverMessages(server).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("trash.dat")));
    EXPECT_GE(finished_, 1) << "the activity ends; the next tick tries again";

    // A run that ends while this one waits for it is followed at once.
    lockWaitSeconds_ = 30;
    QTimer::singleShot(300, [&] { other.Unlock(); });
    const auto started = std::chrono::steady_clock::now();
    perform();
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed) << "the lock goes with its holder";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(ClearingRunTest, UntrustedCertificateEndsTheAttemptsAtOnce)
{
    // The server's certificate is self-signed, and no CA file names it: nine more attempts would
    // be refused the same way.
    DovecotServer server({{"alice", "secret", {kHam, kSpam}}});
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret");
    perform();
    EXPECT_EQ(run_.Attempts(), 0);
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::AttemptsUsedUp);
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    EXPECT_EQ(log.find("Waiting to try again"), log.rfind("Waiting to try again")) << "one attempt only";
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_NE(Boxes().shown[0].text.find("is not trusted"), std::string::npos) << Boxes().shown[0].text;
    EXPECT_EQ(serverMessages(server).size(), 2u);
}

// ---- a second real server ----------------------------------------------------------------------

namespace {

class MailutilsRunTest : public ClearingRunTest {
protected:
    std::string skipReason() override { return MailutilsServer::SkipReason(); }
};

// This server writes the unique id it hands out for UIDL into the stored message, as an
// "X-UIDL:" header field, and delivers the message with it from then on: the messages compared
// are the ones sent, without that field.
std::vector<std::string> withoutUidlField(std::vector<std::string> messages)
{
    for (std::string& m : messages) {
        const size_t at = m.find("\nX-UIDL: ");
        if (at != std::string::npos)
            m.erase(at + 1, m.find('\n', at + 1) - at);
    }
    return messages;
}

} // namespace

TEST_F(MailutilsRunTest, ServerKeepsExactlyTheGoodMailAndTrashHoldsExactlyTheSpamOverEveryTransport)
{
    const std::vector<std::string> mailbox = mixedMailbox();
    ASSERT_EQ(detect::LoadSpamDatabase(dir_.file("spambase.dat")), 0);
    std::vector<std::string> kept, spam;
    for (const auto& m : mailbox)
        (detect::IsSpam(headerTextOf(m)) > 0 ? spam : kept).push_back(m);
    ASSERT_EQ(spam.size(), 3u);
    ASSERT_EQ(kept.size(), 3u);
    std::vector<std::string> keptAsStored;
    for (const auto& m : kept)
        keptAsStored.push_back(testsupport::WithLfLineEnds(m));

    struct Transport {
        const char* security;
        bool implicitTls;
    } transports[] = {{"none", false}, {"starttls", false}, {"tls", true}};
    for (const Transport& t : transports) {
        SCOPED_TRACE(t.security);
        std::filesystem::remove(dir_.file("trash.dat"));
        MailutilsServer server({{"alice", "secret", mailbox}});
        const unsigned short port = t.implicitTls ? server.Pop3sPort() : server.Pop3Port();
        writeSettings("127.0.0.1:" + std::to_string(port), "secret", server.CAFile(), MailutilsServer::Login("alice"), t.security);
        perform();
        EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
        // The server keeps the good messages untouched (its mailbox stores LF line ends); the
        // trash holds each spam message byte for byte as it was sent, dot-stuffing undone.
        EXPECT_EQ(withoutUidlField(server.Messages("alice")), keptAsStored);
        EXPECT_EQ(withoutUidlField(trashedMessages()), spam);
        EXPECT_EQ(server.Log().find("TLS established") != std::string::npos, std::string(t.security) != "none");
    }
    EXPECT_TRUE(Boxes().shown.empty());
}

TEST_F(MailutilsRunTest, LoginDelayIsWaitedOutAndTheRunCompletes)
{
    // The server refuses a second login within 3 s of the first: the run shows its reply, waits
    // as between any two attempts, and is let in by a later attempt.
    MailutilsServer server({{"alice", "secret", {kSpam}}}, 3);
    writeSettings("127.0.0.1:" + std::to_string(server.Pop3Port()), "secret", server.CAFile(), MailutilsServer::Login("alice"));
    perform();
    ASSERT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_EQ(withoutUidlField(trashedMessages()), std::vector<std::string>{kSpam});

    const std::string second = "From: Seller <seller@example.net>\r\nTo: alice@example.org\r\nSubject: artificialspam again\r\n"
                               "Message-ID: <offer.2@example.net>\r\n\r\nStill on offer.\r\n";
    server.AddMessage("alice", second);
    statuses_.clear();
    retryWaitSeconds_ = 0.8;
    perform();
    EXPECT_EQ(run_.Outcome(), run::RunOutcome::Completed);
    EXPECT_NE(std::find_if(statuses_.begin(), statuses_.end(),
                           [](const std::string& s) { return s.rfind("-ERR [LOGIN-DELAY]", 0) == 0; }),
              statuses_.end())
        << "the server's reply is shown";
    EXPECT_TRUE(Boxes().shown.empty()) << "no password box, no failure report";
    EXPECT_EQ(withoutUidlField(trashedMessages()), (std::vector<std::string>{kSpam, second}));
    EXPECT_TRUE(server.Messages("alice").empty());
}
