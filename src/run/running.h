#pragma once
// TfrmRun, the run window, performs one spam clearing run each time it is shown: it checks the
// mailbox settings (asking for the password when it is not stored), logs into the mailbox,
// classifies every waiting message by its header, moves each spam message into the trash file
// and deletes it on the server, applies database update messages, and retries a failed run up to
// ten times. The window is created once and shown for every run.
//
// Everything happens on the GUI thread: the run executes inside the window's timer handler and
// the POP3 client calls back into this window from inside its network waits.

#include "mime/msmsgcls.h"
#include "net/mspop3.h"

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace net {
class TagRas;
}

namespace run {

// What CheckMailboxSettings finds missing.
enum MailboxSettingsCheck {
    kMailboxSettingsComplete = 0,
    kPasswordMissing = 1,
    kServerMissing = 2,
    kLoginMissing = 3,
    kConnectionMissing = 4,
};

// Attempts a run makes before it gives up.
inline constexpr int kRunAttempts = 10;

// The code for the settings record's mailbox fields: the last missing item of server, login and
// connection decides; only with those complete does an empty password give kPasswordMissing.
int CheckMailboxSettings();

// The status line while message `number` (1-based) of `count` is handled.
std::string ProgressText(int number, int count, int spamsThisRun);

// A message as the POP3 client delivers it keeps the server's dot-stuffing; the copy that goes
// into the trash file must be the message itself.
std::string RemoveDotStuffing(std::string_view message);

// The program's steps that lie outside the run window; the application frame installs them.
struct RunHooks {
    std::function<void()> finishActivity; // ends the activity (tray: re-arm; else end program)
    std::function<void()> reviewTrash;    // opens the trash review
    std::function<void()> collectMail;    // starts the e-mail program and has it collect
    std::function<void()> endProgram;     // run mode: the program ends after this run
};
RunHooks& Hooks();

class TfrmRun : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 333;
    static constexpr int kClientHeight = 184;

    explicit TfrmRun(QWidget* parent = nullptr);
    ~TfrmRun() override;

    // The one run window while it exists; null otherwise.
    static TfrmRun* Instance();

    QLabel* lblInfo1;
    QLabel* lblInfo2;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QPushButton* btnContinue;
    QLabel* lblStatusMessage;
    QLabel* lblGrandTotal;
    QPushButton* btnCancel;
    QTimer* Timer1;
    net::TmsRemotePOP msRemotePOP1;
    mime::TmsMessage msMessage1;

    // The dial-up component (it lives with the mailbox settings); may be null.
    void SetRas(net::TagRas* ras);
    net::TagRas* agRas1() const { return ras_; }

    // Waits between attempts: the error stays on the status line for the first, "Waiting to try
    // again" for the second. Tests shorten them.
    double ErrorShowSeconds = 1;
    double RetryWaitSeconds = 15;

    // Sets the status line, repaints it, lets pending events run and logs the text.
    void SetRunStatus(const std::string& text);

    // True while the attempt loop of a run is still going, also in its final waits after the
    // run's window has been closed; a new run must not start until it has ended.
    bool AttemptLoopActive() const { return attemptLoopActive_; }

    // State of the current run, for the window and its tests.
    int Attempts() const { return attempts_; }
    int SpamsThisRun() const { return spamsThisRun_; }
    bool UpdateArrived() const { return updateArrived_; }
    bool SpamBackground() const { return spamBackground_; }

public slots:
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void Timer1Timer();
    void txtPasswordChange();
    void btnContinueClick();

private:
    void PerformRun();
    void NextInfoUpdated(int num);
    void UserMessageSave(int num, std::string& contents);
    void InfoUpdated();
    void Closed();
    void EndOfRunPresentation();
    void ProgressStatus(int num);
    void SetSpamBackground(bool spam);
    void ApplyUpdateMessage(const std::string& contents);

    net::TagRas* ras_ = nullptr;
    int attempts_ = 0;
    int spamsThisRun_ = 0;
    int currentSpamCode_ = 0;
    bool lastMessageReached_ = false;
    bool updateArrived_ = false;
    bool attemptLoopActive_ = false;
    bool spamBackground_ = false;
    std::string promptText_;
};

} // namespace run
