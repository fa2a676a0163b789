// Runs the header list operations and the line codecs over arbitrary bytes: the first line is a
// field name, the rest a header block. Only the documented errors may be thrown.

#include "mime/msmime.h"
#include "mime/msmsgcls.h"
#include "mime/msuucode.h"
#include "platform/TextLines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = platform::SplitLines(input);
    if (lines.empty())
        return 0;
    const std::string name = lines.front();
    mime::TmsHeaders headers(lines.begin() + 1, lines.end());

    try {
        (void)mime::GetField(headers, name);
    } catch (const mime::EInOutError&) {
    }
    try {
        for (const std::string& item : mime::GetFieldList(headers, name)) {
            mime::TmsMailAddress address;
            try {
                mime::ParseAddress(item, address);
            } catch (const mime::EMessageParserError&) {
            }
        }
    } catch (const mime::EInOutError&) {
    }
    for (const std::string& line : headers) {
        try {
            (void)mime::DecodeWords(line);
        } catch (const mime::EInOutError&) {
        }
        try {
            (void)mime::Base64DecodeLine(line);
        } catch (const mime::EInOutError&) {
        }
        try {
            (void)mime::UUDecodeLine(line);
        } catch (const mime::EInOutError&) {
        }
        (void)mime::QPDecodeShort(line);
        (void)mime::GetParameter(name, line);
        (void)mime::MimeTypeToken(line);
        (void)mime::StripQuotes(line);
        if (mime::IsUUBeginLine(line))
            (void)mime::UUFileName(line);
    }
    std::string stream;
    try {
        mime::TQuotedPrintable(stream, headers).Decode();
    } catch (const mime::EQuotedPrintableError&) {
    }
    std::string bytes(input);
    std::vector<std::string> encoded;
    try {
        mime::TQuotedPrintable(bytes, encoded).Encode();
    } catch (const mime::EQuotedPrintableError&) {
    }
    (void)mime::UUEncodeLine(input.substr(0, 45));
    (void)mime::Base64EncodeLine(input);
    mime::DeleteField(headers, name);
    mime::CutAtBlankLine(headers);
    return 0;
}
