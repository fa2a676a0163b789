#pragma once
// The properties wizard: six pages shown one at a time. Welcome, the e-mail program and the own
// addresses pages (1, 2, 5) are created anew each time the page before them moves forward, so
// their unsaved edits go when the user goes back past them; the mailbox, schedule and address
// list pages (3, 4, 6) are created once and live for the process. The pages edit the settings
// record; Finish saves it with the address lists, Cancel (or a close box) discards the edits.
// Both end with the program's "finish activity" step (run::Hooks().finishActivity in run/ClearingRun): in tray mode
// it reloads the settings and re-arms the schedule, otherwise the program ends.

#include <QObject>
#include <string>

class QWidget;

namespace wizard {

class TfrmWelcome;
class TfrmSelectMailer;
class TfrmMailBox;
class TfrmClearing;
class TfrmMiscOpts;
class TfrmUnwanted;

class TWizard : public QObject {
    Q_OBJECT
public:
    // The one wizard of the process.
    static TWizard& Instance();
    // Destroys every page (program end, tests).
    static void Reset();

    // Opens the wizard on a new Welcome page. The opener has already stopped the scheduler and
    // taken the tray icon down. The version label text appears in the about box.
    void Open(const std::string& versionLabelText);

    // Moves between pages (hide the one, show the other); the page handlers call these.
    void WelcomeNext();     // creates page 2
    void SelectMailerBack();
    void SelectMailerNext();
    void MailBoxBack();
    void MailBoxNext();
    void ClearingBack();
    void ClearingNext();    // creates page 5 (the schedule page has checked its fields)
    void MiscOptsBack();
    void MiscOptsNext();
    void UnwantedBack();
    // Hides the page and ends the activity without saving.
    void Cancel(QWidget* page);
    // Saves the settings and the lists, hides page 6 and ends the activity. A list that cannot be
    // written is reported and the wizard stays on page 6.
    void Finish();

    // The pages that exist now (null when not).
    TfrmWelcome* Welcome() const { return welcome_; }
    TfrmSelectMailer* SelectMailer() const { return selectMailer_; }
    TfrmMailBox* MailBox();
    TfrmClearing* Clearing();
    TfrmMiscOpts* MiscOpts() const { return miscOpts_; }
    TfrmUnwanted* Unwanted();
    // The page on show; null when the wizard is closed.
    QWidget* Current() const { return current_; }

    const std::string& VersionLabelText() const { return versionLabelText_; }

    // "Start with the desktop session" as the schedule page shows it: read from the desktop's
    // autostart entry when the wizard opens, applied to it by Finish.
    bool startWithSession = false;

    ~TWizard() override;

private:
    TWizard() = default;
    void Go(QWidget* from, QWidget* to);

    TfrmWelcome* welcome_ = nullptr;
    TfrmSelectMailer* selectMailer_ = nullptr;
    TfrmMailBox* mailBox_ = nullptr;
    TfrmClearing* clearing_ = nullptr;
    TfrmMiscOpts* miscOpts_ = nullptr;
    TfrmUnwanted* unwanted_ = nullptr;
    QWidget* current_ = nullptr;
    std::string versionLabelText_;
};

// Opens the wizard (the tray icon's right click, "/p").
void OpenWizard(const std::string& versionLabelText);

} // namespace wizard
