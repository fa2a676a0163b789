#include "app/AppMain.h"

#include "app/NewSplash.h"
#include "app/command.h"
#include "app/error.h"
#include "app/splash.h"
#include "platform/QtPlatform.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

namespace app {

void ReportUnhandledError(const QObject* receiver, const std::string& message)
{
    std::string place = "Application";
    if (receiver) {
        const std::string_view name = receiver->metaObject()->className();
        const std::size_t colon = name.rfind("::");
        place = std::string(colon == std::string_view::npos ? name : name.substr(colon + 2));
    }
    ReportError(place, "UH " + message);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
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

} // namespace

int RunApplication(int argc, char** argv)
{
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
        return 2;
    case CommandAction::ProcessFile:
        commandLine.fileName = absoluteFromStartDirectory(commandLine.fileName);
        break;
    case CommandAction::Start:
        break;
    }

    platform::PrepareQtPlatform();
    TApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallQtServices();

    int status = 0;
    std::unique_ptr<TfrmNewSplash> splash = RunStartupSteps(commandLine);
    if (splash) {
        TfrmSplash mainWindow(splash.get(), commandLine);
        if (mainWindow.EndRequested()) {
            status = mainWindow.ExitCode();
        } else {
            // The run window, the wizard pages and the trash review window are created here,
            // after the main window, as their subsystems provide them.
            mainWindow.show();
            status = application.exec();
        }
    }
    // The program no longer runs, however it ended: outside tools must not see the flag.
    RemoveRunningFlag();
    return status;
}

} // namespace app
