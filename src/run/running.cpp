#include "run/running.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/FileNames.h"
#include "base/ParseField.h"
#include "base/ProgramState.h"
#include "base/readastr.h"
#include "detect/AddressLists.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabase.h"
#include "net/agRasCmp.h"
#include "platform/DelaySec.h"
#include "platform/Dialogs.h"
#include "platform/notify.h"
#include "platform/Paths.h"
#include "platform/placefrm.h"
#include "run/grandtot.h"
#include "run/trashstore.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace run {

namespace {

constexpr int kStartDelayMilliseconds = 1000;
constexpr int kPasswordHelpTopic = 9904;
const QColor kSpamColour(255, 128, 128);

// The attempt counter's special values.
constexpr int kSucceeded = -1;
constexpr int kCancelled = -999;

TfrmRun* gInstance = nullptr;

const char* const kPasswordPrompt = "You prefer to enter your password on each connection - please do that now";
const char* const kIncompleteSettings =
    "The properties are not fully set up. To fix this, run the \"Sorrelind\" - Properties\" item in "
    "the Windows Start Menu. You may also right click the Sorrelind tray icon if you have one.";
const char* const kUpdateNotice = "A Sorrelind database update has arrived and been successfully processed";

void callHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void removeProgramFile(const char* name) { std::remove((platform::ProgramDirectory() + name).c_str()); }

// Clears a flag when a scope ends, however it ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

RunHooks& Hooks()
{
    static RunHooks hooks;
    return hooks;
}

int CheckMailboxSettings()
{
    const auto& s = settings::Settings();
    int code = kMailboxSettingsComplete;
    if (s.pop3ServerAddress.empty())
        code = kServerMissing;
    if (s.login.empty())
        code = kLoginMissing;
    if (s.connection.empty())
        code = kConnectionMissing;
    if (code == kMailboxSettingsComplete && s.password.empty())
        code = kPasswordMissing;
    return code;
}

std::string ProgressText(int number, int count, int spamsThisRun)
{
    return "Message " + std::to_string(number) + " of " + std::to_string(count) +
           ". Spams this run = " + std::to_string(spamsThisRun);
}

std::string RemoveDotStuffing(std::string_view message)
{
    std::string out;
    out.reserve(message.size());
    bool lineStart = true;
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (lineStart && c == '.') {
            lineStart = false;
            continue; // the server doubled this dot
        }
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

TfrmRun::TfrmRun(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    gInstance = this;
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);

    lblInfo1 = new QLabel(this);
    lblInfo2 = new QLabel(this);
    lblPassword = new QLabel(tr("Password:"), this);
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    btnContinue = new QPushButton(tr("C&ontinue"), this);
    lblStatusMessage = new QLabel(this);
    lblStatusMessage->setWordWrap(true);
    lblGrandTotal = new QLabel(this);
    btnCancel = new QPushButton(tr("&Cancel"), this);
    for (QLabel* label : {lblInfo1, lblInfo2, lblStatusMessage, lblGrandTotal})
        label->setAlignment(Qt::AlignCenter);
    lblPassword->hide();
    txtPassword->hide();
    btnContinue->hide();
    btnContinue->setEnabled(false);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(lblPassword);
    passwordRow->addWidget(txtPassword);
    passwordRow->addWidget(btnContinue);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo1);
    layout->addWidget(lblInfo2);
    layout->addLayout(passwordRow);
    layout->addWidget(lblStatusMessage, 1);
    layout->addWidget(lblGrandTotal);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kStartDelayMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TfrmRun::Timer1Timer);
    connect(txtPassword, &QLineEdit::textChanged, this, &TfrmRun::txtPasswordChange);
    connect(btnContinue, &QPushButton::clicked, this, &TfrmRun::btnContinueClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRun::btnCancelClick);

    msRemotePOP1.SetWinsockLoaded(true);
    msRemotePOP1.DefaultPort = net::kPop3Port;
    msRemotePOP1.OnNextInfoUpdated = [this](net::TagSocket&, int num) { NextInfoUpdated(num); };
    msRemotePOP1.OnUserMessageSave = [this](net::TagSocket&, int num, std::string& contents) {
        UserMessageSave(num, contents);
    };
    msRemotePOP1.OnInfoUpdated = [this](net::TagSocket&) { InfoUpdated(); };
    msRemotePOP1.OnClosed = [this](net::TagSocket&) { Closed(); };
}

