#pragma once
// The MD5 message digest (RFC 1321). The settings scrambler chains it and the trash review
// derives export file names from it (through HexEncode).

#include <string>
#include <string_view>

namespace base {

// The 16 raw bytes of the MD5 digest of `text` (not hexadecimal). Never fails.
std::string Md5Digest(std::string_view text);

} // namespace base
