#include "app/splash.h"

#include "app/NewSplash.h"
#include "app/TaskIcon.h"
#include "app/deblog.h"
#include "app/error.h"
#include "app/verslab.h"
#include "app/AppMain.h"
#include "detect/AddressLists.h"
#include "detect/ParseField.h"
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
    if (detect::TrimText(fileName).empty())
        ReportFatal("CommandLine", "No file specified");
    Checkpoint = 53100;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        ReportFatal("Command line", "The file \"" + fileName + "\" was not found.");
    Checkpoint = 53101;
    const std::string ext = detect::LowerCase(detect::TrimText(detect::FileExtension(fileName)));
    try {
        if (isUpdateExtension(ext)) {
            Checkpoint = 53102;
            detect::ApplyUpdateFromCommandLine(fileName);
        } else if (mailer::IsMailerDataExtension(ext)) {
            Checkpoint = 53103;
            mailer::ImportMailerData(fileName);
        }
    } catch (const std::exception& e) {
        Checkpoint = 53104;
        ReportError("CommandLine", e.what());
        return 1;
    }
    return 0;
}

TfrmSplash::TfrmSplash(TfrmNewSplash* splash, const CommandLine& commandLine)
    : QWidget(nullptr, TopWindowFlags(Qt::Tool)),
      VersionLabel1(new TVersionLabel(this)), TaskIcon1(new TTaskIcon(this)), Timer1(new QTimer(this))
{
    gInstance = this;
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setFixedSize(104, 36);
    move(0, -9999);
    VersionLabel1->setVersionResource(VersionResource::vrFileVersion);
    VersionLabel1->InfoPrefix = "Version: ";
    VersionLabel1->refresh();
    VersionLabel1->setGeometry(0, 0, 104, 36);
    TaskIcon1->setIcon(ProductIcon());
    TaskIcon1->setToolTip(QString::fromLatin1(kApplicationTitle));
    Timer1->setInterval(kFirstTickMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);

    WriteLog(VersionLabel1->GetInfo());
    Checkpoint = 2050;
    QCoreApplication::processEvents();
    Checkpoint = 2059;
    try {
        detect::LoadOwnAddresses();
    } catch (const std::exception& e) {
        ReportUnhandledError(this, e.what());
    }
    Checkpoint = 2400;
    if (splash)
        splash->close();
    Checkpoint = 2499;
    QCoreApplication::processEvents();
    if (commandLine.action == CommandAction::ProcessFile) {
        exitCode_ = ProcessCommandLineFile(commandLine.fileName);
        endRequested_ = true;
    }
    Checkpoint = 53199;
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
    Checkpoint = 2000;
    settings::LoadSettings();
    Checkpoint = 2001;
    WriteLog("96");
    Timer1->start();
    Checkpoint = 2002;
    WriteLog("97");
}

void TfrmSplash::closeEvent(QCloseEvent* event)
{
    Checkpoint = 2010;
    WriteLog("9990");
    event->accept();
    QCoreApplication::exit(0);
}

void TfrmSplash::Timer1Timer()
{
    Checkpoint = 2020;
    const bool first = !ticked_;
    if (first) {
        ticked_ = true;
        Timer1->setInterval(kTickMilliseconds);
        hide();
        const Switches& sw = State().switches;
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
    ProgramState& state = State();
    state.wizardLoaded = false;
    if (state.switches.tray) {
        settings::LoadSettings();
        state.scheduleArmed = true;
        if (TfrmSplash* main = TfrmSplash::Instance()) {
            main->TaskIcon1->setActive(true);
            main->Timer1->start();
        }
        state.runInProgress = false;
        return;
    }
    WriteLog("Normal Exit");
    RemoveRunningFlag();
    QCoreApplication::exit(0);
}

} // namespace app
