#pragma once
// What the trash review window does, without the window: it holds the review's copy of the
// trash file from opening to the close step, marks records as viewed, chooses the text the
// message pane shows, exports and saves records, offers a record's senders for the "Always
// accept" list, checks the retained count and trims and saves the trash at the close step.
//
// Messages to the user go through platform::dialogs(), the save dialog through
// platform::fileDialogs() and opening a file through platform::OpenWithShell.

#include "run/trashstore.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace run {

// The retained count's range.
inline constexpr int kMinRetained = 10;
inline constexpr int kMaxRetained = 9999;

// The box shown when the trash file holds no record.
std::string NoSpamStoredText();
// The error box of an invalid retained count; `fieldCaption` is the label as the user reads it.
std::string RetainRangeText(std::string_view fieldCaption);
// The question before an address goes on the "Always accept" list.
std::string AlwaysAcceptQuestion(std::string_view address);

// The count in the text (blanks at either end ignored, anything not a number counts as 0), or
// nullopt when it is not between kMinRetained and kMaxRetained.
std::optional<int> RetainedCount(std::string_view text);

// The folder "Exported Messages" in the program directory, with a trailing "/".
std::string ExportFolder();
// ExportFolder() + the first 8 upper-case hex digits of the MD5 digest of the first 256
// characters of the record text + ".TXT": the same record always gets the same name.
std::string ExportFileName(std::string_view recordText);

// The text after the record's first empty line, or the whole record when it has none.
std::string RecordBody(std::string_view recordText);
// The message of a record: everything after its separator line, as a mail program reads it.
std::string RecordMessage(std::string_view recordText);

// The sender addresses of a record that may be offered for the "Always accept" list: each
// address of From, then Reply-To, then To (lower-cased), every address once, none that occurs
// in the user's own addresses.
std::vector<std::string> AlwaysAcceptCandidates(std::string_view recordText);

// The filters of the save dialog, in order: text file, all files, mail message.
enum class SaveFilter { Text = 0, All = 1, MailMessage = 2 };
// The name chosen in the save dialog, completed with the filter's extension (the default
// extension for "All Files") when it has none.
std::string SavePath(const std::string& chosen, SaveFilter filter);

class TrashReview {
public:
    // Starts a review: the tick marks from ShowHeadersisDefault, the trash file read afresh
    // (at most kTrashCapacity records). Throws base::FileError when the file exists but cannot
    // be read; the review then holds no record and saving it leaves the file alone.
    void Open();

    int recordCount() const { return store_.recordCount(); }
    std::vector<TrashStore::Row> Rows() const { return store_.ParseTrash(); }
    const TrashStore& store() const { return store_; }

    // "Show Headers" and its stored default.
    bool ShowHeaders() const { return showHeaders_; }
    bool ShowHeadersDefault() const { return showHeadersDefault_; }
    void ToggleShowHeaders() { showHeaders_ = !showHeaders_; }
    // Inverts the default and writes it to the settings file at once.
    void ToggleShowHeadersDefault();

    // Showing record k (1-based). A change of the selection first resets "Show Headers" to its
    // default. The record is marked viewed; the result says whether its status letter changed
    // and what the message pane shows.
    struct Shown {
        bool becameViewed = false;
        std::string paneText;
    };
    Shown Show(int k, bool selectionChanged);

    // The context menu's commands on record k.
    void OpenInTextEditor(int k);
    void SaveMessageAs(int k);
    void AddToAlwaysAccept(int k);

    // Checks the retained count typed in the field. Valid: written as Retains to the settings
    // file. Invalid: the error box with a Retry button, and false.
    bool AcceptRetainedCount(const std::string& fieldText, std::string_view fieldCaption);

    // The close step: checks the retained count; when it is valid, drops the oldest records
    // beyond it, saves the trash file (keeping records a run appended meanwhile) and calls
    // `hide`. Returns false (nothing trimmed, saved or hidden) when the count is invalid.
    bool CloseStep(const std::string& fieldText, std::string_view fieldCaption, const std::function<void()>& hide);

    // Saves the review's copy as it stands, without trimming (before a review reopens while
    // the window is still shown, so its viewed marks are not lost).
    void Keep();

private:
    // MarkViewed, then the record text: what every command works on.
    std::string markAndTake(int k);

    TrashStore store_;
    bool showHeaders_ = false;
    bool showHeadersDefault_ = false;
};

} // namespace run
