#include "run/running.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/ProgramState.h"
#include "platform/Dialogs.h"
#include "platform/FitLabel.h"
#include "platform/placefrm.h"
#include "platform/QtPlatform.h"
#include "run/ClearingRun.h"
#include "run/grandtot.h"
#include "settings/inistuff.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

namespace run {

namespace {

constexpr int kStartDelayMilliseconds = 1000;
// The status line has room for this many lines; a longer status or error text is elided in its
// middle (whole in the tool tip).
constexpr int kStatusLines = 3;
// The grand total at its widest, which the window shows without eliding.
constexpr std::int32_t kWidestTotal = 9999999;
const QColor kSpamColour(255, 128, 128);

const char* const kPasswordPrompt = "You prefer to enter your password on each connection - please do that now";
const char* const kIncompleteSettings =
    "The properties are not fully set up. To fix this, run the \"Sorrelind\" - Properties\" item in "
    "the Windows Start Menu. You may also right click the Sorrelind tray icon if you have one.";
const char* const kNoPasswordHere =
    "No password is stored for the mailbox, and without a display none can be typed. Store it "
    "with the properties wizard (sorrelind /p) to clear the mailbox from a timer.";
// The task bar text of a minimised run.
const char* const kClearingTitle = "Clearing - Sorrelind";

} // namespace

TfrmRun::TfrmRun(ClearingRun& run, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      run_(run)
{
    setAutoFillBackground(true);

    // The texts of a run (server names, status and error texts, totals) are elided in the
    // middle when they are longer than the window is wide.
    lblInfo1 = new platform::TFitLabel(this);
    lblInfo2 = new platform::TFitLabel(this);
    lblPassword = new QLabel(tr("Password:"), this);
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    btnContinue = new QPushButton(tr("C&ontinue"), this);
    auto* status = new platform::TFitLabel(this);
    status->setMaxLines(kStatusLines);
    lblStatusMessage = status;
    lblGrandTotal = new platform::TFitLabel(this);
    btnCancel = new QPushButton(tr("&Cancel"), this);
    for (QLabel* label : {lblInfo1, lblInfo2, lblStatusMessage, lblGrandTotal})
        label->setAlignment(Qt::AlignCenter);
    // The password row keeps its room while hidden: the window does not change size when it
    // asks for the password.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPassword, txtPassword, btnContinue}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }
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
    FitToContent();

    Timer1 = new QTimer(this);
    Timer1->setInterval(kStartDelayMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TfrmRun::Timer1Timer);
    PresentTimer = new QTimer(this);
    PresentTimer->setSingleShot(true);
    connect(PresentTimer, &QTimer::timeout, this, &TfrmRun::Present);
    connect(txtPassword, &QLineEdit::textChanged, this, &TfrmRun::txtPasswordChange);
    connect(btnContinue, &QPushButton::clicked, this, &TfrmRun::btnContinueClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRun::btnCancelClick);

    run_.Events.status = [this](const std::string& text) { ShowStatus(text); };
    run_.Events.classified = [this](int spamCode) { SetSpamBackground(spamCode > 0); };
    run_.Events.grandTotal = [this](const std::string& text) { ShowGrandTotal(text); };
    run_.Events.endOfRun = [this] { EndOfRunPresentation(); };
    run_.Events.cancelled = [this] {
        hide();
        SetSpamBackground(false);
    };
}

TfrmRun::~TfrmRun() { run_.Events = {}; }

void TfrmRun::FitToContent()
{
    if (!layout())
        return;
    // The described 333 x 184 grown with the font, wide enough for the widest grand total and
    // for the lines about the mailbox up to half the screen (longer ones are elided), and high
    // enough for every row (the status line with its three lines, the password row): one size
    // for the whole run, whatever its status texts.
    const QMargins m = layout()->contentsMargins();
    const QFontMetrics fm = lblGrandTotal->fontMetrics();
    int wanted = fm.horizontalAdvance(QString::fromLatin1("Grand total: " + StatisticsText(kWidestTotal, kWidestTotal)));
    const QScreen* screen = this->screen();
    const int widest = screen ? screen->availableGeometry().width() / 2 : wanted;
    for (const QLabel* info : {lblInfo1, lblInfo2})
        wanted = std::max(wanted, std::min(widest, info->fontMetrics().horizontalAdvance(info->text())));
    layout()->activate();
    const QSize content = layout()->totalMinimumSize();
    const QSize designed = platform::FontScaled(this, QSize(kClientWidth, kClientHeight));
    setFixedSize(std::max({designed.width(), content.width(), wanted + m.left() + m.right()}),
                 std::max(designed.height(), content.height()));
}

bool TfrmRun::Busy() const { return run_.AttemptLoopActive(); }

void TfrmRun::Begin(bool minimized)
{
    // One show, in its final state: showing starts the run, and a run that ends at once (settings
    // incomplete in run mode) hides the window again before show() returns.
    move(platform::kOffScreen, platform::kOffScreen);
    setWindowState(minimized ? Qt::WindowMinimized : Qt::WindowNoState);
    show();
    if (!isVisible())
        return;
    platform::PlaceNearLowerRight(this);
    // A minimised run is seen only in the task bar, which shows the window's title. (The
    // application's display name is left alone: Qt would append it to every window title.)
    if (minimized)
        setWindowTitle(QString::fromLatin1(kClearingTitle));
}

void TfrmRun::ShowStatus(const std::string& text)
{
    pendingStatus_ = text;
    statusPending_ = true;
    RequestPresentation();
}

void TfrmRun::ShowGrandTotal(const std::string& text)
{
    pendingGrandTotal_ = text;
    grandTotalPending_ = true;
    RequestPresentation();
}

void TfrmRun::SetSpamBackground(bool spam)
{
    if (spam == spamBackground_)
        return;
    spamBackground_ = spam;
    RequestPresentation();
}

bool TfrmRun::Seen() const { return platform::UserCanAnswer() && isVisible() && !isMinimized(); }

void TfrmRun::RequestPresentation()
{
    // The painting happens when the event loop next runs (the run's network waits let it run):
    // the labels and the palette only schedule it.
    if (PresentTimer->isActive() || !Seen())
        return;
    const qint64 since = presentedAt_.isValid() ? presentedAt_.elapsed() : kPresentMilliseconds;
    if (since >= kPresentMilliseconds)
        Present();
    else
        PresentTimer->start(static_cast<int>(kPresentMilliseconds - since));
}

void TfrmRun::Present()
{
    if (!Seen())
        return;
    if (statusPending_)
        lblStatusMessage->setText(QString::fromLocal8Bit(pendingStatus_));
    if (grandTotalPending_)
        lblGrandTotal->setText(QString::fromLocal8Bit(pendingGrandTotal_));
    statusPending_ = grandTotalPending_ = false;
    ApplyBackground();
    presentedAt_.start();
    ++presentations_;
}

void TfrmRun::ApplyBackground()
{
    // Only a change sets a palette: every new palette leaves its button images in Qt's pixmap
    // cache.
    if (paletteSpam_ == spamBackground_)
        return;
    paletteSpam_ = spamBackground_;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, paletteSpam_ ? kSpamColour : QApplication::palette().color(QPalette::Button));
    setPalette(pal);
}

void TfrmRun::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        RequestPresentation(); // what changed while the window was out of sight
        return;
    }
    // A settings file that cannot be read or converted ends the run as Cancel would: the
    // scheduler may start the next one, and run mode ends.
    if (!base::GuardHandler("TfrmRun", [this] { FormShow(); }))
        base::GuardHandler("TfrmRun", [this] { run_.Abandon(RunOutcome::Failed); });
}

