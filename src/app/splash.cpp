#include "app/splash.h"

#include "app/AppMain.h"
#include "app/NewSplash.h"
#include "app/TaskIcon.h"
#include "app/verslab.h"
#include "base/deblog.h"
#include "base/error.h"
#include "base/ParseField.h"
#include "base/PathOfF.h"
#include "detect/AddressLists.h"
#include "detect/SpamDatabase.h"
#include "detect/testmode.h"
#include "mailer/selmailr.h"
#include "settings/inistuff.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <filesystem>

namespace app {

namespace {

TfrmSplash* gInstance = nullptr;

bool isUpdateExtension(const std::string& ext)
{
    return ext == "sorrelindupdate" || ext == "sru14" || ext == "sor" || ext == "sru";
}

} // namespace

int ProcessCommandLineFile(const std::string& fileName)
{
    if (base::TrimText(fileName).empty())
        base::ReportFatal("CommandLine", "No file specified");
    base::Checkpoint = 53100;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        base::ReportFatal("Command line", "The file \"" + fileName + "\" was not found.");
    base::Checkpoint = 53101;
    const std::string ext = base::LowerCase(base::TrimText(base::FileExtension(fileName)));
    try {
        if (isUpdateExtension(ext)) {
            base::Checkpoint = 53102;
            detect::ApplyUpdateFromCommandLine(fileName);
        } else if (mailer::IsMailerDataExtension(ext)) {
            base::Checkpoint = 53103;
            mailer::ImportMailerData(fileName);
        }
    } catch (const std::exception& e) {
        base::Checkpoint = 53104;
        base::ReportError("CommandLine", e.what());
        return 1;
    }
    return 0;
}

TfrmSplash::TfrmSplash(TfrmNewSplash* splash, const CommandLine& commandLine)
    : QWidget(nullptr, TopWindowFlags(Qt::Tool)),
      VersionLabel1(new TVersionLabel(this)), TaskIcon1(new TTaskIcon(this)), Timer1(new QTimer(this))
{
    gInstance = this;
    setWindowTitle(QString::fromLatin1(base::kApplicationTitle));
    setFixedSize(104, 36);
    move(0, -9999);
    VersionLabel1->setVersionResource(VersionResource::vrFileVersion);
    VersionLabel1->InfoPrefix = "Version: ";
    VersionLabel1->refresh();
    VersionLabel1->setGeometry(0, 0, 104, 36);
    TaskIcon1->setIcon(ProductIcon());
    TaskIcon1->setToolTip(QString::fromLatin1(base::kApplicationTitle));
    Timer1->setInterval(kFirstTickMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);

    base::WriteLog(VersionLabel1->GetInfo());
    base::Checkpoint = 2050;
    QCoreApplication::processEvents();
    base::Checkpoint = 2059;
    try {
        detect::LoadOwnAddresses();
    } catch (const std::exception& e) {
        ReportUnhandledError(this, e.what());
    }
    base::Checkpoint = 2400;
    if (splash)
        splash->close();
    base::Checkpoint = 2499;
    QCoreApplication::processEvents();
    if (commandLine.action == CommandAction::ProcessFile) {
        exitCode_ = ProcessCommandLineFile(commandLine.fileName);
        endRequested_ = true;
    }
    base::Checkpoint = 53199;
}

TfrmSplash::~TfrmSplash()
{
    if (gInstance == this)
        gInstance = nullptr;
}

TfrmSplash* TfrmSplash::Instance() { return gInstance; }

void TfrmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    base::Checkpoint = 2000;
    // A settings file that cannot be converted is reported; the timer starts all the same, with
    // the settings as far as they were read.
    base::GuardHandler("TfrmSplash", [] { settings::LoadSettings(); });
    base::Checkpoint = 2001;
    base::WriteLog("96");
    Timer1->start();
    base::Checkpoint = 2002;
    base::WriteLog("97");
}

void TfrmSplash::closeEvent(QCloseEvent* event)
{
    base::Checkpoint = 2010;
    base::WriteLog("9990");
    event->accept();
    QCoreApplication::exit(0);
}

void TfrmSplash::Timer1Timer()
{
    base::GuardHandler("TfrmSplash", [this] { Tick(); });
}

void TfrmSplash::Tick()
{
    base::Checkpoint = 2020;
    const bool first = !ticked_;
    if (first) {
        ticked_ = true;
        Timer1->setInterval(kTickMilliseconds);
        hide();
        const base::Switches& sw = base::State().switches;
        if (sw.testSingle || sw.testAll) {
            Timer1->stop();
            // The classifier's test modes; they end the program.
            detect::RunTestModes(sw.testSingle, sw.testAll);
            return;
        }
    }
    emit SchedulerTick(first);
}

void FinishActivity()
{
    base::ProgramState& state = base::State();
    state.wizardLoaded = false;
    if (state.switches.tray) {
        // The activity ends whatever the settings file says: a file that cannot be read is
        // reported, and the scheduler is armed again with the settings held.
        base::GuardHandler("FinishActivity", [] { settings::LoadSettings(); });
        state.scheduleArmed = true;
        if (TfrmSplash* main = TfrmSplash::Instance()) {
            main->TaskIcon1->setActive(true);
            main->Timer1->start();
        }
        state.runInProgress = false;
        return;
    }
    base::WriteLog("Normal Exit");
    base::RemoveRunningFlag();
    QCoreApplication::exit(0);
}

} // namespace app
