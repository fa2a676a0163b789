#pragma once
// The scheduler: what each tick of the main window's timer starts, the one way into a clearing
// run (StartClearingRun), and the tray icon's clicks.

#include <QObject>
#include <QDateTime>
#include <functional>

namespace run {
class RunStarter;
}

namespace app {

class TfrmSplash;

// What tray mode says once when the desktop has no notification area to put the icon in.
inline constexpr const char* kNoNotificationAreaText =
    "No notification area was found on this desktop, so the Sorrelind tray icon cannot be shown. "
    "Scheduled clearing runs go on. To change the properties, start \"sorrelind /p\" or choose "
    "\"Properties Wizard\" of the Sorrelind entry in the application menu.";

class TScheduler : public QObject {
    Q_OBJECT
public:
    TScheduler(TfrmSplash& mainWindow, run::RunStarter& run);

    // The clock the due rules read; tests set their own.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Starts a clearing run unless one is in progress (or the attempt loop of the last one is
    // still in its waits): trims the debug log, records the start and shows the run window.
    void StartClearingRun();

    // The tick after the test modes: the wizard under "/p", a run under "/r", the tray icon in
    // tray mode, and the "Daily at" and "Every" rules.
    void Tick(bool first);

    void IconLeftClick();
    void IconRightClick();

private:
    void OpenProperties();
    // Tray mode on a desktop without a notification area: says so once (a log line, and a
    // notification where someone can see it).
    void TellNoNotificationArea();
    bool toldNoNotificationArea_ = false;
    TfrmSplash& main_;
    run::RunStarter& run_;
};

// The scheduler of the running program; null before it exists.
TScheduler* Scheduler();

} // namespace app
