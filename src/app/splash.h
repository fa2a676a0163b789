#pragma once
// TfrmSplash, the program's main window. It is never seen: it sits far above the screen and
// hides at the first tick of its timer. It owns the tray icon and the scheduler timer Timer1,
// which ticks 35 ms after the window is first shown and every 30 seconds after that.

#include "app/command.h"

#include <QWidget>
#include <string>

class QTimer;

namespace app {

class TfrmNewSplash;
class TTaskIcon;
class TVersionLabel;

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstTickMilliseconds = 35;
    static constexpr int kTickMilliseconds = 30000;

    // Runs the creation steps: logs the version label, loads the own address list, closes the
    // splash and, when the command line names a file, processes it; the program is then to end
    // (EndRequested). The splash may be null.
    TfrmSplash(TfrmNewSplash* splash, const CommandLine& commandLine);
    ~TfrmSplash() override;

    // The one main window while it exists; null otherwise.
    static TfrmSplash* Instance();

    // True when creation processed a file and the program is to end with ExitCode.
    bool EndRequested() const { return endRequested_; }
    int ExitCode() const { return exitCode_; }

    TVersionLabel* VersionLabel1;
    TTaskIcon* TaskIcon1;
    QTimer* Timer1;

signals:
    // Every tick, after the first tick's test modes: the scheduler decides here what to start.
    // `first` is true for the first tick only.
    void SchedulerTick(bool first);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Timer1Timer();

private:
    // The work of a tick: the test modes at the first, then the scheduler.
    void Tick();
    bool shownOnce_ = false;
    bool ticked_ = false;
    bool endRequested_ = false;
    int exitCode_ = 0;
};

// Processes the file named on the command line (a command line without switches): an update
// file or a mailer data file by its extension (case ignored), anything else silently. No name
// or a missing file is a fatal error report, which ends the process. Returns the exit status.
int ProcessCommandLineFile(const std::string& fileName);

// Ends the current activity (a clearing run, the wizard's Finish or Cancel). In tray mode it
// reloads the settings, re-arms the schedule, puts the tray icon up and restarts the timer;
// otherwise it logs "Normal Exit", deletes Running.flg and ends the program.
void FinishActivity();

} // namespace app