void TfrmRun::FormShow()
{
    const std::string& title = base::State().productTitle;
    setWindowTitle(QString::fromLatin1(title.empty() ? base::kProductTitle : title.c_str()));
    statusPending_ = false;
    lblStatusMessage->clear();
    if (grandTotalPending_ && Seen()) {
        lblGrandTotal->setText(QString::fromLocal8Bit(pendingGrandTotal_));
        grandTotalPending_ = false;
    }
    if (Seen())
        ApplyBackground();
    settings::LoadSettings();
    const auto& s = settings::Settings();
    const std::string info1 = s.login + " / " + s.pop3ServerAddress + " via " + s.connection;
    const std::string info2 = s.collectAfterwards ? "Then use " + s.mailerChoice : std::string("No mail collection");
    lblInfo1->setText(QString::fromLocal8Bit(info1));
    lblInfo2->setText(QString::fromLocal8Bit(info2));
    FitToContent();
    platform::PlaceNearLowerRight(this);
    base::WriteLog(info1);
    base::WriteLog(info2);

    const int check = CheckMailboxSettings();
    if (check == kPasswordMissing && base::State().switches.run && !platform::UserCanAnswer()) {
        // Run mode from cron or a timer: nobody can type the password, and a prompt would wait
        // for ever.
        platform::ShowBox(platform::BoxKind::Warning, kNoPasswordHere);
        base::WriteLog(std::string("Stopped because: ") + kNoPasswordHere);
        run_.Abandon(RunOutcome::SettingsIncomplete);
    } else if (check == kPasswordMissing) {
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
        run_.Abandon(RunOutcome::SettingsIncomplete);
    } else if (check == kMailboxSettingsComplete) {
        // In run mode nobody waits to read the window first: the run starts as soon as the event
        // loop runs again.
        Timer1->start(base::State().switches.run ? 0 : kStartDelayMilliseconds);
    }
}

void TfrmRun::Timer1Timer()
{
    Timer1->stop();
    run_.Perform();
}

void TfrmRun::txtPasswordChange() { btnContinue->setEnabled(!txtPassword->text().isEmpty()); }

void TfrmRun::btnContinueClick()
{
    settings::Settings().password = txtPassword->text().toLocal8Bit().toStdString();
    base::WriteLog(promptText_ + " (done)");
    run_.Perform();
}

void TfrmRun::EndOfRunPresentation()
{
    move(platform::kOffScreen, platform::kOffScreen);
    hide();
    QCoreApplication::processEvents();
}

void TfrmRun::btnCancelClick() { run_.Cancel(); }

void TfrmRun::closeEvent(QCloseEvent* event)
{
    // The close box cancels the run; the window itself stays for the next run.
    event->ignore();
    btnCancel->click();
}

void TfrmRun::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitToContent();
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != this)
                w->showMinimized();
    } else if (event->type() == QEvent::WindowStateChange) {
        RequestPresentation(); // restored: what changed while it was minimised
    }
}

} // namespace run