TfrmRun::~TfrmRun()
{
    msRemotePOP1.OnNextInfoUpdated = nullptr;
    msRemotePOP1.OnUserMessageSave = nullptr;
    msRemotePOP1.OnInfoUpdated = nullptr;
    msRemotePOP1.OnClosed = nullptr;
    if (gInstance == this)
        gInstance = nullptr;
}

TfrmRun* TfrmRun::Instance() { return gInstance; }

void TfrmRun::SetRas(net::TagRas* ras)
{
    ras_ = ras;
    msRemotePOP1.SetRAS(ras);
}

void TfrmRun::SetRunStatus(const std::string& text)
{
    lblStatusMessage->setText(QString::fromLocal8Bit(text));
    lblStatusMessage->repaint();
    QCoreApplication::processEvents();
    base::WriteLog(text);
}

void TfrmRun::SetSpamBackground(bool spam)
{
    // Only a change repaints: every new palette leaves its button images in Qt's pixmap cache.
    if (spam == spamBackground_)
        return;
    spamBackground_ = spam;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, spam ? kSpamColour : QApplication::palette().color(QPalette::Button));
    setPalette(pal);
}

void TfrmRun::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    setWindowTitle(QString::fromLatin1(base::State().productTitle.empty() ? base::kProductTitle
                                                                          : base::State().productTitle.c_str()));
    lblStatusMessage->clear();
    platform::PlaceNearLowerRight(this);
    settings::LoadSettings();
    const auto& s = settings::Settings();
    const std::string info1 = s.login + " / " + s.pop3ServerAddress + " via " + s.connection;
    const std::string info2 = s.collectAfterwards ? "Then use " + s.mailerChoice : std::string("No mail collection");
    lblInfo1->setText(QString::fromLocal8Bit(info1));
    lblInfo2->setText(QString::fromLocal8Bit(info2));
    base::WriteLog(info1);
    base::WriteLog(info2);

    const int check = CheckMailboxSettings();
    if (check == kPasswordMissing) {
        txtPassword->show();
        lblPassword->show();
        btnContinue->show();
        promptText_ = kPasswordPrompt;
        lblStatusMessage->setText(QString::fromLocal8Bit(promptText_));
        txtPassword->setFocus();
        base::WriteLog(promptText_ + " (asked)");
    } else if (base::State().switches.run && check != kMailboxSettingsComplete) {
        promptText_ = kIncompleteSettings;
        platform::Box box;
        box.kind = platform::BoxKind::Warning;
        box.title = "Error";
        box.text = promptText_;
        platform::dialogs().show(box);
        base::WriteLog("Stopped because: " + promptText_);
        btnCancelClick();
    } else if (check == kMailboxSettingsComplete) {
        Timer1->start();
    }
}

void TfrmRun::Timer1Timer()
{
    Timer1->stop();
    PerformRun();
}

void TfrmRun::txtPasswordChange() { btnContinue->setEnabled(!txtPassword->text().isEmpty()); }

void TfrmRun::btnContinueClick()
{
    settings::Settings().password = txtPassword->text().toLocal8Bit().toStdString();
    base::WriteLog(promptText_ + " (done)");
    PerformRun();
}

