#pragma once
// The mail library's objects: mail addresses and address lists, attachments, and the message
// objects that hold one mail message or news article in decoded form.

#include "mime/msmime.h"
#include "platform/Error.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mime {

// A message that cannot be decoded as it stands. The decoder never lets it reach its caller: it
// ends in the decoder's error fallback.
class EMessageParserError : public platform::Error {
public:
    using platform::Error::Error;
};

// A message object that does not hold what it needs (Validate).
class EMessageError : public platform::Error {
public:
    using platform::Error::Error;
};

// Longest text the message objects keep in a name, address, subject, file name or content type.
inline constexpr std::size_t kMaxFieldText = 255;

// ---------------------------------------------------------------------------------------------
// Addresses

class TmsMailAddress {
public:
    TmsMailAddress() = default;
    TmsMailAddress(std::string_view address, std::string_view name)
    {
        SetAddress(address);
        SetName(name);
    }

    const std::string& Name() const { return name_; }
    const std::string& Address() const { return address_; }
    // Both cut the text to 255 characters.
    void SetName(std::string_view name);
    void SetAddress(std::string_view address);

    void Clear();
    void Assign(const TmsMailAddress& other) { *this = other; }

private:
    std::string name_;
    std::string address_;
};

// Splits an address text into name and address: "Name <address>", "address (Name)" or a bare
// address (empty name). Quotes and blanks around both are stripped; both are cut to 255.
// Throws EMessageParserError "Unable to parse email address" when the text has a "<" and its
// first ">" is missing or stands before it.
void ParseAddress(std::string_view text, TmsMailAddress& address);

// An ordered list that owns its addresses.
class TmsAddressList {
public:
    TmsAddressList() = default;
    TmsAddressList(const TmsAddressList& other) { Assign(other); }
    TmsAddressList& operator=(const TmsAddressList& other);
    TmsAddressList(TmsAddressList&&) = default;
    TmsAddressList& operator=(TmsAddressList&&) = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // 0-based; throws std::out_of_range outside the list.
    TmsMailAddress& Items(int index);
    const TmsMailAddress& Items(int index) const;
    // Takes ownership; returns the new entry's index.
    int Add(std::unique_ptr<TmsMailAddress> address);
    int AddAddress(std::string_view address, std::string_view name);
    void Clear() { items_.clear(); }
    void Assign(const TmsAddressList& other);

    // The stored form ("Items"): one string pair per entry, the name first, then the address.
    std::vector<std::string> WriteItems() const;
    // Replaces the entries with the pairs of the stored form; an odd last string is ignored.
    void ReadItems(const std::vector<std::string>& pairs);

private:
    std::vector<std::unique_ptr<TmsMailAddress>> items_;
};

// ---------------------------------------------------------------------------------------------
// Attachments

// How an attachment is transfer-encoded when the message is sent (stored as 0, 1, 2).
enum class TmsAttKind : int { None = 0, Base64 = 1, QuotedPrintable = 2 };

// The kind a MIME type calls for: quoted-printable for plain text, RTF and HTML, none for a
// whole message, base64 for everything else.
TmsAttKind AttKindOfContentType(std::string_view contentType);

class TmsAttItem {
public:
    // The attachment's file name (without folder), at most 255 characters.
    const std::string& FileName() const { return fileName_; }
    // Sets the name; a non-empty name also sets the content type from the name's extension
    // (ContentTypeOfFile) and the kind from that type.
    void SetFileName(std::string_view fileName);

    // The MIME type, at most 255 characters.
    const std::string& ContentType() const { return contentType_; }
    void SetContentType(std::string_view contentType);

    TmsAttKind Kind = TmsAttKind::Base64;
    // The decoded content.
    std::string Data;

    void Assign(const TmsAttItem& other) { *this = other; }

private:
    std::string fileName_;
    std::string contentType_;
};

// An ordered list that owns its attachments.
class TmsAttList {
public:
    TmsAttList() = default;
    TmsAttList(const TmsAttList& other) { Assign(other); }
    TmsAttList& operator=(const TmsAttList& other);
    TmsAttList(TmsAttList&&) = default;
    TmsAttList& operator=(TmsAttList&&) = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // 0-based; throws std::out_of_range outside the list.
    TmsAttItem& Items(int index);
    const TmsAttItem& Items(int index) const;
    // Takes ownership; returns the new item's index.
    int Add(std::unique_ptr<TmsAttItem> item);
    void Clear() { items_.clear(); }
    void Assign(const TmsAttList& other);

    // The stored form ("Items"): per item its file name, its content type and its kind as an
    // integer. The data are not stored.
    std::vector<std::string> WriteItems() const;
    // Replaces the items from the stored form: the file name is set first (which derives type and
    // kind), then the stored type and kind overwrite those. An incomplete last triple is ignored.
    void ReadItems(const std::vector<std::string>& triples);

private:
    std::vector<std::unique_ptr<TmsAttItem>> items_;
};

