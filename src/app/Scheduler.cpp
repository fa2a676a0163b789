#include "app/Scheduler.h"

#include "app/AppMain.h"
#include "app/DueRules.h"
#include "app/splash.h"
#include "app/TaskIcon.h"
#include "app/verslab.h"
#include "base/deblog.h"
#include "base/error.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "base/readastr.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/notify.h"
#include "platform/QtPlatform.h"
#include "run/RunStarter.h"
#include "settings/inistuff.h"
#include "settings/keys.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QTimer>

namespace app {

namespace {
TScheduler* gScheduler = nullptr;
const char* const kWizardNeedsDisplay =
    "The properties wizard needs a display: start \"sorrelind /p\" on the desktop.";
} // namespace

TScheduler* Scheduler() { return gScheduler; }

TScheduler::TScheduler(TfrmSplash& mainWindow, run::RunStarter& run) : main_(mainWindow), run_(run)
{
    gScheduler = this;
    connect(&main_, &TfrmSplash::SchedulerTick, this, &TScheduler::Tick);
    connect(main_.TaskIcon1, &TTaskIcon::OnClick, this, &TScheduler::IconLeftClick);
    connect(main_.TaskIcon1, &TTaskIcon::OnRightClick, this, [this](int, int) { IconRightClick(); });
}

void TScheduler::StartClearingRun()
{
    base::ProgramState& state = base::State();
    if (state.runInProgress || run_.Busy())
        return;
    state.runInProgress = true;
    main_.TaskIcon1->setActive(false);
    // The log trim and the start time are bookkeeping: when they fail (a full disk, a settings
    // file that refuses the write) the failure is reported and the run goes on.
    base::GuardHandler("TScheduler", [this] {
        base::KeepFileTail(base::DebugLogPath(), base::kDebugLogKeepBytes);
        MarkRunStarted(Now());
    });
    base::WriteLog("fRSh");
    if (!base::GuardHandler("TScheduler", [this] { run_.Begin(settings::Settings().minimizeRunWindow); }))
        state.runInProgress = false;
}

void TScheduler::Tick(bool)
{
    const base::Switches& sw = base::State().switches;
    try {
        if (sw.properties) {
            main_.Timer1->stop();
            base::State().scheduleArmed = false;
            base::WriteLog("99");
            main_.hide();
            OpenProperties();
            base::WriteLog("100");
        }
        main_.Timer1->setInterval(TfrmSplash::kTickMilliseconds);
        if (sw.run) {
            main_.Timer1->stop();
            main_.hide();
            StartClearingRun();
        }
        main_.hide();
        if (!base::State().scheduleArmed)
            return;
        if (!main_.TaskIcon1->Active()) {
            if (sw.tray) {
                main_.TaskIcon1->setActive(true);
                if (!main_.TaskIcon1->Active())
                    TellNoNotificationArea();
            }
            QCoreApplication::processEvents();
            if (sw.trayFlag)
                base::WriteFileString(platform::ProgramDirectory() + base::kTrayIconFlagName, " ");
        }
        const settings::SettingsRecord& s = settings::Settings();
        if (s.schedule == settings::Schedule::Daily && IsDailyDue(Now(), s.dailyTime, s.weekends)) {
            base::WriteLog("Scheduled start");
            StartClearingRun();
        }
        if (s.schedule == settings::Schedule::Every && IsEveryDue(Now(), s.frequency)) {
            base::WriteLog("Scheduled start (Every)");
            StartClearingRun();
        }
    } catch (const std::exception& e) {
        // A schedule value that does not convert, a settings file that refuses the date of a
        // daily run: reported like any failure in an event; the next tick tries again.
        ReportUnhandledError(main_.Timer1, e.what());
    }
}

void TScheduler::TellNoNotificationArea()
{
    // Once per process: the next ticks try the icon again, and a desktop that gains a
    // notification area later gets the icon without a word.
    if (toldNoNotificationArea_)
        return;
    toldNoNotificationArea_ = true;
    base::WriteLog("No notification area: the tray icon cannot be shown");
    if (platform::UserCanAnswer())
        platform::NotifyDesktop(kNoNotificationAreaText, base::kApplicationTitle);
}

void TScheduler::IconLeftClick()
{
    base::WriteLog("Icon Left Click");
    StartClearingRun();
}

void TScheduler::IconRightClick()
{
    base::WriteLog("Icon Right Click");
    if (base::State().runInProgress)
        return;
    main_.Timer1->stop();
    main_.TaskIcon1->setActive(false);
    base::GuardHandler("TScheduler", [this] { OpenProperties(); });
    base::State().scheduleArmed = false;
}

void TScheduler::OpenProperties()
{
    if (!platform::UserCanAnswer()) {
        // Without a display nobody can fill in the wizard, and an unseen one would never end.
        platform::ShowBox(platform::BoxKind::Error, kWizardNeedsDisplay);
        base::WriteLog(std::string("Stopped because: ") + kWizardNeedsDisplay);
        if (base::State().switches.tray) {
            QTimer::singleShot(0, this, [] { FinishActivity(); });
        } else {
            base::RemoveRunningFlag();
            QCoreApplication::exit(base::kExitError);
        }
        return;
    }
    wizard::OpenWizard(main_.VersionLabel1->GetInfo());
}

} // namespace app