void TfrmRun::PerformRun()
{
    if (attemptLoopActive_)
        return;
    FlagScope loop(attemptLoopActive_);
    SetRunStatus("Setting Up");
    detect::RefreshSpamDatabase();
    spamsThisRun_ = 0;
    detect::DropAddressLists();
    updateArrived_ = false;
    lastMessageReached_ = false;

    const auto& s = settings::Settings();
    msRemotePOP1.Server = s.pop3ServerAddress;
    msRemotePOP1.UserName = s.login;
    msRemotePOP1.Password = s.password;
    msRemotePOP1.Security = net::TlsModeFromText(s.security);
    msRemotePOP1.CAFile = s.caFile;
    if (ras_)
        ras_->SetService(s.connection != settings::kNoDialUpConnection ? s.connection : std::string());
    const bool dialUp = ras_ && !ras_->Service().empty();

    msRemotePOP1.KeepOpen = true;
    attempts_ = kRunAttempts;
    std::string failure;
    while (attempts_ > 0) {
        try {
            msRemotePOP1.UpdateInfo();
            if (s.stayConnected && dialUp)
                ras_->SetOwnsConnection(false);
            msRemotePOP1.TransferData();
            attempts_ = kSucceeded;
        } catch (const std::exception& e) {
            failure = e.what();
            // A refused login ends the run at once: the server's reply need not say "password".
            const bool loginRefused = dynamic_cast<const net::ELoginRefused*>(&e) != nullptr;
            if (loginRefused || base::LowerCase(failure).find("password") != std::string::npos) {
                platform::ShowBox(platform::BoxKind::Error,
                                  "<" + failure + "> reported. This may be caused by either a wrong password or a wrong Username",
                                  platform::Button::Ok | platform::Button::Help, kPasswordHelpTopic);
                attempts_ = 0;
            } else {
                attempts_ -= 1;
            }
            SetRunStatus(failure);
            platform::WaitSeconds(ErrorShowSeconds);
            try {
                msRemotePOP1.Cancel();
            } catch (const std::exception&) {
                if (ras_)
                    ras_->NoticeDisconnected();
            }
            SetRunStatus("Waiting to try again");
            platform::WaitSeconds(RetryWaitSeconds);
        }
    }
    if (attempts_ == 0) {
        EndOfRunPresentation();
        base::ReportError("running/191: ", failure);
    }
    if (attempts_ == kSucceeded && s.collectAfterwards)
        callHook(Hooks().collectMail);
}

void TfrmRun::ProgressStatus(int num)
{
    SetRunStatus(ProgressText(num + 1, msRemotePOP1.MessageCount(), spamsThisRun_));
    lblGrandTotal->setText(QString::fromLocal8Bit("Grand total: " + StatisticsText()));
}

void TfrmRun::NextInfoUpdated(int num)
{
    SetSpamBackground(false);
    // The header text: every header line followed by CR LF.
    std::string headerText;
    for (const std::string& line : msRemotePOP1.Info().Items(num).Headers) {
        headerText += line;
        headerText += "\r\n";
    }
    removeProgramFile(base::kTrashStagingFileName);
    auto& s = settings::Settings();
    s.messageTotal += 1;
    currentSpamCode_ = detect::IsSpam(headerText);
    ProgressStatus(num);
    SetSpamBackground(currentSpamCode_ > 0);
    if (currentSpamCode_ > 0) {
        spamsThisRun_ += 1;
        s.spamTotal += 1;
        ProgressStatus(num);
        // The message is deleted only after Retrieve came back, that is after its trash record
        // is on disk; a failed record raises out of Retrieve and the message stays.
        msRemotePOP1.Retrieve(num);
        msRemotePOP1.Delete(num);
    } else if (currentSpamCode_ == detect::spamcode::kDatabaseUpdate) {
        base::WriteLog("fc" + std::to_string(num));
        base::WriteLog("FC" + std::to_string(msRemotePOP1.MessageCount()));
        msRemotePOP1.Retrieve(num);
    }
    if (num + 1 == msRemotePOP1.MessageCount())
        lastMessageReached_ = true;
}

