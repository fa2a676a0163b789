#pragma once
// Hexadecimal encoding of byte strings.

#include <string>
#include <string_view>

namespace base {

// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// Each byte as two upper-case hexadecimal digits, in order.
std::string HexEncode(std::string_view text);

// Each pair of characters becomes one byte, high digit first. Digits are read without regard to
// case; any other character counts as 0; a single character left over at the end is ignored.
std::string HexDecode(std::string_view text);

} // namespace base
