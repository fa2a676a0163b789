#include "app/Scheduler.h"

#include "app/AppMain.h"
#include "app/FileNames.h"
#include "app/ProgramState.h"
#include "app/TaskIcon.h"
#include "app/deblog.h"
#include "app/placefrm.h"
#include "app/readastr.h"
#include "app/schedule.h"
#include "app/splash.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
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
    ProgramState& state = State();
    if (state.runInProgress || run_.AttemptLoopActive())
        return;
    state.runInProgress = true;
    main_.TaskIcon1->setActive(false);
    KeepFileTail(DebugLogPath(), kDebugLogKeepBytes);
    MarkRunStarted(Now());
    WriteLog("fRSh");
    run_.show();
    run_.move(app::kOffScreen, app::kOffScreen);
    if (settings::Settings().minimizeRunWindow) {
        run_.showMinimized();
        QApplication::setApplicationDisplayName(QString::fromLatin1(kClearingTitle));
    } else {
        run_.showNormal();
    }
    PlaceNearLowerRight(&run_);
}

void TScheduler::Tick(bool)
{
    const Switches& sw = State().switches;
    try {
        if (sw.properties) {
            main_.Timer1->stop();
            State().scheduleArmed = false;
            WriteLog("99");
            main_.hide();
            OpenProperties();
            WriteLog("100");
        }
        main_.Timer1->setInterval(TfrmSplash::kTickMilliseconds);
        if (sw.run) {
            main_.Timer1->stop();
            main_.hide();
            StartClearingRun();
        }
        main_.hide();
        if (!State().scheduleArmed)
            return;
        if (!main_.TaskIcon1->Active()) {
            if (sw.tray)
                main_.TaskIcon1->setActive(true);
            QCoreApplication::processEvents();
            if (sw.trayFlag)
                WriteFileString(platform::ProgramDirectory() + kTrayIconFlagName, " ");
        }
        const settings::SettingsRecord& s = settings::Settings();
        if (s.schedule == settings::Schedule::Daily && IsDailyDue(Now(), s.dailyTime, s.weekends)) {
            WriteLog("Scheduled start");
            StartClearingRun();
        }
        if (s.schedule == settings::Schedule::Every && IsEveryDue(Now(), s.frequency)) {
            WriteLog("Scheduled start (Every)");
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
    WriteLog("Icon Left Click");
    StartClearingRun();
}

void TScheduler::IconRightClick()
{
    WriteLog("Icon Right Click");
    if (State().runInProgress)
        return;
    main_.Timer1->stop();
    main_.TaskIcon1->setActive(false);
    OpenProperties();
    State().scheduleArmed = false;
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
