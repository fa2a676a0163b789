#pragma once
// One spam clearing run, free of windows: it logs into the mailbox, classifies every waiting
// message by its header, moves each spam message into the trash file and deletes it on the
// server, applies database update messages, keeps the statistics, and retries a failed run up to
// ten times. The run window presents it (run/running); tests drive it directly.
//
// Everything happens on the GUI thread: Perform runs the attempt loop inside the caller's event
// handler, and the POP3 client calls back into this object from inside its network waits.

#include "mime/msmsgcls.h"
#include "net/mspop3.h"
#include "run/trashjournal.h"
#include "run/trashstore.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// The same for a message that arrives in pieces: each piece comes out without the doubled dots,
// whatever the places the message was cut at.
class DotStuffingRemover {
public:
    std::string operator()(std::string_view piece);

private:
    bool lineStart_ = true;
};

// The header text handed to the classifier: every header line followed by CR LF.
std::string HeaderTextOf(const net::TmsHeaders& headers);

// Shows a text on the run's status line (and logs it).
using StatusLine = std::function<void(const std::string& text)>;

// The program's steps that lie outside the run; the application frame installs them.
struct RunHooks {
    std::function<void()> finishActivity;                 // ends the activity (tray: re-arm; else end program)
    std::function<void()> reviewTrash;                    // opens the trash review
    std::function<void(const StatusLine&)> collectMail;   // starts the e-mail program and has it collect
    std::function<void()> endProgram;                     // run mode: the program ends after this run
};
RunHooks& Hooks();

// How the last run ended, for the exit status of run mode.
enum class RunOutcome {
    NotRun,             // no run has been performed yet
    Completed,          // every message was handled and the connection closed with QUIT
    AttemptsUsedUp,     // every attempt failed
    LoginRefused,       // the server refused the login
    TrashNotWritable,   // the last attempt failed because the trash file could not be written
    SettingsIncomplete, // the run could not start: mailbox settings or password missing
    RunInProgress,      // another program was clearing the same program directory
    Cancelled,          // the user cancelled
    Interrupted,        // a signal ended the program during the run
    Failed,             // an unexpected failure outside the attempts (reported)
};

// What the presenter of a run shows. Every member may be empty.
struct RunEvents {
    // The status line changed (SetRunStatus): show the text at once.
    std::function<void(const std::string& text)> status;
    // A message was classified: its spam code (above 0 spam), or 0 at the start of the next one.
    std::function<void(int spamCode)> classified;
    // The grand total line: "Grand total: " + the statistics text.
    std::function<void(const std::string& text)> grandTotal;
    // The end-of-run presentation: put the run out of sight.
    std::function<void()> endOfRun;
    // Cancel has ended the run: put it out of sight and reset the colours.
    std::function<void()> cancelled;
};

class ClearingRun {
public:
    ClearingRun();
    ~ClearingRun();
    ClearingRun(const ClearingRun&) = delete;
    ClearingRun& operator=(const ClearingRun&) = delete;

    RunEvents Events;

    // The POP3 client and the message object for update messages; they keep their properties
    // between runs.
    net::TmsRemotePOP msRemotePOP1;
    mime::TmsMessage msMessage1;

    // The dial-up component (it lives with the mailbox settings); may be null.
    void SetRas(net::TagRas* ras);
    net::TagRas* agRas1() const { return ras_; }

    // Waits between attempts: the error stays on the status line for the first, "Waiting to try
    // again" for the second. Tests shorten them.
    double ErrorShowSeconds = 1;
    double RetryWaitSeconds = 15;
    // How long a run waits for another run of the same program directory to end before it
    // reports it and ends.
    double LockWaitSeconds = 5;

    // Sets the status line (through Events.status) and logs the text.
    void SetRunStatus(const std::string& text);

    // Performs the run with the settings record as it stands: the attempt loop, then mail
    // collection after a success. Returns at once while the attempt loop of an earlier run is
    // still going. While another program clears the same program directory, the run ends at
    // once with RunInProgress. Raises nothing: a failure outside the attempts is reported and
    // ends the run.
    void Perform();

    // The Cancel steps: saves the statistics, ends the attempt loop (without its waits), closes
    // and cancels the POP3 client, hangs up a dialled line, then Events.cancelled; the run ends
    // (run mode, FinishActivity) once its attempt loop has. Raises nothing.
    void Cancel();

    // Ends a run that cannot start (settings incomplete in run mode, a settings file that cannot
    // be read): the Cancel steps, recording why.
    void Abandon(RunOutcome why);

    // True while the attempt loop of a run is still going, also in its final waits after the
    // run has been cancelled; a new run must not start until it has ended.
    bool AttemptLoopActive() const { return attemptLoopActive_; }

    // State of the current run.
    int Attempts() const { return attempts_; }
    int SpamsThisRun() const { return spamsThisRun_; }
    bool UpdateArrived() const { return updateArrived_; }
    RunOutcome Outcome() const { return outcome_; }

private:
    void AttemptLoop();
    void NextInfoUpdated(int num);
    // A retrieved message as it arrives: into the trash for spam, collected for an update.
    void MessageBegin(int num);
    void MessagePiece(int num, std::string_view piece);
    void MessageEnd(int num, bool complete);
    // Before QUIT: every trash record of the run, and the journal, on disk.
    void MakeTrashDurable();
    void InfoUpdated();
    void Closed();
    void FinishRun();
    // The waits between attempts: they end early when the run is cancelled.
    void WaitUnlessCancelled(double seconds);
    void ProgressStatus(int num);
    // Applies the attachment of an update message; true when the message is a forgery (not
    // exactly one attachment, or one the publisher did not sign), which is then trashed as spam.
    bool ApplyUpdateMessage(const std::string& contents);

    // What the run has already trashed (by the server's unique ids, where it has them), and
    // which messages its statistics have counted: a retried attempt meets them again.
    TrashJournal journal_;
    TrashWriter trash_;
    // The spam code of every message asked for and not yet arrived.
    std::map<int, int> retrievals_;
    DotStuffingRemover unstuff_;
    std::string updateText_;
    bool updateTooLarge_ = false;
    std::vector<std::string> uniqueIds_;
    // The server's unique id of message `num` (0-based), "" where it has none.
    std::string UniqueIdOf(int num) const;
    std::set<std::string> counted_;
    net::TagRas* ras_ = nullptr;
    int attempts_ = 0;
    int spamsThisRun_ = 0;
    bool lastMessageReached_ = false;
    bool updateArrived_ = false;
    bool attemptLoopActive_ = false;
    bool runFinished_ = false;
    RunOutcome outcome_ = RunOutcome::NotRun;
};

} // namespace run
