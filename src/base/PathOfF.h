#pragma once
// The parts of a file path. Both "/" and "\" separate directories, so paths written on either
// system are cut the same way.

#include <string>
#include <string_view>

namespace base {

// The text after the last "."; "" when there is none.
std::string FileExtension(std::string_view name);
// The path up to and including its last "/" or "\"; the whole path when it has neither.
std::string FileDirectory(std::string_view path);

} // namespace base
