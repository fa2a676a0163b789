#include "platform/ProfileFile.h"

#include "platform/TextLines.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kLineEnd = "\r\n";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Names and values written to the file end at their first CR, LF or NUL: a line end inside a
// value would otherwise add keys or sections of the writer's choosing.
std::string_view singleLine(std::string_view s)
{
    const std::size_t end = s.find_first_of(std::string_view("\r\n\0", 3));
    return end == std::string_view::npos ? s : s.substr(0, end);
}

// The file's lines without their line ends. An unreadable file reads as an empty one; nullopt
// only tells the writer that an existing file could not be read.
std::optional<std::vector<std::string>> readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (fs::exists(path, ec))
            return std::nullopt;
        return std::vector<std::string>{};
    }
    std::string content;
    try {
        content.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        return std::nullopt; // a read error (a directory in the file's place, a failing disk)
    }
    if (in.bad())
        return std::nullopt;
    return SplitLines(content);
}

// The name of a section line "[name]", or nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimBlanks(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// The key and the raw value of a line "key=value", or nullopt for any other line.
std::optional<KeyLine> keyLine(std::string_view line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = trimBlanks(line.substr(0, eq));
    if (key.empty() || key.front() == ';' || key.front() == '[')
        return std::nullopt;
    return KeyLine{key, line.substr(eq + 1)};
}

// Where a section and a key sit in the lines of a file.
struct Location {
    std::optional<std::size_t> section;  // index of the section's header line
    std::size_t sectionEnd = 0;          // one past the section's last non-blank line
    std::optional<std::size_t> key;      // index of the key's line within the section
};

Location locate(const std::vector<std::string>& lines, std::string_view section, std::string_view key)
{
    Location loc;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = sectionName(lines[i])) {
            if (loc.section)
                break; // the section's first occurrence ends here
            if (sameName(*name, section)) {
                loc.section = i;
                loc.sectionEnd = i + 1;
            }
            continue;
        }
        if (!loc.section)
            continue;
        if (!trimBlanks(lines[i]).empty())
            loc.sectionEnd = i + 1;
        if (!loc.key) {
            auto kv = keyLine(lines[i]);
            if (kv && sameName(kv->key, key))
                loc.key = i;
        }
    }
    return loc;
}

std::string cleanValue(std::string_view raw)
{
    const std::size_t nul = raw.find('\0');
    if (nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    raw = trimBlanks(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    if (raw.size() > ProfileFile::kMaxValueLength)
        raw = raw.substr(0, ProfileFile::kMaxValueLength);
    return std::string(raw);
}

[[noreturn]] void refuse(const std::string& path) { throw ProfileWriteError("Unable to write to " + path); }

// Replaces the file by the given lines, each ending in CR LF, through a temporary file in the
// same directory. A symbolic link is followed so that the link itself stays in place.
void writeLines(const std::string& path, ProfileAccess access, ProfileFolder folder,
                const std::vector<std::string>& lines)
{
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    mode_t mode = access == ProfileAccess::OwnerOnly ? 0600 : 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // A file the user made read-only stays unwritten, as a direct write would be refused.
        if (::access(target.c_str(), W_OK) != 0)
            refuse(path);
        if (access == ProfileAccess::Shared)
            mode = st.st_mode & 07777;
    }
    if (folder == ProfileFolder::OwnerOnly)
        fs::permissions(target.parent_path().empty() ? fs::path(".") : target.parent_path(),
                        fs::perms::owner_all, fs::perm_options::replace, ec);

    std::string content;
    for (const auto& line : lines) {
        content += line;
        content += kLineEnd;
    }

    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        refuse(path);
    bool ok = ::fchmod(fd, mode) == 0;
    const char* p = content.data();
    std::size_t left = content.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        refuse(path);
    }
}

} // namespace

int ProfileInteger(std::string_view text, int def)
{
    text = trimBlanks(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        if (digits.size() > 8)
            return def;
        std::uint32_t value = 0;
        auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (err != std::errc() || end != digits.data() + digits.size())
            return def;
        return static_cast<int>(value);
    }
    // from_chars takes a leading "-" but not a leading "+".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return def;
    }
    int value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (err != std::errc() || end != text.data() + text.size())
        return def;
    return value;
}

ProfileFile::ProfileFile(std::string path, ProfileAccess access, ProfileFolder folder)
    : path_(std::move(path)), access_(access), folder_(folder)
{
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const
{
    const auto lines = readLines(path_);
    if (!lines)
        return std::string(def);
    const Location loc = locate(*lines, section, key);
    if (!loc.key)
        return std::string(def);
    return cleanValue(keyLine((*lines)[*loc.key])->value);
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    return ProfileInteger(ReadString(section, key, ""), def);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimBlanks(singleLine(section));
    key = trimBlanks(singleLine(key));
    auto lines = readLines(path_);
    if (!lines)
        refuse(path_);
    const std::string keyText = std::string(key) + "=" + std::string(singleLine(value));
    const Location loc = locate(*lines, section, key);
    if (loc.key) {
        (*lines)[*loc.key] = keyText;
    } else if (loc.section) {
        lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(loc.sectionEnd), keyText);
    } else {
        lines->push_back("[" + std::string(section) + "]");
        lines->push_back(keyText);
    }
    writeLines(path_, access_, folder_, *lines);
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void ProfileFile::DeleteKey(std::string_view section, std::string_view key)
{
    auto lines = readLines(path_);
    if (!lines)
        refuse(path_);
    const Location loc = locate(*lines, section, key);
    if (!loc.key)
        return;
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(*loc.key));
    writeLines(path_, access_, folder_, *lines);
}

} // namespace platform
