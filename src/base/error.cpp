#include "base/error.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "platform/Dialogs.h"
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

void RemoveRunningFlag() { std::remove((platform::ProgramDirectory() + kRunningFlagName).c_str()); }

void ReportFatal(const std::string& place, const std::string& message)
{
    const std::string text = ErrorReportText(place, message);
    WriteLog(text);
    platform::ShowBox(platform::BoxKind::Error, text, platform::Button::Ok);
    RemoveRunningFlag();
    std::exit(1);
}

} // namespace base
