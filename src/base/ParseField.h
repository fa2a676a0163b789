#pragma once
// Header fields, addresses, entry lists and numbers: the plain text operations the
// classifier and its neighbours are built on. None keeps state; none fails.
//
// A header text is a message's header lines, each ending in CR LF. Field names are passed with
// their colon and one space ("Subject: "). Positions are 1-based, 0 meaning "not found".
// Lower-casing changes only A to Z; trimming removes leading and trailing bytes of code 32 or less.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Field values are cut to this many characters.
inline constexpr std::size_t kMaxFieldValue = 1024;

// `text` with A to Z lower-cased; every other byte unchanged.
std::string LowerCase(std::string_view text);
// `text` without leading and trailing bytes of code 32 or less.
std::string_view TrimText(std::string_view text);

// The value of the first line beginning with `name` (compared without regard to case): at most
// kMaxFieldValue characters after the name, cut before the first CR LF, in the case written,
// not trimmed. "" when there is no such line. A second line of the same name is never read.
std::string GetHeaderField(std::string_view name, std::string_view text);
// GetHeaderField lower-cased.
std::string GetHeaderFieldLower(std::string_view name, std::string_view text);

// Position of the first character of the first (last) line beginning with `name`; 0 when none.
// The first line of the text counts as a line, at position 1.
std::size_t HeaderFieldPos(std::string_view name, std::string_view text);
std::size_t LastHeaderFieldPos(std::string_view name, std::string_view text);

// Every line beginning with `name`, in order, each with its CR LF (a last line without one is
// taken whole). The first line keeps its case; every later line is lower-cased.
std::string CollectHeaderLines(std::string_view name, std::string_view text);

// The line starts of one header text, found in one pass, for many field look-ups over the same
// text. Each member answers exactly as the function of the same name over the whole text, at the
// cost of a look at each line start instead of a search of the text. The text must outlive the
// object.
class HeaderLines {
public:
    explicit HeaderLines(std::string_view text);

    std::string GetHeaderFieldLower(std::string_view name) const;
    std::size_t HeaderFieldPos(std::string_view name) const;
    std::size_t LastHeaderFieldPos(std::string_view name) const;
    std::string CollectHeaderLines(std::string_view name) const;

private:
    // Index of the first (last) line start at or after `from` beginning with `name`; npos if none.
    std::size_t firstLine(std::string_view name, std::size_t from = 0) const;
    std::size_t lastLine(std::string_view name) const;
    bool lineBegins(std::size_t line, std::string_view name) const;

    std::string_view text_;
    std::vector<std::size_t> starts_; // 0 and the position after every CR LF, in order
    std::string firsts_;              // the lower-cased first byte of each line ('\0' at the end)
};

// Folded lines joined: CR LF SPACE and then CR LF TAB become one SPACE, repeatedly, so an empty
// line directly followed by a continuation line vanishes with the line breaks.
std::string UnfoldHeader(std::string_view text);

// The tokens of a field value that contain "@", with one enclosing "<" and ">" removed, joined by
// single spaces ("|" inside a token also becomes a space). Tokens are separated by SPACE, ",",
// ":", ";" and TAB; a separator other than SPACE or TAB stays in front of the next token, so
// "a@x,b@y" gives "a@x ,b@y". A value without "@" gives "".
std::string ExtractAddresses(std::string_view value);

// The text after the last "@", lower-cased (taken in steps of at most 999 characters after each
// "@"); a text without "@" gives its first 999 characters, lower-cased.
std::string AddressDomain(std::string_view text);
// AddressDomain without its last dot-separated label; the whole domain when it has no ".".
std::string DomainStem(std::string_view text);
// The text before the first "@", lower-cased; "" when there is no "@".
std::string AddressLocalPart(std::string_view text);

// True when the text is not empty and made only of "0" to "9".
bool IsAllDigits(std::string_view text);
// IsAllDigits of the local part or of the domain stem of a whole field value.
bool IsNumericAddress(std::string_view text);
// True when the text contains an "@" and a "." anywhere.
bool IsPlausibleAddress(std::string_view text);

// True when an entry of the entry list occurs in `text`, case compared. The entries are exactly
// the texts between two consecutive CR LF pairs: text before the first CR LF and after the last
// one is no entry, and an empty entry never matches.
bool ListMatches(std::string_view text, std::string_view list);

// The trimmed text as a signed decimal 32-bit integer (an optional sign, then digits); 0 for any
// text that does not convert, out-of-range numbers included.
std::int32_t StrToIntSafe(std::string_view text);

} // namespace base
