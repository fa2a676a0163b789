#pragma once
// TfrmRun, the run window, presents a clearing run (run/ClearingRun): it is shown for every run,
// checks the mailbox settings (asking for the password when it is not stored), starts the run a
// second later, and shows its progress: the status line, the grand total, a light red background
// while the message just classified is spam. Cancel and the close box cancel the run. The window
// is created once and shown for every run.

#include "run/RunStarter.h"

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

    ClearingRun& Run() const { return run_; }

    // RunStarter: the run's attempt loop is still going; show the window, which starts the run.
    bool Busy() const override;
    void Begin(bool minimized) override;

    // True while the background shows that the message just classified is spam.
    bool SpamBackground() const { return spamBackground_; }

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
    void SetSpamBackground(bool spam);
    void EndOfRunPresentation();

    ClearingRun& run_;
    bool spamBackground_ = false;
    std::string promptText_;
};

} // namespace run
