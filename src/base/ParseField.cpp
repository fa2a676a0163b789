#include "base/ParseField.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace base {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kNone = std::string_view::npos;

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerChar(text[at + i]) != lowerChar(prefix[i]))
            return false;
    return true;
}

// Index of the first character of the first line beginning with `name` (case ignored) whose
// CR LF lies at or after `from`; kNone when there is none.
std::size_t findNextFieldLine(std::string_view name, std::string_view text, std::size_t from)
{
    for (std::size_t p = text.find(kCrLf, from); p != kNone; p = text.find(kCrLf, p + 1))
        if (startsWithNoCase(text, p + 2, name))
            return p + 2;
    return kNone;
}

// The first line beginning with `name`, found as CR LF + name in CR LF + text: the text's own
// start counts as a line start.
std::size_t findFieldLine(std::string_view name, std::string_view text)
{
    return startsWithNoCase(text, 0, name) ? 0 : findNextFieldLine(name, text, 0);
}

} // namespace

// A to Z lower-cased in place, eight bytes at a time: in each byte, bit 7 of (b & 0x7f) + 0x3f
// is set from "A" on and bit 7 of (b & 0x7f) + 0x25 from "[" on; bytes with bit 7 set are no
// letters. The letters' bit 7 shifted to bit 5 is the 0x20 that lower-cases them.
static void lowerInPlace(char* p, std::size_t size)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t low = word & (0x7f * kOnes);
        const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
        const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
        const std::uint64_t letters = fromA & ~pastZ & ~word & (0x80 * kOnes);
        word |= letters >> 2;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < size; ++i)
        p[i] = lowerChar(p[i]);
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    lowerInPlace(out.data(), out.size());
    return out;
}

std::string_view TrimText(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

std::string GetHeaderField(std::string_view name, std::string_view text)
{
    const std::size_t line = findFieldLine(name, text);
    if (line == kNone)
        return {};
    std::string_view value = text.substr(line + name.size(), kMaxFieldValue);
    const std::size_t end = value.find(kCrLf);
    if (end != kNone)
        value = value.substr(0, end);
    return std::string(value);
}

std::string GetHeaderFieldLower(std::string_view name, std::string_view text)
{
    return LowerCase(GetHeaderField(name, text));
}

std::size_t HeaderFieldPos(std::string_view name, std::string_view text)
{
    const std::size_t line = findFieldLine(name, text);
    return line == kNone ? 0 : line + 1;
}

std::size_t LastHeaderFieldPos(std::string_view name, std::string_view text)
{
    std::size_t last = kNone;
    for (std::size_t line = findFieldLine(name, text); line != kNone; line = findNextFieldLine(name, text, line))
        last = line;
    return last == kNone ? 0 : last + 1;
}

std::string CollectHeaderLines(std::string_view name, std::string_view text)
{
    std::string result;
    std::size_t from = 0;
    bool first = true;
    for (std::size_t line = findFieldLine(name, text); line != kNone;
         line = findNextFieldLine(name, text, from))
    {
        const std::size_t end = text.find(kCrLf, line);
        const std::string_view whole =
            end == kNone ? text.substr(line) : text.substr(line, end + 2 - line);
        result += first ? std::string(whole) : LowerCase(whole);
        first = false;
        if (end == kNone)
            break;
        from = end; // the rest begins with this line's CR LF
    }
    return result;
}

HeaderLines::HeaderLines(std::string_view text) : text_(text)
{
    starts_.reserve(64);
    firsts_.reserve(64);
    auto add = [&](std::size_t start) {
        starts_.push_back(start);
        firsts_.push_back(start < text.size() ? lowerChar(text[start]) : '\0');
    };
    add(0);
    for (std::size_t p = text.find(kCrLf); p != kNone; p = text.find(kCrLf, p + 2))
        add(p + 2);
}

bool HeaderLines::lineBegins(std::size_t line, std::string_view name) const
{
    // Most lines differ from the name in their first byte (an empty line has '\0' there and is
    // left to the whole comparison).
    if (!name.empty() && firsts_[line] != lowerChar(name.front()) && firsts_[line] != '\0')
        return false;
    return startsWithNoCase(text_, starts_[line], name);
}

std::size_t HeaderLines::firstLine(std::string_view name, std::size_t from) const
{
    for (std::size_t i = from; i < starts_.size(); ++i)
        if (lineBegins(i, name))
            return i;
    return kNone;
}

std::size_t HeaderLines::lastLine(std::string_view name) const
{
    for (std::size_t i = starts_.size(); i-- > 0;)
        if (lineBegins(i, name))
            return i;
    return kNone;
}

std::string HeaderLines::GetHeaderFieldLower(std::string_view name) const
{
    const std::size_t line = firstLine(name);
    if (line == kNone)
        return {};
    std::string_view value = text_.substr(starts_[line] + name.size(), kMaxFieldValue);
    const std::size_t end = value.find(kCrLf);
    return LowerCase(end == kNone ? value : value.substr(0, end));
}

std::size_t HeaderLines::HeaderFieldPos(std::string_view name) const
{
    const std::size_t line = firstLine(name);
    return line == kNone ? 0 : starts_[line] + 1;
}

std::size_t HeaderLines::LastHeaderFieldPos(std::string_view name) const
{
    const std::size_t line = lastLine(name);
    return line == kNone ? 0 : starts_[line] + 1;
}

std::string HeaderLines::CollectHeaderLines(std::string_view name) const
{
    std::string result;
    bool first = true;
    for (std::size_t line = firstLine(name); line != kNone; line = firstLine(name, line + 1)) {
        const std::size_t begin = starts_[line];
        const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
        const std::size_t at = result.size();
        result.append(text_.substr(begin, end - begin));
        if (!first)
            lowerInPlace(result.data() + at, result.size() - at);
        first = false;
    }
    return result;
}

namespace {

// ReplaceAll (CR LF + `blank`, text, " ") in one pass over the text. The output never holds an
// occurrence, so a new one can only be completed by what is appended: an occurrence in the text,
// or, for a SPACE, the replacement itself after CR LF pairs the output ends in (each such pair
// goes with it). A TAB's replacement, a SPACE, completes nothing.
std::string replaceFolds(std::string_view text, char blank)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t cr = text.find('\r'); cr != kNone; cr = text.find('\r', from)) {
        out.append(text.substr(from, cr - from));
        if (cr + 2 < text.size() && text[cr + 1] == '\n' && text[cr + 2] == blank) {
            if (blank == ' ')
                while (out.size() >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n')
                    out.resize(out.size() - 2);
            out += ' ';
            from = cr + 3;
        } else {
            out += '\r';
            from = cr + 1;
        }
    }
    out.append(text.substr(from));
    return out;
}

} // namespace

