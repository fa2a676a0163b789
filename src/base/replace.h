#pragma once
// Text replacement. Positions are 1-based, as everywhere in the header operations.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The text before `position`, then `replacement`, then the rest of the text from
// position + length on. Positions and lengths beyond the text are clipped to it.
std::string ReplaceAt(std::string_view replacement, std::string_view text, std::size_t position,
                      std::size_t length);

// `text` with the first occurrence of `searched` replaced; unchanged when there is none (or when
// `searched` is empty).
std::string ReplaceFirst(std::string_view searched, std::string_view text, std::string_view replacement);

// Replaces the first occurrence again and again, each time searching from the start, until
// `searched` no longer occurs. So a replacement that forms a new occurrence with the text before
// it is replaced as well ("a\r\n\r\n b" with CR LF SPACE -> SPACE gives "a b"). When the
// replacement itself contains `searched` (which would never end), each occurrence present in the
// text is replaced once, left to right. An empty `searched` leaves the text unchanged.
std::string ReplaceAll(std::string_view searched, std::string_view text, std::string_view replacement);

} // namespace base
