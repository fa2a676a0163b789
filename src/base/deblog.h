#pragma once
// The debug log: DebugLog.txt in the program directory, one entry per write, each entry on disk
// before WriteLog returns, so other programs may read the log at any time between entries.
// Outside a DebugLogSession the file is opened and closed for every entry; inside one (a clearing
// run, a test run) it stays open and every entry is flushed.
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

// While a session lives, the debug log of the program directory stays open: each entry is
// appended and flushed (one write, no open and close), and the local time zone and the locale's
// formats are read once, when the session begins, instead of for every entry. Sessions nest; the
// outermost one closes the file. Entries for another program directory than the one the session
// began in are written as without a session. Never fails: a log that cannot be opened is
// written as without a session.
class DebugLogSession {
public:
    DebugLogSession();
    ~DebugLogSession();
    DebugLogSession(const DebugLogSession&) = delete;
    DebugLogSession& operator=(const DebugLogSession&) = delete;
};

} // namespace base
