#pragma once
// The mail library's text layer: the base64 and quoted-printable transfer encodings, the header
// list of a message with its field operations and encoded-word decoding, and the small operations
// on header values (MIME type, parameters, content type of a file name).
//
// Everything works on 8-bit byte strings. Header values are limited to 255 characters where the
// message objects keep them; encoded data is never cut.

#include "platform/Error.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mime {

// ---------------------------------------------------------------------------------------------
// Errors of the codecs: encoded data that a codec cannot take.

class ECodecError : public platform::Error {
public:
    using platform::Error::Error;
};

// A character outside the alphabet of base64 or uuencoded data: "Invalid Character".
class EInOutError : public ECodecError {
public:
    using ECodecError::ECodecError;
};

// A quoted-printable paragraph above the codec's limits: "Paragraph is too large".
class EQuotedPrintableError : public ECodecError {
public:
    using ECodecError::ECodecError;
};

inline constexpr const char* kInvalidCharacter = "Invalid Character";
inline constexpr const char* kParagraphTooLarge = "Paragraph is too large";

// ---------------------------------------------------------------------------------------------
// Base64, one line at a time.

// Decodes one line: each character gives 6 bits ("=" gives 0), the bits are cut into bytes with
// the last one padded by zero bits (so a length that is not a multiple of four still gives every
// whole or partial byte), then one byte is dropped for each "=" at the end.
// Throws EInOutError "Invalid Character" for any character outside the alphabet and "=" (a blank
// included).
std::string Base64DecodeLine(std::string_view text);

// Standard encoding, the last group padded with zero bits and "=" up to a multiple of 4.
std::string Base64EncodeLine(std::string_view bytes);

// ---------------------------------------------------------------------------------------------
// Quoted-printable.

// Converts between a byte stream and a list of text lines. Decoding reads the lines and appends
// the bytes to the stream; encoding reads the stream from its start and appends lines to the list.
// Both let pending events run while they work (after every paragraph when decoding, after every
// byte when encoding) so that the user interface stays responsive; a handler running there may
// call Stop(), which ends the conversion after the current paragraph.
class TQuotedPrintable {
public:
    // The paragraph buffer holds this many bytes: encoding accepts paragraphs of up to
    // kParagraphBuffer - 1 characters, decoding of up to kParagraphBuffer - 2.
    static constexpr std::size_t kParagraphBuffer = 24576;
    // Longest piece of a paragraph before escaping when encoding.
    static constexpr std::size_t kPieceLength = 65;

    TQuotedPrintable(std::string& stream, std::vector<std::string>& lines)
        : stream_(stream), lines_(lines)
    {
    }

    // Lines to stream. A line ending in "=" (before decoding) is a soft break: the "=" goes and
    // the next line continues the paragraph. Every other line ends its paragraph and gets CR LF,
    // unless its last byte is 26 (end-of-file mark). "=" and two hexadecimal digits become that
    // byte; any other "=" stays. Lines are taken whole, whatever their length.
    // Throws EQuotedPrintableError when a paragraph would reach kParagraphBuffer - 1 bytes.
    void Decode();

    // Stream to lines. A line end is one CR or LF together with a directly following CR or LF;
    // each paragraph is cut into pieces of at most 65 characters (at a blank where one is in
    // reach), every piece but the last gets a soft break, then bytes below 32, "=" and bytes of
    // 128 and above are escaped. An empty paragraph gives one empty line.
    // Throws EQuotedPrintableError for a paragraph above kParagraphBuffer - 1 characters.
    void Encode();

    // Ends the running conversion after the current paragraph.
    void Stop() { stop_ = true; }
    bool Stopped() const { return stop_; }

private:
    void EncodeParagraph(std::string_view paragraph);

    std::string& stream_;
    std::vector<std::string>& lines_;
    bool stop_ = false;
};

// Decodes a short text (a Q-encoded word) as one quoted-printable line and gives the first line
// of the result, at most 255 characters.
std::string QPDecodeShort(std::string_view text);

