#include "mime/msmime.h"

#include "base/hexstuf.h"
#include "base/ParseField.h"

#include "base/readastr.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mime {

namespace {

constexpr std::size_t kShortText = 255; // longest header value the message objects keep
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// 6-bit value of each byte in base64 text; "=" counts as 0; -1 for anything else.
constexpr std::array<std::int8_t, 256> MakeBase64Values()
{
    std::array<std::int8_t, 256> values{};
    for (auto& v : values)
        v = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
    values['='] = 0;
    return values;
}
constexpr auto kBase64Values = MakeBase64Values();

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Replaces each "=" followed by two hexadecimal digits by the byte they give, looking at "="
// signs from the first character up to but not including the last one. Other "=" signs stay,
// and decoded bytes are not looked at again.
std::string DecodeQuotedLine(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '=' && i + 2 < line.size()) {
            const int hi = base::HexDigitValue(line[i + 1]);
            const int lo = base::HexDigitValue(line[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.push_back(line[i]);
        ++i;
    }
    return out;
}

void LetEventsRun() { QCoreApplication::processEvents(); }

} // namespace

// ---------------------------------------------------------------------------------------------

std::string UpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperChar(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (UpperChar(text[i]) != UpperChar(prefix[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Base64

std::string Base64DecodeLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3 / 4 + 1);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = kBase64Values[static_cast<unsigned char>(c)];
        if (v < 0)
            throw EInOutError(kInvalidCharacter);
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    if (bits > 0) // the partial last byte, padded with zero bits
        out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    std::size_t pads = 0;
    while (pads < text.size() && text[text.size() - 1 - pads] == '=')
        ++pads;
    out.resize(out.size() > pads ? out.size() - pads : 0);
    return out;
}

std::string Base64EncodeLine(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out.push_back(kBase64Alphabet[(n >> 6) & 63]);
        out.push_back(kBase64Alphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Quoted-printable

void TQuotedPrintable::Decode()
{
    const std::size_t limit = kParagraphBuffer - 1; // a paragraph holds at most limit - 1 bytes
    std::string paragraph;
    for (const std::string& line : lines_) {
        const bool softBreak = !line.empty() && line.back() == '=';
        std::string decoded = DecodeQuotedLine(line);
        if (softBreak)
            decoded.pop_back(); // the final "=" cannot be part of an escape, so it is still last
        else if (decoded.empty() || decoded.back() != '\x1A')
            decoded += "\r\n";
        if (paragraph.size() + decoded.size() >= limit)
            throw EQuotedPrintableError(kParagraphTooLarge);
        paragraph += decoded;
        if (!softBreak) {
            stream_ += paragraph;
            paragraph.clear();
            LetEventsRun();
            if (stop_)
                return;
        }
    }
    // A soft break on the last line leaves a paragraph open: its text is kept all the same.
    stream_ += paragraph;
}

void TQuotedPrintable::Encode()
{
    const std::string_view data = stream_;
    const std::size_t limit = kParagraphBuffer - 1;
    std::string paragraph;
    std::size_t i = 0;
    while (i < data.size()) {
        const char c = data[i++];
        LetEventsRun();
        if (c == '\r' || c == '\n') {
            // One CR or LF, together with a directly following CR or LF, is one line end.
            if (i < data.size() && (data[i] == '\r' || data[i] == '\n')) {
                ++i;
                LetEventsRun();
            }
            EncodeParagraph(paragraph);
            paragraph.clear();
            if (stop_)
                return;
            continue;
        }
        if (paragraph.size() >= limit)
            throw EQuotedPrintableError(kParagraphTooLarge);
        paragraph.push_back(c);
        if (i == data.size()) {
            EncodeParagraph(paragraph);
            paragraph.clear();
        }
    }
}

void TQuotedPrintable::EncodeParagraph(std::string_view paragraph)
{
    auto escaped = [](std::string_view piece) {
        std::string out;
        out.reserve(piece.size() + 8);
        for (char ch : piece) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 32 || b == '=' || b >= 128) {
                out.push_back('=');
                out.push_back(kHexDigits[b >> 4]);
                out.push_back(kHexDigits[b & 15]);
            } else {
                out.push_back(ch);
            }
        }
        return out;
    };
    std::size_t start = 0;
    while (paragraph.size() - start > kPieceLength) {
        // Look back from the 65th character for a blank; the next piece starts with it. A blank
        // at the very start of the piece does not count, so that every piece holds something.
        std::size_t cut = start + kPieceLength;
        for (std::size_t k = start + kPieceLength - 1; k > start; --k) {
            if (paragraph[k] == ' ') {
                cut = k;
                break;
            }
        }
        lines_.push_back(escaped(paragraph.substr(start, cut - start)) + "=");
        start = cut;
    }
    lines_.push_back(escaped(paragraph.substr(start)));
}

std::string QPDecodeShort(std::string_view text)
{
    std::string decoded = DecodeQuotedLine(text);
    if (!text.empty() && text.back() == '=')
        decoded.pop_back();
    const std::size_t end = decoded.find_first_of("\r\n");
    if (end != std::string::npos)
        decoded.resize(end);
    if (decoded.size() > kShortText)
        decoded.resize(kShortText);
    return decoded;
}

// ---------------------------------------------------------------------------------------------
// Header list

namespace {

std::string FieldKey(std::string_view name)
{
    std::string key(name);
    if (key.empty() || key.back() != ':')
        key += ':';
    return key;
}

std::size_t FindField(const TmsHeaders& headers, std::string_view key)
{
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (StartsWithNoCase(headers[i], key))
            return i;
    return headers.size();
}

bool StartsWithBlank(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// The text of a field's first line after its name's colon. Only the colon goes: a value written
// directly after it ("To:joe@host") keeps its first character.
std::string_view AfterColon(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// Splits a piece of an address-list field at commas into `items`; with `protectQuotes`, commas
// between double quotes do not split.
void SplitListItems(std::string_view text, bool protectQuotes, std::vector<std::string>& items)
{
    bool inQuotes = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (protectQuotes && text[i] == '"')
            inQuotes = !inQuotes;
        else if (text[i] == ',' && !inQuotes) {
            items.push_back(DecodeWords(base::TrimText(text.substr(start, i - start))));
            start = i + 1;
        }
    }
    const std::string_view rest = text.substr(start);
    if (!rest.empty())
        items.emplace_back(base::TrimText(DecodeWords(base::TrimText(rest))));
}

} // namespace

std::string GetField(const TmsHeaders& headers, std::string_view name)
{
    if (headers.empty())
        return {};
    const std::string key = FieldKey(name);
    std::size_t i = FindField(headers, key);
    if (i == headers.size())
        return {};
    std::string value(base::TrimText(AfterColon(headers[i])));
    for (++i; i < headers.size(); ++i) {
        const std::string& line = headers[i];
        if (line.find(':') != std::string::npos && !StartsWithBlank(line))
            break;
        value += ' ';
        value += base::TrimText(line);
    }
    const std::string upper = UpperCase(key);
    if (upper == "CONTENT-TYPE:" || upper == "X-UIDL:")
        return value;
    return DecodeWords(value);
}

std::vector<std::string> GetFieldList(const TmsHeaders& headers, std::string_view name)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < headers.size()) {
        const std::string& line = headers[i];
        if (!StartsWithNoCase(line, name)) {
            ++i;
            continue;
        }
        if (line.find(':') == std::string::npos)
            break;
        SplitListItems(AfterColon(line), true, items);
        for (++i; i < headers.size() && headers[i].find(':') == std::string::npos; ++i)
            SplitListItems(headers[i], false, items);
    }
    return items;
}

void DeleteField(TmsHeaders& headers, std::string_view name)
{
    const std::size_t first = FindField(headers, FieldKey(name));
    if (first == headers.size())
        return;
    std::size_t last = first + 1;
    while (last < headers.size() && StartsWithBlank(headers[last]))
        ++last;
    headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(first),
                  headers.begin() + static_cast<std::ptrdiff_t>(last));
}

void CutAtBlankLine(TmsHeaders& headers)
{
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers[i].empty()) {
            headers.resize(i);
            return;
        }
    }
}

