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

// Called for every message the run retrieves. The message is staged in the program directory
// and read back; when the spam code is above 0 a record is appended to trash.dat and forced to
// disk before this returns, and the message is written to the debug log. Throws
// TrashWriteError (record not written, staging file kept) when any step fails.
//
// `placing` (may be empty) is told where the record's bytes will go, before they are written:
// the trash file's length before the append and the number of bytes appended (a leading CR LF
// included), so that the trash journal can name the record before it exists.
using RecordPlacing = std::function<void(std::uint64_t offset, std::uint64_t length)>;
void AppendTrashRecord(std::string_view message, int spamCode, const RecordPlacing& placing = {});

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
