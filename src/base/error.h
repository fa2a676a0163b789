#pragma once
// The uniform reaction to unexpected failures: an error report naming the place, the
// checkpoint code and the message, written to the debug log and shown in a message box.

#include <string>

namespace base {

// "Error in " + place + "." + checkpoint + " with " + message.
std::string ErrorReportText(const std::string& place, const std::string& message);

// Logs the report and shows it in a warning box with an OK button; returns.
void ReportError(const std::string& place, const std::string& message);

// Deletes Running.flg in the program directory: outside tools read it as "the program runs".
void RemoveRunningFlag();

// Logs the report, shows it in an error box with an OK button, deletes Running.flg in the
// program directory and ends the process with exit status 1. Never returns.
[[noreturn]] void ReportFatal(const std::string& place, const std::string& message);

} // namespace base
