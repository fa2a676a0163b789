// The whole program with a real mail program: "sorrelind /r" under a private X server, session
// bus and accessibility bus clears the spam from a local POP3 server, then makes Claws Mail
// collect the rest, with the shipped MAILER.DAT section, once through its command line and once
// through its menus.

#include "base/FileNames.h"
#include "platform/Desktop.h"
#include "settings/keys.h"

#include "DovecotServer.h"
#include "TestSupport.h"
#include "XSession.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using testsupport::DovecotServer;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;
using testsupport::XSession;

namespace {

constexpr const char* kMailer = "Claws Mail";

const std::string kGood = "From: friend@example.org\r\nTo: alice@example.test\r\nSubject: Lunch on Friday\r\n"
                          "Message-ID: <lunch@example.org>\r\nDate: Sat, 12 Dec 2026 10:00:00 +0000\r\n\r\n"
                          "See you at noon.\r\n";
const std::string kSpam = "From: offers@spam.example\r\nTo: alice@example.test\r\nSubject: Cheap watches\r\n"
                          "Message-ID: <watch@spam.example>\r\nDate: Sat, 12 Dec 2026 09:00:00 +0000\r\n\r\n"
                          "Buy now.\r\n";

// The shipped section of the mail program, with CollectCommand dropped when the menus are to be
// used.
std::string shippedSection(bool withCommand)
{
    const std::string all = Slurp(std::string(SORRELIND_SOURCE_DIR) + "/data/MAILER.DAT");
    const std::size_t start = all.find(std::string("[") + kMailer + "]");
    std::string section = all.substr(start, all.find("\n[", start) - start);
    if (!withCommand)
        section.erase(section.find("CollectCommand="));
    return section + "\n";
}

// A Claws Mail profile in `home` with one POP3 account on the server and an MH mailbox.
void writeClawsProfile(const TempDir& home, unsigned short port)
{
    const std::string config = home.file(".claws-mail");
    const std::string mail = home.file("Mail");
    std::filesystem::create_directories(config);
    for (const char* folder : {"inbox", "outbox", "draft", "queue", "trash"})
        std::filesystem::create_directories(mail + "/" + folder);
    Spit(config + "/accountrc", "[Account: 1]\naccount_name=alice@127.0.0.1\nis_default=1\nname=Alice\n"
                                "address=alice@example.test\nprotocol=0\nreceive_server=127.0.0.1\n"
                                "smtp_server=127.0.0.1\nuser_id=alice\npassword=secret\nremove_mail=1\nmessage_leave_time=0\n"
                                "message_leave_hour=0\n"
                                "receive_at_get_all=1\ninbox=#mh/Mailbox/inbox\nlocal_inbox=#mh/Mailbox/inbox\n"
                                "set_popport=1\npop_port=" + std::to_string(port) + "\nssl_pop=0\n");
    Spit(config + "/folderlist.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<folderlist>\n<folder type=\"mh\" name=\"Mailbox\" path=\"" + mail +
             "\" collapsed=\"0\">\n<folderitem type=\"inbox\" name=\"inbox\" path=\"inbox\" />\n"
             "<folderitem type=\"outbox\" name=\"outbox\" path=\"outbox\" />\n<folderitem type=\"draft\" name=\"draft\" path=\"draft\" />\n"
             "<folderitem type=\"queue\" name=\"queue\" path=\"queue\" />\n<folderitem type=\"trash\" name=\"trash\" path=\"trash\" />\n"
             "</folder>\n</folderlist>\n");
}

// The messages Claws Mail has stored in its inbox (MH: one numbered file each).
std::vector<std::string> inbox(const TempDir& home)
{
    std::vector<std::string> messages;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home.file("Mail/inbox"), ec))
        if (entry.is_regular_file() && entry.path().filename().string().find_first_not_of("0123456789") == std::string::npos)
            messages.push_back(Slurp(entry.path().string()));
    return messages;
}

