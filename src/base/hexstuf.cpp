#include "base/hexstuf.h"

namespace base {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

namespace {
// Stored hex text reads any other character as the digit 0.
int digitOrZero(char c)
{
    const int v = HexDigitValue(c);
    return v < 0 ? 0 : v;
}
} // namespace

std::string HexEncode(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string HexDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(digitOrZero(text[i]) * 16 + digitOrZero(text[i + 1]));
    return out;
}

} // namespace base
