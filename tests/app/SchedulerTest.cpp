// The scheduler in the running frame: ticks of the main window's timer start runs by the
// schedule, the tray icon's clicks, and the guard against overlapping runs.

#include "app/AppMain.h"
#include "app/Scheduler.h"
#include "app/splash.h"
#include "app/TaskIcon.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "detect/SpamDatabase.h"
#include "platform/EventWait.h"
#include "run/ClearingRun.h"
#include "run/running.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include "DovecotServer.h"
#include "TestSupport.h"

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

using testsupport::Boxes;
using testsupport::DovecotServer;
using testsupport::Slurp;

namespace {

class SchedulerFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        base::State() = {};
        base::State().switches.tray = true;
        detect::ClearHeldDatabaseSequence();
        std::filesystem::copy_file(std::string(SORRELIND_BINARY_DIR) + "/spambase.dat", dir_.file("spambase.dat"));
        app::CommandLine commandLine;
        commandLine.action = app::CommandAction::Start;
        main_ = std::make_unique<app::TfrmSplash>(nullptr, commandLine);
        runWindow_ = std::make_unique<run::TfrmRun>(run_);
        run_.ErrorShowSeconds = run_.RetryWaitSeconds = 0.01;
        scheduler_ = std::make_unique<app::TScheduler>(*main_, *runWindow_);
        app::InstallRunHooks();
    }
    void TearDown() override
    {
        scheduler_.reset();
        runWindow_.reset();
        main_.reset();
        run::Hooks() = {};
        base::State() = {};
    }
    void setDefault(const char* key, const std::string& value)
    {
        settings::SettingsProfile().WriteString(settings::kDefaultSection, key, value);
    }

    testsupport::ProgramDirScope dir_;
    std::unique_ptr<app::TfrmSplash> main_;
    run::ClearingRun run_;
    std::unique_ptr<run::TfrmRun> runWindow_;
    std::unique_ptr<app::TScheduler> scheduler_;
};

} // namespace

TEST_F(SchedulerFrame, EveryRunFiresFromTheTimerInTrayMode)
{
    if (auto reason = DovecotServer::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const std::string spam = "From: a@example.net\r\nSubject: artificialspam\r\n\r\nbuy\r\n";
    DovecotServer server({{"alice", "secret", {spam}}});
    setDefault(settings::kPOP3ServerAddress, "127.0.0.1:" + std::to_string(server.Pop3Port()));
    setDefault(settings::kLogin, "alice");
    setDefault(settings::kPassword, "secret");
    setDefault(settings::kConnection, settings::kNoDialUpConnection);
    setDefault(settings::kCAFile, server.CAFile());
    setDefault(settings::kWhenToClearOnDemand, "0");
    setDefault(settings::kWhenToClearEvery, "1");
    setDefault(settings::kFrequency, "01:00"); // LastEveryClear missing: due at the first tick

    main_->show(); // loads the settings and starts the timer: first tick after 35 ms
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::WaitUntil(deadline, [&] {
        return server.MessageFiles("alice").empty() && !base::State().runInProgress && !run_.AttemptLoopActive();
    });
    EXPECT_TRUE(server.MessageFiles("alice").empty()) << "the scheduled run trashed the spam";
    EXPECT_FALSE(base::State().runInProgress) << "FinishActivity ended the run";
    EXPECT_TRUE(main_->Timer1->isActive()) << "tray mode re-arms the timer";
    EXPECT_EQ(main_->Timer1->interval(), app::TfrmSplash::kTickMilliseconds);
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    EXPECT_NE(log.find("Scheduled start (Every)"), std::string::npos);
    EXPECT_NE(log.find("fRSh"), std::string::npos);
    // The next tick finds the rule not due: the start was recorded.
    EXPECT_NE(settings::SettingsProfile().ReadString(settings::kDefaultSection, settings::kLastEveryClear, "1/1/1900"),
              "1/1/1900");
}

TEST_F(SchedulerFrame, ClicksDuringARunChangeNothingButTheLog)
{
    base::State().runInProgress = true;
    scheduler_->IconLeftClick();
    scheduler_->IconRightClick();
    EXPECT_FALSE(runWindow_->isVisible());
    EXPECT_TRUE(base::State().scheduleArmed);
    EXPECT_TRUE(Boxes().shown.empty());
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    EXPECT_NE(log.find("Icon Left Click"), std::string::npos);
    EXPECT_NE(log.find("Icon Right Click"), std::string::npos);
    EXPECT_EQ(log.find("fRSh"), std::string::npos);
}

TEST_F(SchedulerFrame, OnDemandTicksStartNothingAndABadTimeIsReportedEachTick)
{
    settings::LoadSettings();
    scheduler_->Tick(true);
    EXPECT_FALSE(base::State().runInProgress);

    setDefault(settings::kWhenToClearOnDemand, "0");
    setDefault(settings::kWhenToClearDaily, "1");
    setDefault(settings::kTime, "half past seven");
    settings::LoadSettings();
    scheduler_->Tick(false);
    scheduler_->Tick(false);
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].text.rfind("Error in QTimer.", 0), 0u) << Boxes().shown[0].text;
    EXPECT_NE(Boxes().shown[0].text.find("UH 'half past seven' is not a valid time"), std::string::npos);
    EXPECT_FALSE(base::State().runInProgress);
}

TEST_F(SchedulerFrame, TrayModeWithoutANotificationAreaSaysSoOnceAndKeepsTrying)
{
    // The offscreen platform has no notification area, and nobody sees its windows: the log
    // tells why there is no icon, once, while every tick tries the icon again. Under "/f" each
    // of those ticks writes TrayIcon.FLG all the same.
    base::State().switches.trayFlag = true;
    settings::LoadSettings();
    scheduler_->Tick(true);
    std::filesystem::remove(dir_.file(base::kTrayIconFlagName));
    scheduler_->Tick(false);
    EXPECT_EQ(Slurp(dir_.file(base::kTrayIconFlagName)), " ");
    scheduler_->Tick(false);
    EXPECT_FALSE(main_->TaskIcon1->Active());
    const std::string log = Slurp(dir_.file("DebugLog.txt"));
    const std::string said = "No notification area: the tray icon cannot be shown";
    ASSERT_NE(log.find(said), std::string::npos);
    EXPECT_EQ(log.find(said), log.rfind(said));
}
