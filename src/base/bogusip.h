#pragma once
// Bracketed dotted numbers with a part above 255, as forged Received lines carry them.

#include <string_view>

namespace base {

// Scans for "[" groups of digits and dots. Inside a group, "." and "]" convert the number
// gathered so far (StrToIntSafe) and start a new one; the result is true when a converted number
// is above 255. Any character other than a digit or "." (the "]" included) ends the group, but the
// gathered characters are kept for the next group. A number without a closing "." or "]" is never
// converted.
bool HasBadDottedNumber(std::string_view text);

} // namespace base
