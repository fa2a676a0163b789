// The mail collection on a real desktop: our fixture mail program under a private X server with a
// session bus and the accessibility bus, found by its window rules, started when it does not run,
// and driven through its menus.

#include "mailer/RunMailer.h"
#include "mailer/menuclck.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "platform/Desktop.h"
#include "platform/EventWait.h"
#include "platform/Shell.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include "TestSupport.h"
#include "XSession.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace mailer;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::XSession;

namespace {

constexpr const char* kName = "Fixture Mail";

// One desktop session for the test process, the session desktop of the program on it, and the
// fixture started the way the program starts it, with its process id kept so it can be ended.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = XSession::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        XSession::Get();
        // The fixture is a Qt program of the X session, not of the tests' offscreen platform.
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("FIXTURE_MAIL_MARKER", marker().c_str(), 1);
        if (!sessionDesktop())
            sessionDesktop() = platform::MakeSessionDesktop();
        previous_ = platform::setDesktop(std::move(sessionDesktop()));
        // The first use switches accessibility on, before any fixture starts.
        ASSERT_EQ(platform::desktop().Unavailable(), "");

        settings::Settings() = settings::SettingsRecord{};
        settings::Settings().mailerChoice = kName;
        settings::Settings().login = "alice";
        settings::Settings().pop3ServerAddress = "pop.example.test";
        settings::SettingsProfile().WriteString(kName, settings::kEXEPath, FIXTURE_MAIL);
        platform::SetShellHandler([this](const platform::ShellRequest& r) {
            qint64 pid = 0;
            const bool ok = QProcess::startDetached(QString::fromLocal8Bit(r.file),
                                                    QProcess::splitCommand(QString::fromLocal8Bit(r.parameters)),
                                                    QString::fromLocal8Bit(r.directory), &pid);
            if (ok)
                pids_.push_back(static_cast<pid_t>(pid));
            return ok ? platform::kShellOk : platform::kShellFileNotFound;
        });
    }

    void TearDown() override
    {
        for (pid_t pid : pids_)
            XSession::Stop(pid);
        platform::SetShellHandler({});
        if (previous_)
            sessionDesktop() = platform::setDesktop(std::move(previous_));
    }

    // The session desktop keeps its bus connection for the whole process, as the program does.
    static std::unique_ptr<platform::Desktop>& sessionDesktop()
    {
        static std::unique_ptr<platform::Desktop> d;
        return d;
    }

    std::string marker() const { return dir_.file("marker.txt"); }

    void startFixture()
    {
        pids_.push_back(XSession::Get().Start({FIXTURE_MAIL}));
        writeSection("class.exact=fixturemail\r\n");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FindMailerWindow(kName) == 0 && std::chrono::steady_clock::now() < deadline)
            platform::WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100), nullptr);
        ASSERT_NE(FindMailerWindow(kName), 0u);
    }

    void writeSection(const std::string& keys) { Spit(dir_.file(base::kMailerDatabaseName), std::string("[") + kName + "]\r\n" + keys); }

    // The marker lines the fixture wrote after the start line.
    std::string chosenItems()
    {
        std::string text = Slurp(marker());
        if (text.rfind("started in ", 0) == 0)
            text.erase(0, text.find('\n') + 1);
        return text;
    }

    ProgramDirScope dir_;
    std::vector<pid_t> pids_;
    std::unique_ptr<platform::Desktop> previous_;
};

} // namespace

TEST_F(DesktopTest, FixtureIsStartedInItsFolderWhenNotRunningAndDrivenThroughItsMenus)
{
    writeSection("class.exact=fixturemail\r\nDelay=1\r\nCollectMenu1=&File\r\nCollectMenu2=&Get Messages\r\n");
    std::vector<std::string> statuses;
    CollectMail([&](const std::string& s) { statuses.push_back(s); });
    ASSERT_TRUE(Boxes().shown.empty()) << Boxes().shown[0].text << "\n" << Slurp(base::DebugLogPath());
    EXPECT_EQ(statuses.front(), "Starting Fixture Mail");
    EXPECT_EQ(statuses[3], "Allowing 1 seconds for settling");
    const std::string folder = QFileInfo(FIXTURE_MAIL).absolutePath().toStdString();
    EXPECT_EQ(Slurp(marker()), "started in " + folder + "\nGet Messages\n");

    // Running now: found again, no start and no delay; menu walks of one, two and three steps.
    const struct {
        const char* name;
        std::string steps;
        std::string chosen;
        std::string box;
    } cases[] = {
        {"one step", "CollectMenu1=Send &All\r\n", "Send All\n", ""},
        {"three steps, placeholders replaced", "CollectMenu1=&Message\r\nCollectMenu2=&Receive\r\nCollectMenu3=%Login% at %POP3Server%\r\n",
         "From alice at pop.example.test\n", ""},
        {"a failing step is named", "CollectMenu1=&File\r\nCollectMenu2=Get Coffee\r\n", "", "The menu step Get Coffee failed"},
        {"all steps empty send nothing", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(marker(), "");
        Boxes().shown.clear();
        statuses.clear();
        writeSection("class.exact=fixturemail\r\nDelay=30\r\n" + c.steps);
        CollectMail([&](const std::string& s) { statuses.push_back(s); });
        EXPECT_EQ(statuses.front(), "Fixture Mail active");
        EXPECT_EQ(chosenItems(), c.chosen);
        if (c.box.empty()) {
            EXPECT_TRUE(Boxes().shown.empty());
        } else {
            ASSERT_EQ(Boxes().shown.size(), 1u);
            EXPECT_EQ(Boxes().shown[0].text, c.box);
        }
    }
}

TEST_F(DesktopTest, EachRuleKindFindsTheFixtureAndTheDumpListsItsMenu)
{
    startFixture();
    const platform::WindowHandle window = FindMailerWindow(kName);
    for (const char* rules : {"text.contains=Fixture Mail\r\n", "class.exact=fixturemail\r\n", "class.contains=ixturemai\r\n"}) {
        SCOPED_TRACE(rules);
        writeSection(rules);
        EXPECT_EQ(FindMailerWindow(kName), window);
    }
    writeSection("class.exact=fixturemail\r\nparent.text.exact=Inbox - Fixture Mail\r\n");
    EXPECT_EQ(FindMailerWindow(kName), 0u) << "a top-level window has no parent";

    const std::string dump = DumpWindows();
    const std::string expected = std::to_string(window) +
                                 " Inbox - Fixture Mail|fixturemail\r\n"
                                 "MENU>\r\n"
                                 "File\r\n"
                                 "    Get Messages\r\n"
                                 "    \r\n"
                                 "    Quit\r\n"
                                 "\r\n"
                                 "Message\r\n"
                                 "    Receive\r\n"
                                 "        From All Accounts\r\n"
                                 "        From alice at pop.example.test\r\n"
                                 "\r\n"
                                 "    Compose\r\n"
                                 "\r\n"
                                 "Send All\r\n"
                                 "Help\r\n"
                                 "\r\n"
                                 "<MENU\r\n";
    EXPECT_NE(dump.find(expected), std::string::npos) << dump;
}
