#pragma once
// The program's entry point behind main(): reads the command line, sets up Qt, runs the
// start-up steps, creates the main window and runs the message loop.

#include "run/ClearingRun.h"

#include <QApplication>
#include <string>

namespace app {

// The application error handler's report for an error that escaped an event handler: an error
// report whose place is the class name (without namespace) of the object whose event failed
// ("Application" when there is none) and whose message is "UH " + the error's message.
void ReportUnhandledError(const QObject* receiver, const std::string& message);

// The exit status of run mode for the way its clearing run ended.
int RunExitStatus(run::RunOutcome outcome);

// Connects the run window to the steps of the application frame it calls at the end of a run.
void InstallRunHooks();

// The application object. Every event goes through notify(), so an error that no handler caught
// is reported there and the message loop goes on; the interrupted action is abandoned.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

int RunApplication(int argc, char** argv);

} // namespace app