void TfrmRun::UserMessageSave(int, std::string& contents)
{
    if (currentSpamCode_ > 0)
        AppendTrashRecord(RemoveDotStuffing(contents), currentSpamCode_);
    else if (currentSpamCode_ == detect::spamcode::kDatabaseUpdate)
        ApplyUpdateMessage(RemoveDotStuffing(contents));
}

void TfrmRun::ApplyUpdateMessage(const std::string& contents)
{
    const std::string dir = platform::ProgramDirectory();
    const std::string staging = dir + base::kTrashStagingFileName;
    base::WriteFileString(staging, contents);
    try {
        msMessage1.LoadFromFile(staging);
        if (msMessage1.Attachments.Count() == 1) {
            // The attachment is saved under a name of ours: a name chosen by the sender could
            // replace spambase.dat or another of the program's files before it was checked.
            msMessage1.Attachments.Items(0).SetFileName(base::kUpdateAttachmentFileName);
            msMessage1.SaveAttachment(0, dir);
            updateArrived_ = detect::ApplyUpdateFile(dir + base::kUpdateAttachmentFileName) == 0;
            removeProgramFile(base::kUpdateAttachmentFileName);
        }
    } catch (const std::exception& e) {
        base::WriteLog("Update message not applied: " + std::string(e.what()));
    }
    msMessage1.DeleteTempFiles();
    std::remove(staging.c_str());
}

void TfrmRun::InfoUpdated()
{
    if (msRemotePOP1.MessageCount() == 0)
        lastMessageReached_ = true;
}

void TfrmRun::Closed()
{
    SaveStatistics();
    const auto& s = settings::Settings();
    if (!s.stayConnected && ras_ && !ras_->Service().empty()) {
        ras_->HangUp();
        SetRunStatus("Hang Up Requested");
    }
    if (lastMessageReached_)
        EndOfRunPresentation();
    if (updateArrived_) {
        platform::ShowNotification(kUpdateNotice, base::kApplicationTitle, true);
        detect::WarnIfDatabaseOverflow();
    }
    if (spamsThisRun_ > 0 && s.reviewTrash)
        callHook(Hooks().reviewTrash);
    if (base::State().switches.run) {
        base::WriteLog("Stopped - end of Run mode");
        base::RemoveRunningFlag();
        callHook(Hooks().endProgram);
    }
    callHook(Hooks().finishActivity);
}

void TfrmRun::EndOfRunPresentation()
{
    move(platform::kOffScreen, platform::kOffScreen);
    hide();
    QCoreApplication::processEvents();
    callHook(Hooks().finishActivity);
}

void TfrmRun::btnCancelClick()
{
    SaveStatistics();
    attempts_ = kCancelled;
    // QUIT and close, then cancel whatever wait is in progress. The cancel must happen even when
    // QUIT fails (a retrieval in progress answers it with message data), or the interrupted
    // operation would go on and delete further messages.
    std::string closeFailure;
    try {
        msRemotePOP1.Close();
    } catch (const std::exception& e) {
        closeFailure = e.what();
    }
    try {
        msRemotePOP1.Cancel();
    } catch (const std::exception& e) {
        if (closeFailure.empty())
            closeFailure = e.what();
    }
    if (ras_ && !ras_->Service().empty())
        ras_->HangUp();
    if (!closeFailure.empty())
        base::WriteLog("Cancel: " + closeFailure);
    hide();
    SetSpamBackground(false);
    callHook(Hooks().finishActivity);
}

void TfrmRun::closeEvent(QCloseEvent* event)
{
    // The close box cancels the run; the window itself stays for the next run.
    event->ignore();
    btnCancel->click();
}

void TfrmRun::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != this)
                w->showMinimized();
    }
}

void TfrmRun::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    QApplication::setApplicationDisplayName(QString::fromLatin1(base::kApplicationTitle));
}

} // namespace run