// ---------------------------------------------------------------------------------------------
// Messages

enum class TmsEncoding { meMIME, meUU };
enum class TCharSet { csUSASCII, csISO8859 };
enum class TPriority { ptLow, ptNormal, ptHigh };

// What every message object holds: header list, body lines and attachments, with the message's
// encoding, character set, sender and subject.
class TmsCustomMessage {
public:
    TmsCustomMessage() = default;
    virtual ~TmsCustomMessage();
    TmsCustomMessage(const TmsCustomMessage&) = delete;
    TmsCustomMessage& operator=(const TmsCustomMessage&) = delete;
    TmsCustomMessage(TmsCustomMessage&&) = default;
    TmsCustomMessage& operator=(TmsCustomMessage&&) = default;

    TmsAttList Attachments;
    TmsEncoding Encoding = TmsEncoding::meMIME;
    TmsMailAddress Sender;
    TCharSet CharSet = TCharSet::csUSASCII;
    TmsHeaders Headers;
    std::vector<std::string> Body;

    const std::string& Subject() const { return subject_; }
    // Cut to 255 characters.
    void SetSubject(std::string_view subject);

    // The content type of the message as a whole: empty for a uuencoded message; derived from
    // the attachments and body lines for a MIME message; the stored type (or "text/plain") for a
    // body without attachments.
    std::string GetContentType() const;
    // Stores the type in lower case (at most 255 characters).
    void SetContentType(std::string_view contentType);

    // Throws EMessageError when the message lacks what sending needs.
    virtual void Validate() const = 0;
    // Turns the message into MIME text for sending; composition is not part of this program yet.
    virtual void Encode() {}
    // Decodes the stream's remaining content into this object (which should be cleared first).
    // Decoding problems do not throw: the error text goes into the body and the whole input into
    // an attachment "original.eml". A stream that fails to read throws base::FileError.
    virtual void LoadFromStream(std::istream& stream) = 0;
    // Empties body, attachments, sender, header list and subject; encoding meMIME, character set
    // csUSASCII, empty content type.
    virtual void Clear();
    // Takes the message's fields from a header list (and keeps a copy of the list).
    // Throws EMessageParserError from an unparsable address, EInOutError from a bad encoded word.
    virtual void TakeHeaderFields(const TmsHeaders& headers) = 0;

    // Clear, then LoadFromStream from the file. Throws base::FileError when it cannot be read.
    void LoadFromFile(const std::string& path);
    // Writes the data of attachment `index` to WithBackslash(folder) + its file name, replacing
    // an existing file. Only the file name's last path element is used, so a name from a message
    // cannot reach outside the folder. Throws std::out_of_range for a bad index, base::FileError
    // when the file cannot be written or the name is no file name.
    void SaveAttachment(int index, const std::string& folder) const;

    // Temporary files that belong to the message; DeleteTempFiles removes them, ignoring errors.
    void AddTempFile(const std::string& path) { tempFiles_.push_back(path); }
    void DeleteTempFiles();

private:
    std::string subject_;
    std::string contentType_ = "text/plain";
    std::vector<std::string> tempFiles_;
};

// A mail message.
class TmsMessage : public TmsCustomMessage {
public:
    TmsAddressList Recipients;
    TmsAddressList CC;
    TmsAddressList BCC;
    TPriority Priority = TPriority::ptNormal;
    bool ReturnReceipt = false;

    // Needs a sender address and one non-empty address among Recipients, CC and BCC.
    void Validate() const override;
    void LoadFromStream(std::istream& stream) override;
    // Also empties Recipients, CC and BCC and resets priority and return receipt.
    void Clear() override;
    // FROM gives the sender, TO and CC the lists, Subject the subject (when not empty),
    // X-Priority 1 or 5 high or low priority, a non-empty Return-receipt-to the receipt flag.
    void TakeHeaderFields(const TmsHeaders& headers) override;
};

// A news article.
class TmsArticle : public TmsCustomMessage {
public:
    std::string NewsGroups;
    std::string Path;
    std::string MessageId;

    // Needs a sender address, news groups and a subject.
    void Validate() const override;
    void LoadFromStream(std::istream& stream) override;
    void Clear() override;
    // FROM gives the sender, PATH, NEWSGROUPS and MESSAGE-ID their fields, Subject the subject
    // (when not empty).
    void TakeHeaderFields(const TmsHeaders& headers) override;
};

// Texts of the validation errors.
inline constexpr const char* kSenderRequired = "The address of sender is required";
inline constexpr const char* kRecipientRequired = "At least one Recipient, CC or BCC must be entered";
inline constexpr const char* kNewsgroupRequired = "Newsgroup header is required";
inline constexpr const char* kSubjectRequired = "Subject header is required";

} // namespace mime
