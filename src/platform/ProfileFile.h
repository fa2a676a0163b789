#pragma once
// INI-format profile files: the settings file sorrlind.ini and the mailer database MAILER.DAT.
//
// A line "[name]" opens a section; a line "key=value" sets one key of the current section.
// Section and key names match without regard to the case of A to Z. Every read names a default
// that a missing file, section or key yields. Every call opens, uses and closes the file; nothing
// is cached, so another program may edit the file between calls.
//
// Reading is lenient: CR LF, LF and lone CR all end lines; blanks and tabs around names and
// values are ignored; a value enclosed in matching double or single quotes loses the quotes; a
// value ends at a NUL byte and is cut to kMaxValueLength characters; lines that are neither a
// section nor a key (comments, garbage, binary bytes) are skipped. When a section or a key
// occurs more than once, the first occurrence counts for reads and for writes.
//
// Writing keeps every other line as it was and writes the whole file with CR LF line ends. The
// new content goes to a temporary file beside the target that then replaces it, so a failed
// write never leaves a half-written file. Names and values are cut at their first CR, LF or NUL,
// so a value can never inject further keys or sections into the file.

#include "platform/Error.h"

#include <string>
#include <string_view>

namespace platform {

// A write the file system refused. The message is "Unable to write to " + path.
class ProfileWriteError : public Error {
public:
    using Error::Error;
};

// Permissions of a profile file after a write.
enum class ProfileAccess {
    OwnerOnly, // 0600 after every write, whatever mode the file had: the settings file holds the
               // scrambled password, which hides it from a glance but does not protect it
    Shared,    // 0644 when a write creates it; an existing file keeps its own: data files
};

// What a write does to the folder that holds the file.
enum class ProfileFolder {
    AsItIs,    // a folder someone else chose, which may be shared: left alone
    OwnerOnly, // the program's own settings folder: made 0700 at every write
};

class ProfileFile {
public:
    // A string value longer than this is cut when read.
    static constexpr std::size_t kMaxValueLength = 1023;

    explicit ProfileFile(std::string path, ProfileAccess access = ProfileAccess::OwnerOnly,
                         ProfileFolder folder = ProfileFolder::AsItIs);

    const std::string& path() const { return path_; }

    // The value of the key, or `def` when the file, the section or the key is missing.
    // An unreadable file reads as missing. Never throws.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal text; a value of more than two characters starting "0x"/"0X" is hexadecimal
    // (up to 8 digits, so "0xFFFFFFFF" is -1). Blanks around the value are ignored; anything
    // else that is not a number in the 32-bit range yields `def`.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // An integer read; any non-zero value is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the key's value in place, or adds the key at the end of its section (and the
    // section at the end of the file). Throws ProfileWriteError when the file cannot be written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // "1" for true, "0" for false.
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Removes the key; nothing happens when it does not exist. Throws ProfileWriteError when
    // the file cannot be written.
    void DeleteKey(std::string_view section, std::string_view key);

private:
    std::string path_;
    ProfileAccess access_;
    ProfileFolder folder_;
};

// The integer rule of profile files applied to one text (see ProfileFile::ReadInteger).
int ProfileInteger(std::string_view text, int def);

} // namespace platform
