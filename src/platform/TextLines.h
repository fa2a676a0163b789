#pragma once
// Splitting text into lines. Files written here end lines with CR LF; files from elsewhere may
// use LF or CR alone, so all three end a line.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The lines of `bytes`, each without its line end. CR, LF and CR LF each end a line; a final
// line end gives no extra empty line, and text after the last line end is a line of its own.
std::vector<std::string> SplitLines(std::string_view bytes);

} // namespace platform
