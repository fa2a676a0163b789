#include "base/error.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstdlib>

namespace base {

std::string ErrorReportText(const std::string& place, const std::string& message)
{
    return "Error in " + place + "." + std::to_string(Checkpoint) + " with " + message;
}

void ReportError(const std::string& place, const std::string& message)
{
    const std::string text = ErrorReportText(place, message);
    WriteLog(text);
    platform::ShowBox(platform::BoxKind::Warning, text, platform::Button::Ok);
}

void ReportUnhandledError(const std::string& place, const std::exception& e)
{
    if (const std::string at = platform::RaisedAt(e); !at.empty())
        WriteLog("Raised at " + at);
    ReportUnhandledError(place, e.what());
}

void ReportUnhandledError(const std::string& place, const std::string& message)
{
    try {
        ReportError(place, "UH " + message);
    } catch (...) {
        // The report itself failed (no memory, a box that could not be shown): nothing is left
        // to tell, and the handler must not raise.
    }
}

void RemoveRunningFlag() { std::remove((platform::ProgramDirectory() + kRunningFlagName).c_str()); }

void ReportFatal(const std::string& place, const std::string& message)
{
    const std::string text = ErrorReportText(place, message);
    WriteLog(text);
    platform::ShowBox(platform::BoxKind::Error, text, platform::Button::Ok);
    RemoveRunningFlag();
    std::exit(kExitError);
}

} // namespace base