std::string DecodeWords(std::string_view input)
{
    std::string text(input.substr(0, kShortText));
    std::size_t from = 0; // encoded words are looked for from here on
    for (;;) {
        const std::size_t p = text.find("=?", from);
        if (p == std::string::npos)
            break;
        // The word ends at the first "?=" whose "?" is not the one right after the encoding
        // letter (the character two places before it is not "?").
        const std::string_view rest = std::string_view(text).substr(p + 2);
        std::size_t q = std::string_view::npos;
        for (std::size_t i = 2; i + 1 < rest.size(); ++i) {
            if (rest[i] == '?' && rest[i + 1] == '=' && rest[i - 2] != '?') {
                q = i;
                break;
            }
        }
        if (q == std::string_view::npos)
            break;
        const std::string_view inner = rest.substr(0, q); // charset ? letter ? encoded text
        const std::size_t wordEnd = p + 2 + q + 2;
        const std::size_t mark = inner.find('?');
        const bool wellFormed = mark != std::string_view::npos && mark + 2 < inner.size() && inner[mark + 2] == '?';
        const char letter = wellFormed ? UpperChar(inner[mark + 1]) : '\0';
        if (letter != 'B' && letter != 'Q') {
            from = wordEnd; // an unknown encoding: the word stays as it is
            continue;
        }
        const std::string_view encoded = inner.substr(mark + 3);
        std::string decoded;
        if (letter == 'B') {
            decoded = Base64DecodeLine(encoded);
        } else {
            std::string qText(encoded);
            for (char& c : qText)
                if (c == '_') // "_" stands for a blank in Q-encoded text
                    c = ' ';
            decoded = QPDecodeShort(qText);
        }
        // Blanks between two adjacent encoded words are dropped; before plain text they stay.
        const std::string_view tail = std::string_view(text).substr(wordEnd);
        std::string_view after = base::TrimText(tail);
        if (!after.empty() && after.substr(0, 2) != "=?")
            after = tail.substr(0, (after.data() - tail.data()) + after.size());
        std::string next = text.substr(0, p);
        next += decoded;
        next += after;
        from = p + decoded.size();
        text = std::move(next);
        if (text.size() > kShortText)
            text.resize(kShortText);
        if (from > text.size())
            from = text.size();
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Header values, paths and files

std::string StripQuotes(std::string_view text)
{
    std::string_view t = base::TrimText(text);
    while (!t.empty() && t.front() == '"')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == '"')
        t.remove_suffix(1);
    return std::string(t);
}

std::string MimeTypeToken(std::string_view value)
{
    return std::string(base::TrimText(value.substr(0, value.find_first_of(" ;"))));
}

std::string GetParameter(std::string_view name, std::string_view value)
{
    const std::size_t pos = UpperCase(value).find(UpperCase(name));
    if (pos == std::string::npos)
        return {};
    const std::size_t start = pos + name.size() + 1; // the name and the "=" after it
    std::string_view rest = start < value.size() ? base::TrimText(value.substr(start)) : std::string_view();
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        rest = rest.substr(0, rest.find('"'));
    } else {
        rest = rest.substr(0, rest.find(' '));
    }
    if (!rest.empty() && rest.back() == ';')
        rest.remove_suffix(1);
    return std::string(base::TrimText(rest));
}

