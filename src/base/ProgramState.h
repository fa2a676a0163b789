#pragma once
// The process-wide state of the application frame: the switches of the command line, the
// product title and the flags that keep runs, the scheduler and the wizard apart.

#include <string>

namespace base {

// The caption of the wizard pages, the run window and the trash review window.
inline constexpr const char* kProductTitle = "Sorrelind V1.01";
// The task bar text of the application.
inline constexpr const char* kApplicationTitle = "Sorrelind";

// Exit status of the program; the manual page lists them. The clearing run of run mode ("/r")
// ends with the status of its outcome.
inline constexpr int kExitSuccess = 0;            // also a run with nothing to do
inline constexpr int kExitError = 1;              // an unexpected error ended the program, or a cancel
inline constexpr int kExitUsage = 2;              // the command line was not understood
inline constexpr int kExitAttemptsUsedUp = 3;     // the run failed after all its attempts
inline constexpr int kExitLoginRefused = 4;       // the server refused the login
inline constexpr int kExitTrashNotWritable = 5;   // the trash file could not be written
inline constexpr int kExitSettingsIncomplete = 6; // settings incomplete, or no password at hand
inline constexpr int kExitRunInProgress = 7;      // another clearing run of this directory was going
inline constexpr int kExitInterrupted = 8;        // a signal (SIGTERM, SIGINT, SIGHUP) ended run mode

// Which switches the command line holds.
struct Switches {
    bool tray = false;        // "/t": stay resident with the tray icon
    bool properties = false;  // "/p": the first tick opens the properties wizard
    bool run = false;         // "/r": the first tick starts a clearing run, then the program ends
    bool silent = false;      // "/s": no splash window (also set for a file on the command line)
    bool trayFlag = false;    // "/f": write TrayIcon.FLG when a tick finds the icon down
    bool noSpecial = false;   // "/i": hide the "Special" group of the wizard's first page
    bool dumpWindows = false; // "/m": append a dump of all windows and menus to the log, then end
    bool testAll = false;     // "/a": classifier test run over test.dat
    bool testSingle = false;  // "/l": single-file check of spamx.dat
};

struct ProgramState {
    // All command-line arguments joined with nothing between them, case unchanged.
    std::string commandLineText;
    Switches switches;
    std::string productTitle;
    // True while the scheduler may start runs; false while the properties wizard is open.
    bool scheduleArmed = true;
    // True from the start of a clearing run until FinishActivity.
    bool runInProgress = false;
    // True once the open wizard has loaded the settings.
    bool wizardLoaded = false;
};

// The one instance.
ProgramState& State();

} // namespace base
