#include "mime/msmsg.h"

#include "base/ParseField.h"
#include "mime/msuucode.h"
#include "platform/TextLines.h"

#include <QCoreApplication>

namespace mime {

namespace {

// Line comparisons look at no more than this many characters of a line.
constexpr std::size_t kCompareLength = 255;

std::string_view Head(std::string_view line) { return line.substr(0, kCompareLength); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

// ---------------------------------------------------------------------------------------------

void TmsCustomDecoder::Decode(TmsCustomMessage& message, std::string_view data)
{
    message_ = &message;
    alternative_ = false;
    nestedAlternative_ = false;
    boundary_.clear();
    outerBoundary_.clear();
    // The line reader hands out only lines that end in a line feed: give the last line one.
    std::string& memory = lines_.Memory();
    memory.assign(data);
    if (!memory.empty() && memory.back() != '\n')
        memory += memory.back() == '\r' ? "\n" : "\r\n";
    lines_.Reset();

    try {
        ReadHeaderBlock(headers_);
        message.TakeHeaderFields(headers_);
        if (GetField(headers_, "MIME-VERSION") == "1.0")
            DecodeMime();
        else
            DecodePlain();
    } catch (const EMessageParserError& e) {
        ApplyErrorFallback(e.what(), data);
    } catch (const ECodecError& e) { // a body that its transfer encoding rejects
        ApplyErrorFallback(e.what(), data);
    }
    codec_ = nullptr;
    message_ = nullptr;
}

void TmsCustomDecoder::StopConversion()
{
    if (codec_)
        codec_->Stop();
}

std::string_view TmsCustomDecoder::NextLine() { return lines_.ReadLine(); }

void TmsCustomDecoder::ReadHeaderBlock(TmsHeaders& headers)
{
    headers.clear();
    for (;;) {
        const std::string_view line = NextLine();
        if (AtEnd()) {
            if (lines_.Position() < lines_.Memory().size())
                throw EMessageParserError(kUnableToRetrieveHeaders);
            return;
        }
        if (line.empty())
            return;
        headers.emplace_back(line);
    }
}

std::string TmsCustomDecoder::AttachmentNumber() const { return std::to_string(message_->Attachments.Count()); }

void TmsCustomDecoder::DecodeQuotedPrintable(std::vector<std::string>& lines, std::string& out)
{
    TQuotedPrintable codec(out, lines);
    codec_ = &codec;
    try {
        codec.Decode();
    } catch (...) {
        codec_ = nullptr;
        throw;
    }
    codec_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Plain messages: body lines, then uuencoded attachments.

void TmsCustomDecoder::DecodePlain()
{
    std::string_view line;
    for (;;) {
        line = NextLine();
        if (AtEnd())
            return;
        if (IsUUBeginLine(Head(line)))
            break;
        message_->Body.emplace_back(line);
    }
    message_->Encoding = TmsEncoding::meUU;
    // `line` is a begin line each time round.
    for (;;) {
        std::string name = UUFileName(Head(line));
        if (name.empty())
            name = "att." + AttachmentNumber();
        auto item = std::make_unique<TmsAttItem>();
        item->SetFileName(name);
        try {
            for (;;) {
                line = NextLine();
                if (AtEnd() || line == "`" || EqualsNoCase(line, "END"))
                    break;
                if (!line.empty())
                    item->Data += UUDecodeLine(line);
            }
        } catch (const ECodecError&) {
            throw EMessageParserError(kErrorDecodingAttachment);
        }
        message_->Attachments.Add(std::move(item));
        while (!AtEnd() && !IsUUBeginLine(Head(line)))
            line = NextLine();
        if (AtEnd())
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// MIME messages

TmsCustomDecoder::Encoding TmsCustomDecoder::EncodingOf(const TmsHeaders& headers)
{
    const std::string value = base::LowerCase(GetField(headers, "Content-Transfer-Encoding"));
    if (value == "base64")
        return Encoding::Base64;
    if (value.rfind("x-uue", 0) == 0)
        return Encoding::UUEncode;
    if (value == "quoted-printable")
        return Encoding::QuotedPrintable;
    return Encoding::None;
}

// The kind an attachment keeps for sending: uuencoded parts are sent as base64.
TmsAttKind TmsCustomDecoder::KindOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::None:
        return TmsAttKind::None;
    case Encoding::QuotedPrintable:
        return TmsAttKind::QuotedPrintable;
    case Encoding::Base64:
    case Encoding::UUEncode:
        break;
    }
    return TmsAttKind::Base64;
}

void TmsCustomDecoder::DecodeMime()
{
    const std::string contentType = GetField(headers_, "Content-Type");
    const std::string lower = base::LowerCase(contentType);
    if (Contains(lower, "multipart/alternative")) {
        alternative_ = true;
        DecodeMultipart(contentType);
    } else if (Contains(lower, "multipart")) {
        DecodeMultipart(contentType);
    } else if ((!lower.empty() && !Contains(lower, "text/")) || !GetParameter("name", contentType).empty()) {
        DecodeSinglePartAttachment(contentType);
    } else {
        DecodeSinglePartText(contentType);
    }
}

void TmsCustomDecoder::SkipToBoundary(const char* error)
{
    for (;;) {
        const std::string_view line = NextLine();
        if (AtEnd())
            throw EMessageParserError(error);
        if (Head(line) == Head(boundary_))
            return;
    }
}

void TmsCustomDecoder::EnterNestedAlternative(const std::string& contentType)
{
    outerBoundary_ = boundary_;
    boundary_ = "--" + GetParameter("Boundary", contentType);
    nestedAlternative_ = true;
    SkipToBoundary(kCannotFindBoundary);
    ReadHeaderBlock(partHeaders_);
}

bool TmsCustomDecoder::LeaveNestedAlternative()
{
    nestedAlternative_ = false;
    boundary_ = outerBoundary_;
    for (;;) {
        const std::string_view line = NextLine();
        if (AtEnd())
            throw EMessageParserError(kCannotFindClosingBoundary);
        if (StartsWith(Head(line), Head(boundary_)))
            // The outer closing boundary ends the message: no part follows it.
            return !StartsWith(Head(line), boundary_ + "--");
    }
}

void TmsCustomDecoder::DecodeMultipart(const std::string& contentType)
{
    boundary_ = "--" + GetParameter("Boundary", contentType);
    SkipToBoundary(kCannotFindBoundary);

    // The first part is the body, unless it is base64: then it is the first attachment.
    ReadHeaderBlock(partHeaders_);
    if (Contains(base::LowerCase(GetField(partHeaders_, "Content-Type")), "multipart/alternative"))
        EnterNestedAlternative(GetField(partHeaders_, "Content-Type"));
    const Encoding encoding = EncodingOf(partHeaders_);
    if (encoding == Encoding::Base64) {
        partHeaders_.emplace_back("Content-Transfer-Encoding: Base64");
        DecodeAttachmentParts(true);
        return;
    }

    // The body ends at the next boundary line. A closing boundary ends it too, so that a multipart
    // whose only part is its body decodes.
    const std::string closing = boundary_ + "--";
    std::vector<std::string> body;
    bool closed = false;
    for (;;) {
        const std::string_view line = NextLine();
        if (AtEnd())
            throw EMessageParserError(kCannotFindBoundary);
        const std::string_view head = Head(line);
        if (head == Head(boundary_))
            break;
        if (head == Head(closing)) {
            closed = true;
            break;
        }
        body.emplace_back(line);
    }
    if (body.empty())
        body.emplace_back();
    if (encoding == Encoding::QuotedPrintable) {
        message_->CharSet = TCharSet::csISO8859;
        std::string text;
        DecodeQuotedPrintable(body, text);
        body = platform::SplitLines(text);
    }
    message_->Body = std::move(body);
    if (closed && !(nestedAlternative_ && LeaveNestedAlternative()))
        return;
    DecodeAttachmentParts(false);
}

void TmsCustomDecoder::DecodeAttachmentParts(bool haveHeaders)
{
    for (;;) {
        QCoreApplication::processEvents();
        if (!haveHeaders)
            ReadHeaderBlock(partHeaders_);
        haveHeaders = false;

        auto item = std::make_unique<TmsAttItem>();
        const std::string partType = GetField(partHeaders_, "Content-type");
        const std::string contentType = partType.empty() ? "text/plain" : MimeTypeToken(partType);
        item->SetContentType(contentType);
        std::string name = GetParameter("name", partType);
        if (name.empty())
            name = GetParameter("filename", GetField(partHeaders_, "Content-Disposition"));
        if (!name.empty()) {
            item->SetFileName(name);
        } else {
            item->SetFileName((alternative_ || nestedAlternative_ ? "_alt." : "att.") + AttachmentNumber());
            item->SetContentType(contentType);
        }
        const Encoding encoding = EncodingOf(partHeaders_);
        item->Kind = KindOf(encoding);
        const PartEnd end = ReadPartData(encoding, *item, false);
        message_->Attachments.Add(std::move(item));

        if (end == PartEnd::Boundary)
            continue;
        if (!nestedAlternative_ || !LeaveNestedAlternative())
            return;
    }
}

TmsCustomDecoder::PartEnd TmsCustomDecoder::ReadPartData(Encoding encoding, TmsAttItem& item, bool dotEnds)
{
    // Multipart data end at a line that begins with the boundary line; single-part data at a line
    // of one dot (base64 and uuencode only) or at the end.
    const bool boundaryEnds = !dotEnds;
    const std::string_view boundary = Head(boundary_);
    std::vector<std::string> quoted;
    PartEnd end = PartEnd::EndOfData;
    try {
        for (;;) {
            const std::string_view line = NextLine();
            if (AtEnd())
                break;
            const std::string_view head = Head(line);
            if (boundaryEnds && StartsWith(head, boundary)) {
                end = head.substr(boundary.size(), 2) == "--" ? PartEnd::ClosingBoundary : PartEnd::Boundary;
                break;
            }
            switch (encoding) {
            case Encoding::Base64:
                if (dotEnds && line == ".")
                    return end;
                if (!line.empty())
                    item.Data += Base64DecodeLine(line);
                break;
            case Encoding::UUEncode:
                if (dotEnds && line == ".")
                    return end;
                if (!line.empty() && line != "`" && !EqualsNoCase(line, "end") && !IsUUBeginLine(head))
                    item.Data += UUDecodeLine(line);
                break;
            case Encoding::QuotedPrintable:
                quoted.emplace_back(line);
                break;
            case Encoding::None:
                item.Data += line;
                item.Data += "\r\n";
                break;
            }
        }
        if (encoding == Encoding::QuotedPrintable)
            DecodeQuotedPrintable(quoted, item.Data);
    } catch (const ECodecError&) {
        throw EMessageParserError(kErrorDecodingAttachment);
    }
    return end;
}

void TmsCustomDecoder::DecodeSinglePartAttachment(const std::string& contentType)
{
    if (contentType.empty())
        throw EMessageParserError(kMissingContentType);
    std::string name = GetParameter("name", contentType);
    if (name.empty())
        name = GetParameter("filename", GetField(headers_, "Content-Disposition"));
    if (name.empty())
        name = "att." + AttachmentNumber();
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(name);
    item->SetContentType(MimeTypeToken(contentType));
    const Encoding encoding = EncodingOf(headers_);
    item->Kind = KindOf(encoding);
    ReadPartData(encoding, *item, true);
    message_->Attachments.Add(std::move(item));
}

void TmsCustomDecoder::DecodeSinglePartText(const std::string& contentType)
{
    const std::string type = base::LowerCase(MimeTypeToken(contentType));
    if (type == "text/html" || type == "text/rtf")
        message_->SetContentType(type);
    const Encoding encoding = EncodingOf(headers_);
    if (encoding == Encoding::QuotedPrintable)
        message_->CharSet = TCharSet::csISO8859;

    std::vector<std::string>& body = message_->Body;
    if (encoding == Encoding::Base64) {
        std::string bytes;
        for (;;) {
            const std::string_view line = NextLine();
            if (AtEnd())
                break;
            if (!line.empty())
                bytes += Base64DecodeLine(line);
        }
        body = platform::SplitLines(bytes);
        return;
    }
    for (;;) {
        const std::string_view line = NextLine();
        if (AtEnd())
            break;
        if (IsUUBeginLine(Head(line))) {
            // A uuencoded block in a text message: decode the message again as a plain one.
            body.clear();
            lines_.Reset();
            ReadHeaderBlock(headers_);
            message_->TakeHeaderFields(headers_);
            DeleteField(message_->Headers, "MIME-VERSION");
            DeleteField(message_->Headers, "CONTENT-TYPE");
            DeleteField(message_->Headers, "CONTENT-TRANSFER-ENCODING");
            DecodePlain();
            return;
        }
        body.emplace_back(line);
    }
    if (encoding == Encoding::QuotedPrintable) {
        std::string text;
        DecodeQuotedPrintable(body, text);
        body = platform::SplitLines(text);
    }
}

void TmsCustomDecoder::ApplyErrorFallback(const char* error, std::string_view data)
{
    message_->Body.emplace_back(kFallbackIntro);
    message_->Body.emplace_back(error);
    message_->Body.emplace_back(kFallbackOutro);
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(kOriginalMessageName);
    item->SetContentType("message/rfc822");
    item->Kind = TmsAttKind::None;
    item->Data.assign(data);
    message_->Attachments.Add(std::move(item));
}

} // namespace mime
