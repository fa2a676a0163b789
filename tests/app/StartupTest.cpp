#include "sorrelind_version.h"
#include "app/AppMain.h"
#include "app/splash.h"
#include "app/verslab.h"
#include "app/NewSplash.h"
#include "platform/Desktop.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include "TestSupport.h"

#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace app;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::string log; // DebugLog.txt of the run's program directory
    bool runningFlagLeft = false;
};

// Runs the program as a user would, headless, in its own program and settings directory.
RunResult runProgram(const TempDir& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORRELIND_HOME", QString::fromStdString(home.path()));
    env.insert("SORRELIND_CONFIG_DIR", QString::fromStdString(home.path()));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORRELIND_BINARY_DIR "/sorrelind"), args);
    RunResult r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    r.log = Slurp(home.file("DebugLog.txt"));
    r.runningFlagLeft = std::filesystem::exists(home.file(base::kRunningFlagName));
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(Startup, FileOnTheCommandLine)
{
    TempDir home;
    Spit(home.file("notes.txt"), "just text\r\n");
    Spit(home.file("bad.SORRELINDUPDATE"), "not a database");
    struct Case {
        const char* name;
        QStringList args;
        int status;
        std::vector<std::string> logHas;
        std::string errHas;
    } cases[] = {
        {"no arguments", {}, 1, {"Started with \r\n", "Error in CommandLine.2499 with No file specified"}, "No file specified"},
        {"missing file", {QString::fromStdString(home.file("gone.sor"))}, 1,
         {"The file \"" + home.file("gone.sor") + "\" was not found."}, "was not found"},
        {"other extension ends silently", {QString::fromStdString(home.file("notes.txt"))}, 0, {"Version:  " SORRELIND_VERSION_TEXT}, ""},
        {"blanks name no file", {"  "}, 1, {"Error in CommandLine.2499 with No file specified"}, "No file specified"},
        {"update extension in capitals", {QString::fromStdString(home.file("bad.SORRELINDUPDATE"))}, 0, {},
         home.file("bad.SORRELINDUPDATE") + " is not a valid Sorrelind update file: it does not carry the "
                                            "publisher's signature, so it was not installed. Please quote 51301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home.file("DebugLog.txt"));
        const RunResult r = runProgram(home, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const auto& line : c.logHas)
            EXPECT_TRUE(contains(r.log, line)) << r.log;
        EXPECT_TRUE(contains(r.err, c.errHas)) << r.err;
        EXPECT_FALSE(contains(r.log, "\r\n96\r\n")) << "the scheduler must never start";
        EXPECT_FALSE(r.runningFlagLeft);
    }
}

TEST(Startup, RelativeFileNameMeansTheStartDirectory)
{
    TempDir home, elsewhere;
    Spit(elsewhere.file("m.MLD"), "[Mail Program]\r\nEXEName=mailprog\r\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORRELIND_HOME", QString::fromStdString(home.path()));
    env.insert("SORRELIND_CONFIG_DIR", QString::fromStdString(home.path()));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(elsewhere.path()));
    p.start(QStringLiteral(SORRELIND_BINARY_DIR "/sorrelind"), {QStringLiteral("m.MLD")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(Slurp(home.file(base::kMailerDatabaseName)), "[Mail Program]\r\nEXEName=mailprog\r\n");
}

TEST(Startup, RelativeDirectoryVariablesAndASettingsFileOthersCanRead)
{
    // Start-up moves to the program directory: relative variables must name the directories
    // they named where the program was started.
    TempDir start;
    std::filesystem::create_directory(start.file("home"));
    std::filesystem::create_directory(start.file("config"));
    Spit(start.file("m.MLD"), "[Mail Program]\r\nEXEName=mailprog\r\n");
    const std::string ini = start.file("config/sorrlind.ini");
    Spit(ini, "[Default]\r\nLogin=alice\r\n");
    const char* warning = "can be read by other users; it holds the mailbox password";
    for (const unsigned mode : {0644u, 0600u}) {
        SCOPED_TRACE(mode);
        ::chmod(ini.c_str(), mode);
        std::filesystem::remove(start.file("home/DebugLog.txt"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SORRELIND_HOME", "home");
        env.insert("SORRELIND_CONFIG_DIR", "./config/");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(start.path()));
        p.start(QStringLiteral(SORRELIND_BINARY_DIR "/sorrelind"), {QStringLiteral("m.MLD")});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(Slurp(start.file("home/" + std::string(base::kMailerDatabaseName))),
                  "[Mail Program]\r\nEXEName=mailprog\r\n");
        const std::string err = p.readAllStandardError().toStdString();
        const std::string log = Slurp(start.file("home/DebugLog.txt"));
        const bool exposed = mode == 0644u;
        EXPECT_EQ(contains(err, warning), exposed) << err;
        EXPECT_EQ(contains(log, "Warning: the settings file " + ini + " (mode 0644) " + warning), exposed) << log;
    }
}

TEST(Startup, HelpVersionAndUnknownOptionsNeedNoDisplayAndTouchNothing)
{
    TempDir home;
    RunResult r = runProgram(home, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "--test-all")) << r.out;
    r = runProgram(home, {"--version"});
    EXPECT_EQ(r.out, "sorrelind " SORRELIND_VERSION_TEXT "\n");
    r = runProgram(home, {"--frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "unrecognised option '--frobnicate'")) << r.err;
    EXPECT_EQ(r.log, "");
}

TEST(Startup, VersionLabelShowsTheBuildsVersionInformation)
{
    TVersionLabel label;
    struct Case {
        VersionResource resource;
        std::string text;
    } cases[] = {
        {VersionResource::vrFileVersion, "File Version: " SORRELIND_VERSION_TEXT},
        {VersionResource::vrProductName, "Product Name: Sorrelind"},
        {VersionResource::vrComments, "Comments: No Version Info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        label.setVersionResource(c.resource);
        EXPECT_EQ(label.GetInfo(), c.text);
    }
    label.ShowInfoPrefix = false;
    label.setVersionResource(VersionResource::vrProductVersion);
    EXPECT_EQ(label.GetInfo(), SORRELIND_VERSION_TEXT);
    label.LangCharset = "040904B0";
    EXPECT_EQ(label.GetInfo(), "Error retrieving version info");
}

TEST(Startup, UnhandledErrorIsReportedWithTheClassOfTheFailingObject)
{
    ProgramDirScope dir;
    TVersionLabel label;
    QTimer timer;
    ReportUnhandledError(&label, "boom");
    ReportUnhandledError(&timer, "tick failed");
    ReportUnhandledError(nullptr, "lost");
    ASSERT_EQ(Boxes().shown.size(), 3u);
    EXPECT_TRUE(Boxes().shown[0].text.starts_with("Error in TVersionLabel.")) << Boxes().shown[0].text;
    EXPECT_TRUE(Boxes().shown[0].text.ends_with(" with UH boom"));
    EXPECT_TRUE(Boxes().shown[1].text.starts_with("Error in QTimer."));
    EXPECT_TRUE(Boxes().shown[2].text.starts_with("Error in Application."));
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Warning);
}

TEST(Startup, FinishActivityInTrayModeReloadsTheSettings)
{
    ProgramDirScope dir;
    Spit(dir.file(settings::kSettingsFileName), "[Default]\r\nLogin=jo\r\n");
    base::ProgramState saved = base::State();
    base::State().switches.tray = true;
    base::State().runInProgress = true;
    base::State().scheduleArmed = false;
    base::State().wizardLoaded = true;
    settings::Settings().login = "edited but cancelled";
    FinishActivity();
    EXPECT_EQ(settings::Settings().login, "jo");
    EXPECT_TRUE(base::State().scheduleArmed);
    EXPECT_FALSE(base::State().runInProgress);
    EXPECT_FALSE(base::State().wizardLoaded);

    base::State().switches.tray = false;
    Spit(dir.file(base::kRunningFlagName), "\x02");
    FinishActivity();
    EXPECT_FALSE(std::filesystem::exists(dir.file(base::kRunningFlagName)));
    EXPECT_TRUE(contains(Slurp(dir.file("DebugLog.txt")), ": Normal Exit\r\n"));
    base::State() = saved;
}

TEST(Startup, TerminateSignalEndsTheResidentProgramAndItsFlag)
{
    TempDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORRELIND_HOME", QString::fromStdString(home.path()));
    env.insert("SORRELIND_CONFIG_DIR", QString::fromStdString(home.path()));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SORRELIND_BINARY_DIR "/sorrelind"), {QStringLiteral("/t")});
    ASSERT_TRUE(p.waitForStarted());
    // Resident once the main window was shown and its timer enabled.
    for (int i = 0; i < 100 && !contains(Slurp(home.file("DebugLog.txt")), ": 97\r\n"); ++i)
        p.waitForFinished(100);
    ASSERT_TRUE(std::filesystem::exists(home.file(base::kRunningFlagName)));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(home.file(base::kRunningFlagName)));
}

TEST(Startup, DumpSwitchWritesTheWindowsAndMenusOrNothingOnCancel)
{
    ProgramDirScope dir;
    auto memory = std::make_unique<platform::InMemoryDesktop>();
    memory->windows = {{77, "Inbox - Mail", "MailMain", false, true, {{"File", {{"Get Mail", {}, false, 2}}, true, 1}}, {}}};
    auto previous = platform::setDesktop(std::move(memory));
    const CommandLine commandLine = ParseCommandLine({"/m", "/s"});

    Boxes().answers = {platform::Button::Cancel};
    EXPECT_EQ(RunStartupSteps(commandLine), nullptr);
    EXPECT_FALSE(contains(Slurp(dir.file("DebugLog.txt")), "Inbox"));

    EXPECT_EQ(RunStartupSteps(commandLine), nullptr);
    const std::string log = Slurp(dir.file("DebugLog.txt"));
    EXPECT_TRUE(contains(log, ": 77 Inbox - Mail|MailMain\r\nMENU>\r\nFile\r\n    Get Mail\r\n\r\n<MENU\r\n\r\n")) << log;
    EXPECT_TRUE(contains(log, ": EI<end>\r\n"));
    platform::setDesktop(std::move(previous));

    // Without a display the dump says why it holds no windows.
    TempDir home;
    const RunResult r = runProgram(home, {"/m"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.log, "No windows: There is no X11 display (DISPLAY is not set)")) << r.log;
    EXPECT_TRUE(contains(r.log, "EI<end>"));
}
