#include "platform/Autostart.h"

#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/TextLines.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kProgramName = "sorrelind";
constexpr const char* kEntryGroup = "Desktop Entry";

// An argument of an Exec= line: quoted when it holds a character the desktop's command line
// reserves, with the characters that stay special inside quotes escaped.
std::string execArgument(const std::string& arg)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (arg.find_first_of(reserved) == std::string::npos)
        return arg;
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// An Exec= value as a desktop entry string: backslashes are escaped once more, and "%" is the
// field code character.
std::string execValue(const std::string& command)
{
    std::string value;
    for (char c : command) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

} // namespace

std::string AutostartEntryPath()
{
    return ConfigHomeDirectory() + "autostart/" + kAutostartEntryName;
}

bool StartsWithSession()
{
    const std::string path = AutostartEntryPath();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    const ProfileFile entry(path, ProfileAccess::Shared);
    return entry.ReadString(kEntryGroup, "Hidden", "false") != "true" &&
           entry.ReadString(kEntryGroup, "X-GNOME-Autostart-enabled", "true") != "false";
}

std::string AutostartEntryText(std::string_view templateText, const std::string& programPath)
{
    const std::string execKey = "Exec=";
    std::string text;
    for (const std::string& line : SplitLines(templateText)) {
        if (line.compare(0, execKey.size(), execKey) == 0) {
            const std::string command = line.substr(execKey.size());
            const std::string name = command.substr(0, command.find(' '));
            if (name == kProgramName) {
                text += execKey + execValue(execArgument(programPath)) + command.substr(name.size()) + "\n";
                continue;
            }
        }
        text += line + "\n";
    }
    return text;
}

void SetStartWithSession(bool start, const std::string& shippedDirectory, const std::string& programPath)
{
    const fs::path entry = AutostartEntryPath();
    std::error_code ec;
    if (!start) {
        fs::remove(entry, ec);
        if (ec)
            throw AutostartError("Unable to remove " + entry.string() + ": " + ec.message());
        return;
    }

    const std::string templatePath = shippedDirectory + kAutostartTemplateName;
    std::ifstream in(templatePath, std::ios::binary);
    if (!in)
        throw AutostartError("The autostart template " + templatePath + " is missing");
    const std::string templateText{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    fs::create_directories(entry.parent_path(), ec);
    // Written beside the entry and renamed over it: the session never reads half an entry.
    const fs::path temp = entry.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << AutostartEntryText(templateText, programPath);
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            throw AutostartError("Unable to write to " + entry.string());
        }
    }
    fs::rename(temp, entry, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw AutostartError("Unable to write to " + entry.string());
    }
}

void SetStartWithSession(bool start)
{
    SetStartWithSession(start, ShippedDataDirectory(), ExecutableDirectory() + kProgramName);
}

} // namespace platform