MimeTypesFileRegistry::MimeTypesFileRegistry(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string type;
            std::string extension;
            if (!(words >> type))
                continue;
            while (words >> extension)
                types_["." + base::LowerCase(extension)] = type;
        }
    }
}

std::string MimeTypesFileRegistry::Lookup(const std::string& extension) const
{
    const auto it = types_.find(extension);
    return it == types_.end() ? std::string() : it->second;
}

namespace {

std::shared_ptr<const ContentTypeRegistry>& InstalledRegistry()
{
    static std::shared_ptr<const ContentTypeRegistry> registry;
    return registry;
}

const ContentTypeRegistry& CurrentRegistry()
{
    auto& registry = InstalledRegistry();
    if (!registry) {
        std::vector<std::string> files{"/etc/mime.types"};
        if (const char* home = std::getenv("HOME"); home && *home)
            files.push_back(std::string(home) + "/.mime.types");
        registry = std::make_shared<MimeTypesFileRegistry>(files);
    }
    return *registry;
}

} // namespace

void SetContentTypeRegistry(std::shared_ptr<const ContentTypeRegistry> registry)
{
    InstalledRegistry() = std::move(registry);
}

std::string ContentTypeOfFile(std::string_view fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    std::string type;
    if (dot != std::string_view::npos)
        type = CurrentRegistry().Lookup(base::LowerCase(base.substr(dot)));
    return type.empty() ? "application/octet-stream" : type;
}

std::string WithBackslash(std::string_view path)
{
    std::string out(path);
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

void SaveLinesToFile(const std::vector<std::string>& lines, const std::string& fileName)
{
    std::FILE* out = base::OpenPrivateFile(fileName, base::WriteMode::Replace);
    if (!out)
        throw base::FileError("Cannot create file " + fileName);
    bool written = true;
    for (const std::string& line : lines) {
        written = written && std::fwrite(line.data(), 1, line.size(), out) == line.size();
        written = written && std::fwrite("\r\n", 1, 2, out) == 2;
    }
    if (std::fclose(out) != 0 || !written)
        throw base::FileError("Cannot write file " + fileName);
}

} // namespace mime
