#include "app/Scheduler.h"

#include "app/AppMain.h"
#include "app/schedule.h"
#include "app/splash.h"
#include "app/TaskIcon.h"
#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "base/readastr.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/placefrm.h"
#include "run/running.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <QApplication>
#include <QTimer>

namespace app {

namespace {
TScheduler* gScheduler = nullptr;
const char* const kClearingTitle = "Clearing - Sorrelind";
} // namespace

TScheduler* Scheduler() { return gScheduler; }

TScheduler::TScheduler(TfrmSplash& mainWindow, run::TfrmRun& runWindow) : main_(mainWindow), run_(runWindow)
{
    gScheduler = this;
    connect(&main_, &TfrmSplash::SchedulerTick, this, &TScheduler::Tick);
    connect(main_.TaskIcon1, &TTaskIcon::OnClick, this, &TScheduler::IconLeftClick);
    connect(main_.TaskIcon1, &TTaskIcon::OnRightClick, this, [this](int, int) { IconRightClick(); });
}

void TScheduler::StartClearingRun()
{
    base::ProgramState& state = base::State();
    if (state.runInProgress || run_.AttemptLoopActive())
        return;
    state.runInProgress = true;
    main_.TaskIcon1->setActive(false);
    base::KeepFileTail(base::DebugLogPath(), base::kDebugLogKeepBytes);
    MarkRunStarted(Now());
    base::WriteLog("fRSh");
    run_.show();
    run_.move(platform::kOffScreen, platform::kOffScreen);
    if (settings::Settings().minimizeRunWindow) {
        run_.showMinimized();
        QApplication::setApplicationDisplayName(QString::fromLatin1(kClearingTitle));
    } else {
        run_.showNormal();
    }
    platform::PlaceNearLowerRight(&run_);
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
            if (sw.tray)
                main_.TaskIcon1->setActive(true);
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
    } catch (const ConversionError& e) {
        // A schedule value that does not convert: reported like any failure in an event; the
        // next tick tries again.
        ReportUnhandledError(main_.Timer1, e.what());
    }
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
    OpenProperties();
    base::State().scheduleArmed = false;
}

void TScheduler::OpenProperties()
{
    // The properties wizard takes this place once it exists; until then the settings file is
    // edited by hand.
    platform::ShowBox(platform::BoxKind::Information,
                      "The properties are kept in " + settings::SettingsFilePath() +
                          ". Edit that file to change the mailbox and the schedule.");
    QTimer::singleShot(0, this, [] { FinishActivity(); });
}

} // namespace app
