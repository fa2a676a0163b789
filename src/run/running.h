#pragma once
// TfrmRun, the run window, presents a clearing run (run/ClearingRun): it is shown for every run,
// checks the mailbox settings (asking for the password when it is not stored), starts the run a
// second later (in run mode at once), and shows its progress: the status line, the grand total, a
// light red background while the message just classified is spam. Cancel and the close box cancel
// the run. The window is created once and shown for every run.
//
// Progress is presented, not painted per message: the window takes the newest status, grand total
// and background, and puts them on screen at most every kPresentMilliseconds, and only while
// someone can see the window (a display, shown, not minimised). Headless and hidden runs change
// no widget per message; what is pending is shown when the window comes into sight.

#include "run/RunStarter.h"

#include <QElapsedTimer>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace run {

class ClearingRun;

class TfrmRun : public QWidget, public RunStarter {
    Q_OBJECT
public:
    // The smallest client area, at a 13-pixel line; the window grows with its font and content.
    static constexpr int kClientWidth = 333;
    static constexpr int kClientHeight = 184;
    // The shortest time between two presentations of the run's progress.
    static constexpr int kPresentMilliseconds = 100;

    // The window presents `run`, which must outlive it.
    explicit TfrmRun(ClearingRun& run, QWidget* parent = nullptr);
    ~TfrmRun() override;

    QLabel* lblInfo1;
    QLabel* lblInfo2;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QPushButton* btnContinue;
    QLabel* lblStatusMessage;
    QLabel* lblGrandTotal;
    QPushButton* btnCancel;
    QTimer* Timer1;
    QTimer* PresentTimer; // single shot: the next presentation of the progress

    ClearingRun& Run() const { return run_; }

    // RunStarter: the run's attempt loop is still going; show the window, which starts the run.
    bool Busy() const override;
    void Begin(bool minimized) override;

    // True while the message just classified is spam (the background shows it when presented).
    bool SpamBackground() const { return spamBackground_; }
    // The number of times the progress was put on screen (for tests: none while unseen).
    int Presentations() const { return presentations_; }

public slots:
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void Timer1Timer();
    void txtPasswordChange();
    void btnContinueClick();

private:
    void FormShow();
    // Sizes the window from its font and content (it is not sizeable).
    void FitToContent();
    void ShowStatus(const std::string& text);
    void ShowGrandTotal(const std::string& text);
    void SetSpamBackground(bool spam);
    void EndOfRunPresentation();
    // True when someone can see the window: a display, shown and not minimised.
    bool Seen() const;
    // Presents the pending progress now when the last presentation is kPresentMilliseconds old,
    // else arms PresentTimer for then; nothing while the window is not seen.
    void RequestPresentation();
    void Present();
    void ApplyBackground();

    ClearingRun& run_;
    bool spamBackground_ = false;  // the state of the run
    bool paletteSpam_ = false;     // what the palette shows
    std::string pendingStatus_, pendingGrandTotal_;
    bool statusPending_ = false, grandTotalPending_ = false;
    QElapsedTimer presentedAt_;
    int presentations_ = 0;
    std::string promptText_;
};

} // namespace run
