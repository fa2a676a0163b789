#pragma once
// The message decoder: turns one whole message, held as bytes, into a message object with its
// header fields, body lines and attachments. It understands MIME messages (single-part text,
// single-part attachment, multipart with a body part and attachment parts, multipart/alternative
// and one multipart/alternative nested in a multipart) and plain messages with uuencoded
// attachments.

#include "mime/msmime.h"
#include "mime/msmsgcls.h"
#include "mime/TLineStream.h"

#include <string>
#include <string_view>

namespace mime {

// Texts of the parser errors.
inline constexpr const char* kUnableToRetrieveHeaders = "Unable to retrieve headers";
inline constexpr const char* kMissingContentType = "Missing required field: Content-Type";
inline constexpr const char* kCannotFindBoundary = "Cannot find boundary";
inline constexpr const char* kCannotFindClosingBoundary = "Cannot find closing boundary";
inline constexpr const char* kErrorDecodingAttachment = "Error decoding the attachment";

// Lines the error fallback writes into the body around the error's text, and the attachment that
// keeps the whole input.
inline constexpr const char* kFallbackIntro = "The following error has been occured while processing the message:";
inline constexpr const char* kFallbackOutro = "The original message will be stored as an attachment";
inline constexpr const char* kOriginalMessageName = "original.eml";

class TmsCustomDecoder {
public:
    virtual ~TmsCustomDecoder() = default;

    // Reads all of `data` into `message` (which the caller has cleared). A message that cannot be
    // decoded (a parser error, or data that its transfer encoding rejects) does not throw: the
    // body gets three lines naming the error and the whole input becomes the attachment
    // "original.eml"; what was decoded before the error stays. Lets pending events run before
    // each attachment part and during quoted-printable decoding.
    void Decode(TmsCustomMessage& message, std::string_view data);

    // Ends a running quoted-printable conversion after its current paragraph (for a handler that
    // runs while the decoder lets events run).
    void StopConversion();

private:
    enum class Encoding { None, Base64, UUEncode, QuotedPrintable };
    // What ended the lines of a part.
    enum class PartEnd { Boundary, ClosingBoundary, EndOfData };

    static Encoding EncodingOf(const TmsHeaders& headers);
    static TmsAttKind KindOf(Encoding encoding);

    std::string_view NextLine();
    bool AtEnd() const { return lines_.AtEnd(); }
    void ReadHeaderBlock(TmsHeaders& headers);

    void DecodePlain();
    void DecodeMime();
    void DecodeMultipart(const std::string& contentType);
    void DecodeAttachmentParts(bool haveHeaders);
    void DecodeSinglePartAttachment(const std::string& contentType);
    void DecodeSinglePartText(const std::string& contentType);

    void EnterNestedAlternative(const std::string& contentType);
    // Goes back to the outer multipart; false when it has ended.
    bool LeaveNestedAlternative();
    void SkipToBoundary(const char* error);
    PartEnd ReadPartData(Encoding encoding, TmsAttItem& item, bool dotEnds);
    void DecodeQuotedPrintable(std::vector<std::string>& lines, std::string& out);
    std::string AttachmentNumber() const;
    void ApplyErrorFallback(const char* error, std::string_view data);

    TLineStream lines_;
    TmsHeaders headers_;     // the top-level header block
    TmsHeaders partHeaders_; // the header block of the current part
    std::string boundary_;   // "--" + the boundary parameter
    std::string outerBoundary_;
    bool alternative_ = false;
    bool nestedAlternative_ = false;
    TmsCustomMessage* message_ = nullptr;
    TQuotedPrintable* codec_ = nullptr;
};

// Fills a TmsMessage.
class TmsMessageDecoder : public TmsCustomDecoder {};
// Fills a TmsArticle.
class TmsArticleDecoder : public TmsCustomDecoder {};

} // namespace mime