// ---------------------------------------------------------------------------------------------
// The header list and its fields.

// A message's header block, one entry per physical line, without line ends. A line that begins
// with a blank or a TAB continues the field of the line before it.
using TmsHeaders = std::vector<std::string>;

// The value of the first field called `name` (":" is appended when missing; names compare without
// regard to case), with its continuation lines joined by one blank and blanks trimmed. Values other
// than Content-Type and X-UIDL go through DecodeWords and so are at most 255 characters.
// "" when the field is absent. Throws EInOutError from a malformed base64 encoded word.
std::string GetField(const TmsHeaders& headers, std::string_view name);

// The items of an address-list field ("To", "Cc" ...), split at commas; every line that begins
// with `name` contributes (no ":" is appended to it), and lines without ":" continue it. Commas
// between double quotes on the field's first line do not split. Each item is trimmed and decoded.
std::vector<std::string> GetFieldList(const TmsHeaders& headers, std::string_view name);

// Deletes the first field called `name` with its continuation lines.
void DeleteField(TmsHeaders& headers, std::string_view name);

// Removes the first empty line and every line after it (the start of a body).
void CutAtBlankLine(TmsHeaders& headers);

// Decodes the encoded words ("=?charset?B?...?=" and "=?charset?Q?...?=") of a header value
// (charsets are ignored; bytes pass as they are). Works on and gives at most 255 characters.
// Blanks between two adjacent encoded words are dropped. A word whose end cannot be found ends
// the decoding; a word with an encoding letter other than B or Q stays as it is.
// Throws EInOutError from a malformed base64 word.
std::string DecodeWords(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Header values, paths and files.

// Blanks trimmed at both ends, then every leading and every trailing double quote removed.
std::string StripQuotes(std::string_view text);

// The characters before the first blank or ";", trimmed: the MIME type of a Content-Type value.
std::string MimeTypeToken(std::string_view value);

// The value of parameter `name` in a header value, found anywhere without regard to case (so
// "name" also matches inside "filename"); quoted values lose their quotes; "" when absent.
std::string GetParameter(std::string_view name, std::string_view value);

// The MIME type registered for the file name's extension (compared without regard to case), or
// "application/octet-stream".
std::string ContentTypeOfFile(std::string_view fileName);

// Where ContentTypeOfFile looks extensions up.
class ContentTypeRegistry {
public:
    virtual ~ContentTypeRegistry() = default;
    // `extension` is lower case and has its leading dot; "" when nothing is registered.
    virtual std::string Lookup(const std::string& extension) const = 0;
};

// A registry read from mime.types files ("type ext ext ..." per line, "#" comments). When several
// files register an extension, the later file wins.
class MimeTypesFileRegistry : public ContentTypeRegistry {
public:
    explicit MimeTypesFileRegistry(const std::vector<std::string>& files);
    std::string Lookup(const std::string& extension) const override;

private:
    std::map<std::string, std::string> types_; // extension with its dot -> type
};

// Replaces the registry ContentTypeOfFile uses; nullptr restores the default, which reads
// /etc/mime.types and then ~/.mime.types (the user's file wins) the first time it is needed.
void SetContentTypeRegistry(std::shared_ptr<const ContentTypeRegistry> registry);

// The path with a trailing "/": an empty path or one that already ends in "/" is unchanged.
std::string WithBackslash(std::string_view path);

// Creates or replaces the file with the lines, each followed by CR LF.
// Throws base::FileError when the file cannot be written.
void SaveLinesToFile(const std::vector<std::string>& lines, const std::string& fileName);

// ---------------------------------------------------------------------------------------------
// Small text operations shared by the mail library. Lower-casing and trimming are the header
// toolkit's (base::LowerCase, base::TrimText).

// Upper case of A to Z only; every other byte unchanged.
std::string UpperCase(std::string_view text);
// True when `text` begins with `prefix`, comparing without regard to case of A to Z.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace mime