bool clawsWindowShown(platform::Desktop& desktop)
{
    for (platform::WindowHandle w : desktop.TopLevelWindows())
        if (desktop.WindowClass(w) == "Claws-mail")
            return true;
    return false;
}

} // namespace

TEST(CollectEndToEnd, ClearingRunThenClawsMailCollectsTheGoodMail)
{
    if (auto reason = DovecotServer::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    if (auto reason = XSession::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const std::string claws = testsupport::FindProgram({"claws-mail"});
    if (claws.empty())
        GTEST_SKIP() << "claws-mail is not installed (scripts/deps installs it)";
    XSession::Get();
    const std::unique_ptr<platform::Desktop> desktop = platform::MakeSessionDesktop();

    for (const bool withCommand : {true, false}) {
        SCOPED_TRACE(withCommand ? "through its command line" : "through its menus");
        DovecotServer server({{"alice", "secret", {kSpam, kGood}}});
        TempDir home;
        writeClawsProfile(home, server.Pop3Port());
        std::filesystem::copy_file(std::string(SORRELIND_BINARY_DIR) + "/spambase.dat", home.file("spambase.dat"));
        Spit(home.file(base::kMailerDatabaseName), shippedSection(withCommand));
        Spit(home.file(base::kAlwaysRejectFileName), "offers@spam.example\r\n");
        Spit(home.file("sorrlind.ini"), std::string("[Default]\r\n") + settings::kPOP3ServerAddress + "=127.0.0.1:" +
                                             std::to_string(server.Pop3Port()) + "\r\n" + settings::kLogin + "=alice\r\n" +
                                             settings::kPassword + "=secret\r\n" + settings::kCAFile + "=" + server.CAFile() + "\r\n" + settings::kConnection + "=" +
                                             settings::kNoDialUpConnection + "\r\n" + settings::kAlwaysReviewTrash +
                                             "=0\r\n" + settings::kCollectMailAfterwards + "=1\r\n" +
                                             settings::kMailerChoice + "=" + kMailer + "\r\n[" + kMailer + "]\r\n" +
                                             settings::kEXEPath + "=" + claws + "\r\n");

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SORRELIND_HOME", QString::fromStdString(home.path()));
        env.insert("SORRELIND_CONFIG_DIR", QString::fromStdString(home.path()));
        env.insert("HOME", QString::fromStdString(home.path())); // Claws Mail's profile
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SORRELIND_BINARY_DIR "/sorrelind"), {"/r"});
        ASSERT_TRUE(program.waitForFinished(90000)) << Slurp(home.file("DebugLog.txt"));
        EXPECT_EQ(program.exitCode(), 0);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (inbox(home).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<std::string> collected = inbox(home);
        ASSERT_EQ(collected.size(), 1u) << Slurp(home.file("DebugLog.txt"));
        EXPECT_NE(collected[0].find("Subject: Lunch on Friday"), std::string::npos);
        EXPECT_NE(Slurp(home.file(base::kTrashFileName)).find("Subject: Cheap watches"), std::string::npos);
        // The account removes what it collected, so the server keeps nothing.
        const auto emptied = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!server.MessageFiles("alice").empty() && std::chrono::steady_clock::now() < emptied)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(server.MessageFiles("alice").empty());

        const std::string log = Slurp(home.file("DebugLog.txt"));
        EXPECT_NE(log.find(withCommand ? ": Sending claws-mail --receive-all\r\n"
                                       : ": Sending Message, Receive, Get from all accounts\r\n"),
                  std::string::npos) << log;
        EXPECT_EQ(log.find("Failed: "), std::string::npos) << log;

        // Claws Mail ends at its own request; the next round must not find this instance.
        QProcess exit;
        exit.setProcessEnvironment(env);
        exit.start(QString::fromStdString(claws), {"--exit"});
        exit.waitForFinished(20000);
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (clawsWindowShown(*desktop) && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_FALSE(clawsWindowShown(*desktop));
    }
}
