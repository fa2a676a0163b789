#include "app/AppMain.h"

#include "app/command.h"
#include "app/NewSplash.h"
#include "app/Scheduler.h"
#include "app/splash.h"
#include "base/deblog.h"
#include "base/error.h"
#include "mailer/RunMailer.h"
#include "net/agRasCmp.h"
#include "platform/Desktop.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/QtPlatform.h"
#include "run/ClearingRun.h"
#include "run/perform.h"
#include "run/preview.h"
#include "run/running.h"

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace app {

void ReportUnhandledError(const QObject* receiver, const std::string& message)
{
    std::string place = "Application";
    if (receiver) {
        const std::string_view name = receiver->metaObject()->className();
        const std::size_t colon = name.rfind("::");
        place = std::string(colon == std::string_view::npos ? name : name.substr(colon + 2));
    }
    base::ReportError(place, "UH " + message);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (const std::string at = platform::RaisedAt(e); !at.empty())
            base::WriteLog("Raised at " + at);
        ReportUnhandledError(receiver, e.what());
    } catch (...) {
        ReportUnhandledError(receiver, "unknown error");
    }
    return false;
}

namespace {

// A relative file name on the command line means the directory the user started the program
// in; start-up changes the working directory to the program directory, so resolve it first.
std::string absoluteFromStartDirectory(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return name;
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    return ec ? name : (cwd / name).string();
}

// SIGTERM (a desktop logout, systemd, kill), SIGINT and SIGHUP end the program like a normal end,
// so Running.flg does not outlive it; a clearing run in progress is cancelled first, the way
// Cancel does. The handler only writes a byte to a pipe; the loop reads it and calls
// gOnTerminate.
int gSignalPipe[2] = {-1, -1};
std::function<void()> gOnTerminate = [] { QCoreApplication::exit(0); };
bool gInterrupted = false;

void onTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &byte, 1);
}

void endLoopOnTerminateSignals(QObject* owner)
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier] {
        notifier->setEnabled(false);
        char byte;
        while (::read(gSignalPipe[0], &byte, 1) > 0) {
        }
        gInterrupted = true;
        base::WriteLog("Ending on a signal");
        base::GuardHandler("Application", [] { gOnTerminate(); });
    });
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int RunExitStatus(run::RunOutcome outcome)
{
    switch (outcome) {
    case run::RunOutcome::NotRun:
    case run::RunOutcome::Completed:
        return base::kExitSuccess;
    case run::RunOutcome::AttemptsUsedUp:
        return base::kExitAttemptsUsedUp;
    case run::RunOutcome::LoginRefused:
        return base::kExitLoginRefused;
    case run::RunOutcome::TrashNotWritable:
        return base::kExitTrashNotWritable;
    case run::RunOutcome::SettingsIncomplete:
        return base::kExitSettingsIncomplete;
    case run::RunOutcome::RunInProgress:
        return base::kExitRunInProgress;
    case run::RunOutcome::Interrupted:
        return base::kExitInterrupted;
    case run::RunOutcome::Cancelled:
    case run::RunOutcome::Failed:
        return base::kExitError;
    }
    return base::kExitError;
}

void InstallRunHooks()
{
    run::RunHooks& hooks = run::Hooks();
    hooks.finishActivity = [] { FinishActivity(); };
    hooks.endProgram = [] { QCoreApplication::exit(0); };
    // Without a display nobody can see or close the review window: in run mode from cron or a
    // systemd timer the run would wait for it for ever. The records stay in the trash file.
    hooks.reviewTrash = [] {
        if (!platform::UserCanAnswer())
            base::WriteLog("Trash review: no display, the review window is not opened");
        else
            run::ReviewTrash();
    };
    // The collection shows its steps on the run's status line, which logs them too. A failure
    // inside it ends only the collection: the run it follows has finished.
    hooks.collectMail = [](const run::StatusLine& showStatus) {
        // Without a display there is no e-mail program to drive, and a run from a timer would
        // report that every time it clears.
        if (!platform::UserCanAnswer()) {
            base::WriteLog("Collect mail: no display, the e-mail program is not started");
            return;
        }
        try {
            mailer::CollectMail(showStatus);
        } catch (const std::exception& e) {
            base::ReportError("CollectMail", e.what());
        }
    };
}

int RunApplication(int argc, char** argv)
{
    // Start-up changes the working directory to the program directory; a relative override
    // would then name another place than the one the user meant.
    platform::MakeDirectoryOverridesAbsolute();
    CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.action) {
    case CommandAction::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case CommandAction::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case CommandAction::Invalid:
        std::fprintf(stderr, "sorrelind: %s\nTry 'sorrelind --help' for more information.\n",
                     commandLine.error.c_str());
        return base::kExitUsage;
    case CommandAction::Preview: {
        // Headers only, printed to stdout: no window, no start-up steps, no flag file.
        QCoreApplication application(argc, argv);
        return run::RunPreview(stdout, stderr);
    }
    case CommandAction::ProcessFile:
        commandLine.fileName = absoluteFromStartDirectory(commandLine.fileName);
        break;
    case CommandAction::Start:
        break;
    }

    platform::PrepareQtPlatform();
    TApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(base::kApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallQtServices();
    // Other programs' windows and menus, for the mail collection and the "/m" dump.
    platform::setDesktop(platform::MakeSessionDesktop());
    endLoopOnTerminateSignals(&application);

    int status = 0;
    std::unique_ptr<TfrmNewSplash> splash = RunStartupSteps(commandLine);
    if (splash) {
        TfrmSplash mainWindow(splash.get(), commandLine);
        if (mainWindow.EndRequested()) {
            status = mainWindow.ExitCode();
        } else {
            // The windows that live as long as the program: the run window with its dial-up
            // component, the trash review window, and the scheduler that starts runs. The wizard
            // pages join them here as their subsystem provides them.
            net::TagRas dialUp;
            run::ClearingRun clearingRun;
            clearingRun.SetRas(&dialUp);
            run::TfrmRun runWindow(clearingRun);
            run::TfrmPerform reviewWindow;
            TScheduler scheduler(mainWindow, runWindow);
            InstallRunHooks();
            // A signal during a run cancels it first: the message in flight either completes
            // its trash record or stays on the server. The program ends when the run has.
            gOnTerminate = [&clearingRun] {
                if (clearingRun.AttemptLoopActive())
                    clearingRun.Abandon(run::RunOutcome::Interrupted);
                QCoreApplication::exit(0);
            };
            mainWindow.show();
            status = application.exec();
            gOnTerminate = [] { QCoreApplication::exit(0); };
            if (status == 0 && base::State().switches.run)
                status = gInterrupted ? base::kExitInterrupted : RunExitStatus(clearingRun.Outcome());
        }
    }
    // The program no longer runs, however it ended: outside tools must not see the flag.
    base::RemoveRunningFlag();
    return status;
}

} // namespace app
