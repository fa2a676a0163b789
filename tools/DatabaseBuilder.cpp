#include "tools/DatabaseBuilder.h"

#include "base/crypt.h"
#include "base/ParseField.h"
#include "detect/SpamDatabase.h"

#include <fstream>
#include <sstream>

namespace tools {

namespace {

constexpr int kFirstListField = detect::kSendersField;

std::string readSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BuildError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Bytes that may not stand inside a field: the field markers (the first occurrence of each
// delimits a field, so one inside an entry would cut the database apart) and byte 1 (the
// descrambled text ends before the first one).
bool isForbiddenByte(unsigned char c)
{
    return c == 1 || (c >= detect::kSendersField && c <= detect::kVersionField + 1) ||
           c == detect::kChecksumField || c == detect::kChecksumField + 1;
}

void checkEntry(const std::string& entry, const char* sourceName)
{
    for (unsigned char c : entry) {
        if (isForbiddenByte(c))
            throw BuildError(std::string(sourceName) + ": the entry \"" + entry +
                             "\" holds the byte " + std::to_string(c) +
                             ", which the database format reserves");
    }
}

void checkField(const std::string& text, const char* what)
{
    for (unsigned char c : text) {
        if (isForbiddenByte(c))
            throw BuildError(std::string(what) + " holds the reserved byte " + std::to_string(c));
    }
}

std::string marked(int n, const std::string& field)
{
    return std::string(1, static_cast<char>(n)) + field;
}

} // namespace

std::vector<std::string> ParseSourceList(std::string_view text)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blanks around an unquoted entry are a slip of the editor, not part of the entry.
        line = base::TrimText(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        entries.emplace_back(line);
    }
    return entries;
}

DatabaseSources ReadDatabaseSources(const std::string& directory)
{
    const std::string dir =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    DatabaseSources sources;
    for (std::size_t i = 0; i < kListSourceNames.size(); ++i)
        sources.lists[i] = ParseSourceList(readSource(dir + kListSourceNames[i]));

    // The version file holds header-like lines; comments are skipped like in the lists.
    std::string version;
    for (const std::string& line : ParseSourceList(readSource(dir + kVersionSourceName)))
        version += line + "\r\n";
    sources.sequence = std::string(base::TrimText(base::GetHeaderField("Sequence: ", version)));
    sources.date = std::string(base::TrimText(base::GetHeaderField("Date: ", version)));
    if (sources.sequence.empty())
        throw BuildError(dir + kVersionSourceName + " has no \"Sequence: \" line");
    return sources;
}

std::string BuildDatabaseText(const DatabaseSources& sources)
{
    std::string text;
    std::string checksums = "\r\n";
    for (std::size_t i = 0; i < sources.lists.size(); ++i) {
        const int number = kFirstListField + static_cast<int>(i);
        if (sources.lists[i].empty())
            throw BuildError(std::string(kListSourceNames[i]) +
                             " has no entries; the program rejects a database with an empty list");
        // A list field begins and ends with CR LF, so every line lies between two of them.
        std::string field = "\r\n";
        for (const std::string& entry : sources.lists[i]) {
            checkEntry(entry, kListSourceNames[i]);
            field += entry + "\r\n";
        }
        text += marked(number, field);
        checksums += std::to_string(number) + ": " +
                     std::to_string(detect::FieldChecksum(field)) + "\r\n";
    }

    const std::string version = "\r\nFormat: " + std::string(detect::kDatabaseFormatMarker) +
                                "\r\nSequence: " + sources.sequence + "\r\nDate: " +
                                sources.date + "\r\n";
    checkField(version, "the sequence or date");
    text += marked(detect::kVersionField, version);
    text += static_cast<char>(detect::kVersionField + 1);
    text += marked(detect::kChecksumField, checksums);
    text += static_cast<char>(detect::kChecksumField + 1);

    // Text after the last marker belongs to no field; blanks there bring a small database up to
    // the size the program insists on.
    if (text.size() < detect::kMinimumDatabaseSize)
        text.append(detect::kMinimumDatabaseSize - text.size(), ' ');
    return text;
}

std::string BuildDatabaseFile(const DatabaseSources& sources)
{
    return base::ScrambleText(BuildDatabaseText(sources), detect::kDatabaseSaltPosition);
}

} // namespace tools
