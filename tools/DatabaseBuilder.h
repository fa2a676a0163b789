#pragma once
// The publisher's side of the spam database: turns the plain text sources (one file per list,
// plus the sequence and date) into a database or update file the program loads.
//
// Source format: one entry per line. Blank lines and lines beginning with "#" are comments.
// Blanks around an entry are dropped; an entry that must begin or end with blanks is written
// between double quotes, which are not part of it. CR LF and LF line ends are both read.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// A source that cannot be read or turned into a database; the message names the file or list.
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The source file of each list field, in field order 200 to 205.
inline constexpr std::array<const char*, 6> kListSourceNames = {
    "senders.txt", "domains.txt", "mailers.txt", "header-phrases.txt", "relays.txt", "subjects.txt"};
// "Sequence: " and "Date: " lines for the version block.
inline constexpr const char* kVersionSourceName = "version.txt";

struct DatabaseSources {
    std::array<std::vector<std::string>, 6> lists; // fields 200 to 205
    std::string sequence;
    std::string date;
};

// The entries of one source file's text.
std::vector<std::string> ParseSourceList(std::string_view text);

// Reads every source file of a directory. Throws BuildError for a missing file or a version
// file without a sequence.
DatabaseSources ReadDatabaseSources(const std::string& directory);

// The plain database text: the six list fields, the version block with the format marker and the
// checksum block, each between its marker bytes, padded to the minimum size the program accepts.
// Throws BuildError when a list is empty or an entry holds a byte the format cannot carry (a
// marker byte, which would cut the field short, or byte 1, which ends the scrambled text).
std::string BuildDatabaseText(const DatabaseSources& sources);

// BuildDatabaseText scrambled as the program reads it.
std::string BuildDatabaseFile(const DatabaseSources& sources);

} // namespace tools
