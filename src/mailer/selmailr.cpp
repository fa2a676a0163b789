#include "mailer/selmailr.h"

#include "mailer/MailerSection.h"

#include "base/FileNames.h"
#include "base/ParseField.h"
#include "base/readastr.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/Services.h"
#include "platform/Shell.h"
#include "platform/TextLines.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace mailer {

bool IsMailerDataExtension(const std::string& lowerExtension)
{
    return lowerExtension == "mailerdata" || lowerExtension == "mld14" || lowerExtension == "mai" ||
           lowerExtension == "mld";
}

namespace {

// A line that begins with "[" and whose first "]" is its last character names a section.
std::optional<std::string_view> sectionLine(std::string_view line)
{
    if (line.empty() || line.front() != '[' || line.find(']') != line.size() - 1)
        return std::nullopt;
    return line.substr(1, line.size() - 2);
}

} // namespace

std::vector<std::string> MergeMailerData(const std::string& path, const std::string& databasePath)
{
    const std::string content = base::ReadFileString(path);
    platform::ProfileFile database(databasePath, platform::ProfileAccess::Shared);
    std::vector<std::string> imported;
    std::optional<std::string> section;

    for (const std::string& text : platform::SplitLines(content)) {
        const std::string_view line(text);
        if (auto name = sectionLine(line)) {
            section = std::string(*name);
            imported.push_back(*section);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !section)
            continue;
        database.WriteString(*section, line.substr(0, eq), line.substr(eq + 1));
    }
    return imported;
}

std::vector<std::string> ImportMailerData(const std::string& path)
{
    const std::vector<std::string> imported =
        MergeMailerData(path, platform::ProgramDirectory() + base::kMailerDatabaseName);

    std::error_code ec;
    if (!std::filesystem::exists(platform::ProgramDirectory() + base::kInstallerMailerFlagName, ec)) {
        std::string text = path + " was successfully used to make the following e-mail programs available to Sorrelnd::\r\n\n";
        for (const auto& name : imported)
            text += name + "\r\n";
        platform::ShowBox(platform::BoxKind::Information, text, platform::Button::Ok);
    }
    return imported;
}

namespace {
platform::ProfileFile database() { return platform::ProfileFile(MailerDatabasePath(), platform::ProfileAccess::Shared); }
} // namespace

std::vector<std::string> ListMailers()
{
    const std::string path = MailerDatabasePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw base::FileError("File not found: " + path);
    const std::string content = base::ReadFileString(path);
    std::vector<std::string> names;
    for (const std::string& text : platform::SplitLines(content))
        if (auto name = sectionLine(text))
            names.emplace_back(*name);
    return names;
}

std::string MailerValue(const std::string& name, const std::string& key, const std::string& def)
{
    return database().ReadString(name, key, def);
}

bool CanTrigger(const std::string& name) { return ReadCollectionEntry(name).triggering; }

bool CanLocate(const std::string& name) { return MailerValue(name, kKeyEXEName, "") != kCannotLocate; }

bool MailerPathValid(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void ShowMailerDetail(const std::string& name)
{
    const int context = database().ReadInteger(name, kKeyHContextNumber, kDefaultMailerHelpContext);
    const std::string helpFile = MailerValue(name, kKeyHelpFile, "");
    if (helpFile.empty()) {
        platform::ShowHelp(context);
        return;
    }
    platform::OpenWithShell(helpFile, std::to_string(context), platform::ProgramDirectory(), platform::ShowMode::Normal);
}

} // namespace mailer
