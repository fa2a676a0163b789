#include "platform/DesktopEntry.h"

#include "platform/ProfileFile.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Field codes stand for files, URLs, the icon and the name the launcher passes; a program
// started to collect mail gets none of them.
std::string withoutFieldCodes(const std::string& exec)
{
    std::string out;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%' || i + 1 >= exec.size()) {
            out += exec[i];
            continue;
        }
        ++i;
        if (exec[i] == '%')
            out += '%';
    }
    return out;
}

} // namespace

bool IsDesktopEntry(const std::string& path)
{
    constexpr std::string_view kExtension = ".desktop";
    if (path.size() < kExtension.size())
        return false;
    std::string tail = path.substr(path.size() - kExtension.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == kExtension;
}

EntryCommand SplitCommandLine(const std::string& commandLine)
{
    const std::string line = trimmed(commandLine);
    EntryCommand command;
    std::size_t end;
    if (!line.empty() && line.front() == '"') {
        end = line.find('"', 1);
        command.program = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? line.size() : end + 1;
    } else {
        end = std::min(line.find_first_of(" \t"), line.size());
        command.program = line.substr(0, end);
    }
    command.parameters = trimmed(line.substr(end));
    return command;
}

EntryCommand DesktopEntryCommand(const std::string& path)
{
    const ProfileFile entry(path, ProfileAccess::Shared);
    EntryCommand command = SplitCommandLine(withoutFieldCodes(entry.ReadString("Desktop Entry", "Exec", "")));
    command.directory = entry.ReadString("Desktop Entry", "Path", "");
    return command;
}

} // namespace platform
