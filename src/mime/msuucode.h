#pragma once
// Uuencoding, one line at a time: a length character, then the bytes in 6-bit groups written
// with the characters "`" (0) and "!" to "_" (1 to 63). A full line holds 45 bytes as 60
// characters.

#include <string>
#include <string_view>

namespace mime {

// True for a "begin" line: the first five characters are "begin" in any case, the line is longer
// than 8 characters, and the three characters after "begin" (blanks trimmed) are a decimal number.
bool IsUUBeginLine(std::string_view line);

// The file name of a begin line: the text after "begin", the mode and their blanks (the first 10
// characters); a name in double quotes is the text up to the closing quote ("" without one),
// otherwise the text up to the first blank.
std::string UUFileName(std::string_view beginLine);

// Decodes one data line. The first character gives the byte count (a blank counts as 0); the
// characters after it give the bits, of which at most 45 bytes are taken (characters past a full
// line are ignored, missing ones count as zero bits), and the first `count` bytes are returned.
// Throws EInOutError "Invalid Character" for a character outside the alphabet and the blank.
std::string UUDecodeLine(std::string_view line);

// Encodes up to 45 bytes (more are ignored): the count character, then 60 characters for a full
// line or count * 4 / 3 + 1 characters for a shorter one.
std::string UUEncodeLine(std::string_view bytes);

} // namespace mime
