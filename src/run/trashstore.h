#pragma once
// The trash file: trash.dat in the program directory, the concatenation of trash records, oldest
// first. A record is a separator line "X-Sorrelind-Inserted: <date> <time> Spam code: <code text>
// Status: <letter>", CR LF, the complete message as retrieved, CR LF. The status letter is "?"
// until the record has been viewed in the review window, then "V".
//
// A separator is the separator text at the very start of the file or right after a CR LF, in
// any letter case; everything else is record content.

#include "platform/Error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace run {

inline constexpr std::string_view kTrashSeparator = "X-Sorrelind-Inserted: ";
// Records held in memory and kept by a load; older ones are dropped.
inline constexpr int kTrashCapacity = 9999;

// The trash record could not be written completely and flushed to disk. The trash file is left
// as it was before the attempt; the message must stay on the server.
class TrashWriteError : public platform::Error {
public:
    using platform::Error::Error;
};

// Full path of trash.dat.
std::string TrashFilePath();

// The separator line (without CR LF) for a record written now with this spam code.
std::string TrashSeparatorLine(int spamCode);

// Where a complete record lies in trash.dat, and a hash of its bytes, so that a later reader can
// tell it is still there and whole.
struct TrashRecordPlace {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
};

// The hash of TrashRecordPlace over `bytes`, continuing from `hash` (start with kTrashHashStart).
inline constexpr std::uint64_t kTrashHashStart = 14695981039346656037ull;
std::uint64_t TrashHash(std::string_view bytes, std::uint64_t hash = kTrashHashStart);

// The run's trash records, written straight into trash.dat piece by piece as a message arrives,
// so that no message needs to be whole in memory. A record is complete in the file once Commit
// has returned, and on disk once Sync has: a run calls Sync once, before QUIT lets the server
// remove what the records hold. The file is opened for each record, so that a trash review that
// rewrites the file meanwhile never loses a record to an old handle.
//
// Whatever fails leaves no part of the record behind: the file is cut back to its length before
// the record (a missing CR LF added in front of it included), and TrashWriteError raised.
class TrashWriter {
public:
    TrashWriter() = default;
    ~TrashWriter();
    TrashWriter(const TrashWriter&) = delete;
    TrashWriter& operator=(const TrashWriter&) = delete;

    // Starts a record of a message with this spam code (above 0): a file that does not end in
    // CR LF (a record torn by a crash) gets CR LF first, then the separator line.
    void Begin(int spamCode);
    // Appends message bytes (dot-stuffing already removed).
    void Write(std::string_view bytes);
    // Ends the record, logs the message (its first kLoggedMessageBytes) and tells where it lies.
    // `complete` (may be empty) is told the place as soon as the record's last byte is written,
    // before anything else is done: the trash journal names the record at once, so that a crash
    // in what follows cannot leave a whole record that no journal line names.
    TrashRecordPlace Commit(const std::function<void(const TrashRecordPlace&)>& complete = {});
    // Cuts an unfinished record back; nothing when none is open.
    void Abort();
    // Forces every record written since the last Sync to disk: trash.dat and its directory.
    void Sync();
    bool RecordOpen() const { return fd_ >= 0; }

private:
    [[noreturn]] void Fail(const std::string& what, int err);
    void Put(std::string_view bytes);

    int fd_ = -1;
    std::uint64_t before_ = 0;       // the file's length before the record
    std::uint64_t recordStart_ = 0;  // where the separator line begins
    std::uint64_t written_ = 0;      // bytes of the record so far
    std::uint64_t messageBytes_ = 0; // bytes of the message so far
    std::uint64_t hash_ = kTrashHashStart;
    int spamCode_ = 0;
    std::string logged_;
    bool unsynced_ = false;
};

// How much of a trashed message the debug log keeps.
inline constexpr std::size_t kLoggedMessageBytes = 1 << 20;

// One complete record of a message with a spam code above 0, appended and forced to disk before
// this returns, the message logged; a spam code of 0 or below writes nothing. Throws
// TrashWriteError (the file left as it was) when any step fails.
void AppendTrashRecord(std::string_view message, int spamCode);

// Whether trash.dat holds the complete record at this place (same bytes as when written).
bool TrashHoldsRecord(const TrashRecordPlace& place);

// Positions (0-based) of every separator in the text, in order.
std::vector<size_t> TrashSeparators(std::string_view text);

// The review window's copy of the trash file, from LoadTrash until it has been saved.
class TrashStore {
public:
    struct Row {
        char status;         // '?' or 'V' (anything below '?' shows as '?')
        std::string from;    // first "From: " value of the record
        std::string subject; // first "Subject: " value of the record
    };

    // Reads trash.dat (missing reads as empty) and keeps at most kTrashCapacity records.
    void LoadTrash();
    const std::string& text() const { return text_; }
    int recordCount() const { return static_cast<int>(starts_.size()); }

    // One row per record, oldest first.
    std::vector<Row> ParseTrash() const;
    // Record k (1-based): separator line, CR LF and message, without the record's final CR LF.
    std::string RecordText(int k) const;
    // Turns a "?" status letter of record k into "V".
    void MarkViewed(int k);
    // Removes the first n records (1 <= n < recordCount()).
    void DropEarliest(int n);
    // Replaces trash.dat with the text; records a run appended to the file since LoadTrash are
    // kept after it. An empty text leaves the file unchanged.
    void SaveTrash();

private:
    void reindex();
    size_t recordLength(int k) const;
    size_t separatorLineEnd(int k) const;

    std::string text_;
    std::vector<size_t> starts_;
    // What the file held when it was loaded, to recognise records appended meanwhile.
    size_t loadedFileSize_ = 0;
    std::string loadedFileTail_;
};

} // namespace run
