#pragma once
// The debug log: DebugLog.txt in the program directory, one entry per write, opened and closed
// for every entry so other programs may read it at any time between entries.
//
// An entry is the locale's short date, a blank, the locale's long time, ": ", the text, CR LF.

#include <string>
#include <string_view>

namespace base {

inline constexpr const char* kDebugLogName = "DebugLog.txt";
// The log is cut to this many bytes at the start of every clearing run.
inline constexpr long kDebugLogKeepBytes = 100000;

// The checkpoint code quoted by every error report. Code assigns it a number before a step that
// may fail; it simply holds the last number assigned. WriteLog leaves it at 299.
extern int Checkpoint;

// Full path of the debug log in the program directory.
std::string DebugLogPath();

// The current local date and time as people read them: the locale's short date, a blank, the
// locale's long time (without a time zone).
std::string LocalDateTimeText();

// The entry prefix for the current moment: LocalDateTimeText() + ": ".
std::string LogTimestamp();

// Appends one entry. When the log cannot be opened or written the entry is lost silently:
// reporting the failure would write to the log again.
void WriteLog(std::string_view text);

} // namespace base