std::string UnfoldHeader(std::string_view text)
{
    return replaceFolds(replaceFolds(text, ' '), '\t');
}

std::string ExtractAddresses(std::string_view value)
{
    std::string result;
    std::string token;
    bool between = true;
    auto closeToken = [&] {
        std::string_view t = TrimText(token);
        if (t.find('@') != kNone) {
            if (!t.empty() && t.front() == '<')
                t.remove_prefix(1);
            if (!t.empty() && t.back() == '>')
                t.remove_suffix(1);
            if (!result.empty())
                result += ' ';
            for (char c : t)
                result += c == '|' ? ' ' : c;
        }
        token.clear();
        between = true;
    };
    auto feed = [&](char c) {
        if (!between && (c == ' ' || c == ',' || c == ':' || c == ';' || c == '\t'))
            closeToken();
        if (between && c != ' ')
            between = false;
        token += c;
    };
    for (char c : value)
        feed(c);
    feed(' ');
    return result;
}

std::string AddressDomain(std::string_view text)
{
    constexpr std::size_t kStep = 999;
    std::string_view rest = text;
    std::size_t at = rest.find('@');
    if (at == kNone)
        return LowerCase(rest.substr(0, kStep));
    while (at != kNone) {
        rest = rest.substr(at + 1, kStep);
        at = rest.find('@');
    }
    return LowerCase(rest);
}

std::string DomainStem(std::string_view text)
{
    std::string domain = AddressDomain(text);
    const std::size_t dot = domain.rfind('.');
    if (dot != kNone)
        domain.resize(dot);
    return domain;
}

std::string AddressLocalPart(std::string_view text)
{
    const std::size_t at = text.find('@');
    return at == kNone ? std::string() : LowerCase(text.substr(0, at));
}

bool IsAllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsNumericAddress(std::string_view text)
{
    return IsAllDigits(AddressLocalPart(text)) || IsAllDigits(DomainStem(text));
}

bool IsPlausibleAddress(std::string_view text)
{
    return text.find('@') != kNone && text.find('.') != kNone;
}

bool ListMatches(std::string_view text, std::string_view list)
{
    std::size_t start = list.find(kCrLf);
    while (start != kNone) {
        const std::size_t end = list.find(kCrLf, start + 2);
        if (end == kNone)
            return false;
        const std::string_view entry = list.substr(start + 2, end - start - 2);
        if (!entry.empty() && text.find(entry) != kNone)
            return true;
        start = end;
    }
    return false;
}

std::int32_t StrToIntSafe(std::string_view text)
{
    std::string_view t = TrimText(text);
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1); // from_chars takes "-" but not "+"
        if (!t.empty() && t.front() == '-')
            return 0;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size())
        return 0;
    return value;
}

} // namespace base
