#include "run/ClearingRun.h"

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
#include "platform/EventWait.h"
#include "platform/Dialogs.h"
#include "platform/FileLock.h"
#include "platform/notify.h"
#include "platform/Paths.h"
#include "run/grandtot.h"
#include "run/trashstore.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

namespace run {

namespace {

constexpr int kPasswordHelpTopic = 9904;

// The attempt counter's special values.
constexpr int kSucceeded = -1;
constexpr int kCancelled = -999;

// The largest database update message taken; a real one is far smaller.
constexpr std::size_t kMaxUpdateMessageBytes = 32 << 20;

const char* const kOtherRunInProgress = "Another clearing run of this mailbox is in progress";
const char* const kUpdateNotice = "A Sorrelind database update has arrived and been successfully processed";

void callHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

template <class... Args, class Event>
void raise(const Event& event, Args&&... args)
{
    if (event)
        event(std::forward<Args>(args)...);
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

std::string DotStuffingRemover::operator()(std::string_view piece)
{
    std::string out;
    out.reserve(piece.size());
    for (const char c : piece) {
        if (lineStart_ && c == '.') {
            lineStart_ = false;
            continue; // the server doubled this dot
        }
        out += c;
        lineStart_ = c == '\n';
    }
    return out;
}

std::string RemoveDotStuffing(std::string_view message) { return DotStuffingRemover()(message); }

std::string HeaderTextOf(const net::TmsHeaders& headers)
{
    std::string text;
    for (const std::string& line : headers) {
        text += line;
        text += "\r\n";
    }
    return text;
}

ClearingRun::ClearingRun()
{
    msRemotePOP1.SetWinsockLoaded(true);
    msRemotePOP1.DefaultPort = net::kPop3Port;
    msRemotePOP1.OnNextInfoUpdated = [this](net::TagSocket&, int num) { NextInfoUpdated(num); };
    msRemotePOP1.OnMessageStream = {[this](int num) { MessageBegin(num); },
                                    [this](int num, std::string_view piece) { MessagePiece(num, piece); },
                                    [this](int num, bool complete) { MessageEnd(num, complete); }};
    // The server removes what DELE marked only at QUIT: every record must be on disk by then.
    msRemotePOP1.OnQuitting = [this](net::TagSocket&) { MakeTrashDurable(); };
    msRemotePOP1.OnInfoUpdated = [this](net::TagSocket&) { InfoUpdated(); };
    // Logged in: the unique ids of this attempt's messages, in one exchange.
    msRemotePOP1.OnUpdatingInfo = [this](net::TagSocket&) { uniqueIds_ = msRemotePOP1.UniqueIds(); };
    msRemotePOP1.OnClosed = [this](net::TagSocket&) { Closed(); };
}

ClearingRun::~ClearingRun()
{
    msRemotePOP1.OnNextInfoUpdated = nullptr;
    msRemotePOP1.OnMessageStream = {};
    msRemotePOP1.OnQuitting = nullptr;
    msRemotePOP1.OnInfoUpdated = nullptr;
    msRemotePOP1.OnUpdatingInfo = nullptr;
    msRemotePOP1.OnClosed = nullptr;
}

void ClearingRun::SetRas(net::TagRas* ras)
{
    ras_ = ras;
    msRemotePOP1.SetRAS(ras);
}

void ClearingRun::SetRunStatus(const std::string& text)
{
    raise(Events.status, text);
    base::WriteLog(text);
}

void ClearingRun::Perform()
{
    if (attemptLoopActive_)
        return;
    FlagScope loop(attemptLoopActive_);
    runFinished_ = false;
    attempts_ = 0;
    const base::DebugLogSession log; // the run writes entries per message: keep the log open
    platform::FileLock runLock(platform::ProgramDirectory() + base::kRunLockFileName);
    platform::FileLock::Result locked = runLock.TryLock();
    // A run of the same directory that is about to end (a timer's run meeting the resident
    // program's) is waited for a little, so that the two follow each other.
    using namespace std::chrono;
    const auto lockDeadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(LockWaitSeconds));
    while (locked == platform::FileLock::Result::Busy && steady_clock::now() < lockDeadline && attempts_ != kCancelled) {
        platform::WaitUntil(std::min(lockDeadline, steady_clock::now() + milliseconds(100)), [this] { return attempts_ == kCancelled; });
        locked = runLock.TryLock();
    }
    if (locked == platform::FileLock::Result::Busy) {
        outcome_ = RunOutcome::RunInProgress;
        SetRunStatus(kOtherRunInProgress);
        raise(Events.endOfRun);
        FinishRun();
        return;
    }
    if (locked == platform::FileLock::Result::Unavailable)
        base::WriteLog("The run lock cannot be taken: " + platform::ProgramDirectory() + base::kRunLockFileName);
    try {
        AttemptLoop();
    } catch (const std::exception& e) {
        // A failure outside the attempts (an unreadable spam database or address list, a
        // settings file that refuses a write): reported, and the run ends as after its last
        // attempt, so that the scheduler may start the next one.
        outcome_ = RunOutcome::Failed;
        base::ReportUnhandledError("ClearingRun", e);
        base::GuardHandler("ClearingRun", [this] { raise(Events.endOfRun); });
    }
    FinishRun();
}

void ClearingRun::WaitUnlessCancelled(double seconds)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
    platform::WaitUntil(deadline, [this] { return attempts_ == kCancelled; });
}

void ClearingRun::FinishRun()
{
    // Once per run, after its last attempt: a failed attempt that is retried must not end run
    // mode, and the program must not end twice.
    if (runFinished_)
        return;
    runFinished_ = true;
    base::GuardHandler("ClearingRun", [] {
        if (base::State().switches.run) {
            base::WriteLog("Stopped - end of Run mode");
            base::RemoveRunningFlag();
            callHook(Hooks().endProgram);
        }
        callHook(Hooks().finishActivity);
    });
}

void ClearingRun::AttemptLoop()
{
    SetRunStatus("Setting Up");
    detect::RefreshSpamDatabase();
    spamsThisRun_ = 0;
    detect::DropAddressLists();
    updateArrived_ = false;
    lastMessageReached_ = false;
    outcome_ = RunOutcome::NotRun;

    const auto& s = settings::Settings();
    journal_.Load(s.pop3ServerAddress + " " + s.login);
    counted_.clear();
    uniqueIds_.clear();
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
    RunOutcome failureOutcome = RunOutcome::AttemptsUsedUp;
    while (attempts_ > 0) {
        try {
            retrievals_.clear();
            msRemotePOP1.UpdateInfo();
            if (s.stayConnected && dialUp)
                ras_->SetOwnsConnection(false);
            msRemotePOP1.TransferData();
            // QUIT was answered: every deletion of the run has taken effect.
            journal_.Clear();
            attempts_ = kSucceeded;
            outcome_ = RunOutcome::Completed;
        } catch (const std::exception& e) {
            failure = e.what();
            // A refused login ends the run at once: the server's reply need not say "password".
            // A login the server could not serve now (mailbox in use, a temporary failure) is
            // retried like any other failure, whatever its text says.
            const bool loginRefused = dynamic_cast<const net::ELoginRefused*>(&e) != nullptr;
            const bool loginUnavailable = dynamic_cast<const net::ELoginUnavailable*>(&e) != nullptr;
            failureOutcome = dynamic_cast<const TrashWriteError*>(&e) ? RunOutcome::TrashNotWritable
                                                                      : RunOutcome::AttemptsUsedUp;
            if (loginRefused || (!loginUnavailable && base::LowerCase(failure).find("password") != std::string::npos)) {
                platform::ShowBox(platform::BoxKind::Error,
                                  "<" + failure + "> reported. This may be caused by either a wrong password or a wrong Username",
                                  platform::Button::Ok | platform::Button::Help, kPasswordHelpTopic);
                attempts_ = 0;
                failureOutcome = RunOutcome::LoginRefused;
            } else if ((dynamic_cast<const net::EPermanentError*>(&e) != nullptr ||
                        failureOutcome == RunOutcome::TrashNotWritable) && attempts_ > 0) {
                // An untrusted certificate, a host name that does not exist, a trash file on a
                // full or read-only disk: nine more attempts would meet the same answer, each
                // fetching the spam again. The spam stays on the server for the next run.
                attempts_ = 0;
            } else if (attempts_ > 0) {
                attempts_ -= 1;
            }
            SetRunStatus(failure);
            if (attempts_ == kCancelled) {
                // Cancelled (by the user or a signal): no attempt follows, so nothing is waited for.
                try {
                    msRemotePOP1.Cancel();
                } catch (const std::exception&) {
                    if (ras_)
                        ras_->NoticeDisconnected();
                }
                break;
            }
            WaitUnlessCancelled(ErrorShowSeconds);
            try {
                msRemotePOP1.Cancel();
            } catch (const std::exception&) {
                if (ras_)
                    ras_->NoticeDisconnected();
            }
            SetRunStatus("Waiting to try again");
            WaitUnlessCancelled(RetryWaitSeconds);
        }
    }
    if (attempts_ == 0) {
        outcome_ = failureOutcome;
        raise(Events.endOfRun);
        base::ReportError("running/191: ", failure);
    }
    if (attempts_ == kSucceeded && s.collectAfterwards && Hooks().collectMail)
        Hooks().collectMail([this](const std::string& text) { SetRunStatus(text); });
}

void ClearingRun::ProgressStatus(int num)
{
    SetRunStatus(ProgressText(num + 1, msRemotePOP1.MessageCount(), spamsThisRun_));
    raise(Events.grandTotal, "Grand total: " + StatisticsText());
}

std::string ClearingRun::UniqueIdOf(int num) const
{
    return static_cast<size_t>(num) < uniqueIds_.size() ? uniqueIds_[static_cast<size_t>(num)] : std::string();
}

void ClearingRun::NextInfoUpdated(int num)
{
    raise(Events.classified, 0);
    const std::string headerText = HeaderTextOf(msRemotePOP1.Info().Items(num).Headers);
    const std::string uniqueId = UniqueIdOf(num);
    // A message an earlier attempt of this run has counted is not counted again, nor one whose
    // record an earlier run has put into the trash: it was counted when that happened.
    const bool inTrash = journal_.Holds(uniqueId);
    const bool firstMeeting = uniqueId.empty() || (counted_.insert(uniqueId).second && !inTrash);
    auto& s = settings::Settings();
    if (firstMeeting)
        s.messageTotal += 1;
    const int spamCode = detect::IsSpam(headerText);
    ProgressStatus(num);
    raise(Events.classified, spamCode > 0 ? spamCode : 0);
    if (spamCode > 0) {
        if (firstMeeting) {
            spamsThisRun_ += 1;
            s.spamTotal += 1;
        }
        ProgressStatus(num);
        if (inTrash) {
            // Its complete record went into the trash in an earlier attempt or run whose
            // deletions did not take effect: only the deletion is repeated.
            base::WriteLog("Already in the trash: message " + std::to_string(num + 1) + " (" + uniqueId + ")");
        } else {
            // The client sends DELE only once the message has arrived whole and its record is
            // complete in the trash file; a record that fails raises, and the message stays.
            retrievals_[num] = spamCode;
            msRemotePOP1.Retrieve(num);
        }
        msRemotePOP1.Delete(num);
    } else if (spamCode == detect::spamcode::kDatabaseUpdate) {
        base::WriteLog("fc" + std::to_string(num));
        base::WriteLog("FC" + std::to_string(msRemotePOP1.MessageCount()));
        if (inTrash) {
            // Found forged and trashed by an earlier attempt or run: only the deletion is repeated.
            base::WriteLog("Already in the trash: message " + std::to_string(num + 1) + " (" + uniqueId + ")");
            msRemotePOP1.Delete(num);
        } else {
            // Applied when it has arrived whole and carries the publisher's signature; a forged
            // one is trashed and deleted then (MessageEnd).
            retrievals_[num] = spamCode;
            msRemotePOP1.Retrieve(num);
        }
    }
    if (num + 1 == msRemotePOP1.MessageCount())
        lastMessageReached_ = true;
}

void ClearingRun::MessageBegin(int num)
{
    unstuff_ = DotStuffingRemover();
    const auto found = retrievals_.find(num);
    const int spamCode = found == retrievals_.end() ? 0 : found->second;
    if (spamCode > 0)
        trash_.Begin(spamCode);
    updateText_.clear();
    updateTooLarge_ = false;
}

void ClearingRun::MessagePiece(int num, std::string_view piece)
{
    const auto found = retrievals_.find(num);
    const int spamCode = found == retrievals_.end() ? 0 : found->second;
    if (spamCode > 0) {
        trash_.Write(unstuff_(piece));
    } else if (spamCode == detect::spamcode::kDatabaseUpdate && !updateTooLarge_) {
        // No real update comes near this size; a larger one is not kept in memory.
        updateTooLarge_ = updateText_.size() + piece.size() > kMaxUpdateMessageBytes;
        if (updateTooLarge_)
            std::string().swap(updateText_);
        else
            updateText_ += unstuff_(piece);
    }
}

void ClearingRun::MessageEnd(int num, bool complete)
{
    const auto found = retrievals_.find(num);
    const int spamCode = found == retrievals_.end() ? 0 : found->second;
    retrievals_.erase(num);
    if (!complete) {
        trash_.Abort();
        std::string().swap(updateText_);
        return;
    }
    if (spamCode > 0) {
        trash_.Commit([&](const TrashRecordPlace& place) { journal_.Add(UniqueIdOf(num), place); });
    } else if (spamCode == detect::spamcode::kDatabaseUpdate) {
        const bool forged = updateTooLarge_ ? false : ApplyUpdateMessage(updateText_);
        if (updateTooLarge_)
            base::WriteLog("Update message not applied: message " + std::to_string(num + 1) + " is too large");
        if (forged) {
            // A forgery is spam: its record goes into the trash, and then it is deleted.
            base::WriteLog("Forged database update: the message is spam");
            trash_.Begin(detect::spamcode::kForgedUpdate);
            trash_.Write(updateText_);
            trash_.Commit([&](const TrashRecordPlace& place) { journal_.Add(UniqueIdOf(num), place); });
            spamsThisRun_ += 1;
            settings::Settings().spamTotal += 1;
            ProgressStatus(num);
            msRemotePOP1.Delete(num);
        }
        std::string().swap(updateText_);
    }
}

void ClearingRun::MakeTrashDurable()
{
    // The journal after the trash: a journal line on disk whose record is not would name a
    // message that is nowhere (the journal's load checks that too).
    trash_.Sync();
    journal_.Sync();
}

bool ClearingRun::ApplyUpdateMessage(const std::string& contents)
{
    bool forged = false;
    const std::string dir = platform::ProgramDirectory();
    try {
        std::istringstream stream(contents);
        msMessage1.Clear();
        msMessage1.LoadFromStream(stream);
        if (msMessage1.Attachments.Count() == 1) {
            // The attachment is saved under a name of ours: a name chosen by the sender could
            // replace spambase.dat or another of the program's files before it was checked.
            msMessage1.Attachments.Items(0).SetFileName(base::kUpdateAttachmentFileName);
            msMessage1.SaveAttachment(0, dir);
            const int code = detect::ApplyUpdateFile(dir + base::kUpdateAttachmentFileName);
            updateArrived_ = updateArrived_ || code == 0;
            forged = detect::IsForgedUpdate(code);
            removeProgramFile(base::kUpdateAttachmentFileName);
        } else {
            // The publisher sends one signed file; anything else only looks like an update.
            forged = true;
        }
    } catch (const std::exception& e) {
        base::WriteLog("Update message not applied: " + std::string(e.what()));
    }
    msMessage1.DeleteTempFiles();
    return forged;
}

void ClearingRun::InfoUpdated()
{
    if (msRemotePOP1.MessageCount() == 0)
        lastMessageReached_ = true;
}

void ClearingRun::Closed()
{
    // Each step runs whatever the one before it did: a settings file that refuses the
    // statistics must not keep the program from ending its run.
    base::GuardHandler("running/Closed", [] { SaveStatistics(); });
    const auto& s = settings::Settings();
    if (!s.stayConnected && ras_ && !ras_->Service().empty()) {
        base::GuardHandler("running/Closed", [this] { ras_->HangUp(); });
        SetRunStatus("Hang Up Requested");
    }
    // The run goes out of sight here; FinishActivity follows at the end of these steps, after
    // the notice and the trash review: in run mode it ends the program, and a review opened
    // after that could not ask its questions.
    if (lastMessageReached_)
        raise(Events.endOfRun);
    if (updateArrived_) {
        base::GuardHandler("running/Closed", [] {
            platform::ShowNotification(kUpdateNotice, base::kApplicationTitle, true);
            detect::WarnIfDatabaseOverflow();
        });
    }
    if (spamsThisRun_ > 0 && s.reviewTrash)
        base::GuardHandler("running/Closed", [] { callHook(Hooks().reviewTrash); });
    // Inside the attempt loop the run ends when the loop has ended (FinishRun); a close outside
    // it ends the run here.
    if (!attemptLoopActive_)
        FinishRun();
}

void ClearingRun::Cancel() { Abandon(RunOutcome::Cancelled); }

void ClearingRun::Abandon(RunOutcome why)
{
    outcome_ = why;
    base::GuardHandler("running/Cancel", [] { SaveStatistics(); });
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
        base::GuardHandler("running/Cancel", [this] { ras_->HangUp(); });
    if (!closeFailure.empty())
        base::WriteLog("Cancel: " + closeFailure);
    raise(Events.cancelled);
    // A run whose attempt loop is going ends when the loop has ended (at once: a cancelled
    // attempt waits for nothing); one that never started ends here.
    if (!attemptLoopActive_) {
        runFinished_ = false;
        FinishRun();
    }
}

} // namespace run
