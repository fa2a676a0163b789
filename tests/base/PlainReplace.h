#pragma once
// The plain reading of ReplaceAll, for checking the toolkit's own against it.

#include <string>

namespace reference {

// Replaces the first occurrence and searches again from the start, until none is left. Never
// ends for pairs that re-form occurrences without end: callers keep to pairs that end.
std::string ReplaceAll(std::string text, const std::string& searched, const std::string& by);

} // namespace reference
