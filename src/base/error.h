#pragma once
// The uniform reaction to unexpected failures: an error report naming the place, the
// checkpoint code and the message, written to the debug log and shown in a message box.

#include <exception>
#include <string>

namespace base {

// "Error in " + place + "." + checkpoint + " with " + message.
std::string ErrorReportText(const std::string& place, const std::string& message);

// Logs the report and shows it in a warning box with an OK button; returns.
void ReportError(const std::string& place, const std::string& message);

// The application error handler, for a failure that reached an event handler, a timer or a
// slot: writes where it was raised to the debug log (for the program's own errors), then
// ReportError(place, "UH " + message). The program goes on.
void ReportUnhandledError(const std::string& place, const std::exception& e);
void ReportUnhandledError(const std::string& place, const std::string& message);

// Runs the work of an event handler. An exception it raises goes no further: it is reported
// through ReportUnhandledError naming `place`. Returns false when the work raised.
template <class Work>
bool GuardHandler(const std::string& place, Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ReportUnhandledError(place, e);
    } catch (...) {
        ReportUnhandledError(place, "unknown error");
    }
    return false;
}

// Deletes Running.flg in the program directory: outside tools read it as "the program runs".
void RemoveRunningFlag();

// Logs the report, shows it in an error box with an OK button, deletes Running.flg in the
// program directory and ends the process with exit status 1. Never returns.
[[noreturn]] void ReportFatal(const std::string& place, const std::string& message);

} // namespace base
