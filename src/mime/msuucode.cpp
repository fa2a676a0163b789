#include "mime/msuucode.h"

#include "mime/msmime.h"

#include <array>
#include <cstdint>

namespace mime {

namespace {

constexpr std::size_t kLineBytes = 45;
constexpr std::size_t kLineChars = 60;

int UUValue(char c)
{
    if (c == '`' || c == ' ')
        return 0;
    if (c > ' ' && c < '`')
        return c - ' ';
    throw EInOutError(kInvalidCharacter);
}

char UUChar(unsigned value) { return value == 0 ? '`' : static_cast<char>(' ' + value); }

bool IsDecimal(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

bool IsUUBeginLine(std::string_view line)
{
    if (line.size() <= 8 || !StartsWithNoCase(line, "BEGIN"))
        return false;
    std::string_view mode = line.substr(5, 3);
    while (!mode.empty() && mode.front() == ' ')
        mode.remove_prefix(1);
    while (!mode.empty() && mode.back() == ' ')
        mode.remove_suffix(1);
    return IsDecimal(mode);
}

std::string UUFileName(std::string_view beginLine)
{
    const std::string_view rest = beginLine.size() > 10 ? beginLine.substr(10) : std::string_view();
    if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        return close == std::string_view::npos ? std::string() : std::string(rest.substr(1, close - 1));
    }
    return std::string(rest.substr(0, rest.find(' ')));
}

std::string UUDecodeLine(std::string_view line)
{
    if (line.empty())
        return {};
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(UUValue(line[0])), kLineBytes);
    // A full line is 60 characters; any longer line is read no further than a full one.
    const std::string_view chars = line.substr(1, kLineChars);
    std::array<unsigned char, kLineBytes> bytes{};
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t n = 0;
    for (char c : chars) {
        acc = (acc << 6) | static_cast<std::uint32_t>(UUValue(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes[n++] = static_cast<unsigned char>((acc >> bits) & 0xFF);
        }
    }
    if (bits > 0 && n < kLineBytes) // leftover bits start the next byte
        bytes[n] = static_cast<unsigned char>((acc << (8 - bits)) & 0xFF);
    return std::string(reinterpret_cast<const char*>(bytes.data()), count);
}

std::string UUEncodeLine(std::string_view bytes)
{
    const std::size_t count = std::min(bytes.size(), kLineBytes);
    std::array<unsigned char, kLineBytes> data{};
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<unsigned char>(bytes[i]);
    std::string chars;
    chars.reserve(kLineChars);
    for (std::size_t i = 0; i < kLineBytes; i += 3) {
        const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            chars.push_back(UUChar((n >> shift) & 63));
    }
    const std::size_t keep = count == kLineBytes ? kLineChars : count * 4 / 3 + 1;
    return UUChar(static_cast<unsigned>(count)) + chars.substr(0, keep);
}

} // namespace mime
