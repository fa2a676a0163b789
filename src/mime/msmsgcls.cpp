#include "base/ParseField.h"
#include "mime/msmsgcls.h"

#include "base/readastr.h"
#include "mime/msmsg.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace mime {

namespace {

std::string Cut(std::string_view text) { return std::string(text.substr(0, kMaxFieldText)); }

template <typename T>
T& ItemAt(const std::vector<std::unique_ptr<T>>& items, int index)
{
    if (index < 0 || index >= static_cast<int>(items.size()))
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *items[static_cast<std::size_t>(index)];
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Addresses

void TmsMailAddress::SetName(std::string_view name) { name_ = Cut(name); }
void TmsMailAddress::SetAddress(std::string_view address) { address_ = Cut(address); }

void TmsMailAddress::Clear()
{
    name_.clear();
    address_.clear();
}

void ParseAddress(std::string_view text, TmsMailAddress& address)
{
    const std::size_t open = text.find('<');
    if (open != std::string_view::npos) {
        const std::size_t close = text.find('>');
        if (close == std::string_view::npos || close < open)
            throw EMessageParserError("Unable to parse email address");
        address.SetAddress(StripQuotes(text.substr(open + 1, close - open - 1)));
        std::string rest(text.substr(0, open));
        rest += text.substr(close + 1);
        address.SetName(StripQuotes(rest));
        return;
    }
    const std::size_t paren = text.find('(');
    if (paren != std::string_view::npos) {
        address.SetAddress(StripQuotes(text.substr(0, paren)));
        // The name is what follows "(" without the text's last character, the closing ")".
        std::string_view name = text.substr(paren + 1);
        if (!name.empty())
            name.remove_suffix(1);
        address.SetName(StripQuotes(name));
        return;
    }
    address.SetAddress(text);
    address.SetName("");
}

TmsAddressList& TmsAddressList::operator=(const TmsAddressList& other)
{
    Assign(other);
    return *this;
}

TmsMailAddress& TmsAddressList::Items(int index) { return ItemAt(items_, index); }
const TmsMailAddress& TmsAddressList::Items(int index) const
{
    return ItemAt(items_, index);
}

int TmsAddressList::Add(std::unique_ptr<TmsMailAddress> address)
{
    items_.push_back(std::move(address));
    return Count() - 1;
}

int TmsAddressList::AddAddress(std::string_view address, std::string_view name)
{
    return Add(std::make_unique<TmsMailAddress>(address, name));
}

void TmsAddressList::Assign(const TmsAddressList& other)
{
    if (&other == this)
        return;
    items_.clear();
    for (const auto& item : other.items_)
        items_.push_back(std::make_unique<TmsMailAddress>(*item));
}

std::vector<std::string> TmsAddressList::WriteItems() const
{
    std::vector<std::string> pairs;
    for (const auto& item : items_) {
        pairs.push_back(item->Name());
        pairs.push_back(item->Address());
    }
    return pairs;
}

void TmsAddressList::ReadItems(const std::vector<std::string>& pairs)
{
    Clear();
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        AddAddress(pairs[i + 1], pairs[i]);
}

// ---------------------------------------------------------------------------------------------
// Attachments

TmsAttKind AttKindOfContentType(std::string_view contentType)
{
    const std::string type = UpperCase(contentType);
    if (type == "TEXT/PLAIN" || type == "TEXT/RTF" || type == "TEXT/HTML")
        return TmsAttKind::QuotedPrintable;
    if (type == "MESSAGE/RFC822")
        return TmsAttKind::None;
    return TmsAttKind::Base64;
}

void TmsAttItem::SetFileName(std::string_view fileName)
{
    fileName_ = Cut(fileName);
    if (fileName_.empty())
        return;
    SetContentType(ContentTypeOfFile(fileName_));
    Kind = AttKindOfContentType(contentType_);
}

void TmsAttItem::SetContentType(std::string_view contentType) { contentType_ = Cut(contentType); }

TmsAttList& TmsAttList::operator=(const TmsAttList& other)
{
    Assign(other);
    return *this;
}

TmsAttItem& TmsAttList::Items(int index) { return ItemAt(items_, index); }
const TmsAttItem& TmsAttList::Items(int index) const
{
    return ItemAt(items_, index);
}

int TmsAttList::Add(std::unique_ptr<TmsAttItem> item)
{
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TmsAttList::Assign(const TmsAttList& other)
{
    if (&other == this)
        return;
    items_.clear();
    for (const auto& item : other.items_)
        items_.push_back(std::make_unique<TmsAttItem>(*item));
}

std::vector<std::string> TmsAttList::WriteItems() const
{
    std::vector<std::string> triples;
    for (const auto& item : items_) {
        triples.push_back(item->FileName());
        triples.push_back(item->ContentType());
        triples.push_back(std::to_string(static_cast<int>(item->Kind)));
    }
    return triples;
}

void TmsAttList::ReadItems(const std::vector<std::string>& triples)
{
    Clear();
    for (std::size_t i = 0; i + 2 < triples.size(); i += 3) {
        auto item = std::make_unique<TmsAttItem>();
        item->SetFileName(triples[i]);
        item->SetContentType(triples[i + 1]);
        const int kind = std::atoi(triples[i + 2].c_str());
        if (kind >= 0 && kind <= 2)
            item->Kind = static_cast<TmsAttKind>(kind);
        Add(std::move(item));
    }
}

// ---------------------------------------------------------------------------------------------
// Messages

TmsCustomMessage::~TmsCustomMessage() = default;

void TmsCustomMessage::SetSubject(std::string_view subject) { subject_ = Cut(subject); }

void TmsCustomMessage::SetContentType(std::string_view contentType) { contentType_ = base::LowerCase(Cut(contentType)); }

std::string TmsCustomMessage::GetContentType() const
{
    if (Encoding == TmsEncoding::meUU)
        return {};
    const int count = Attachments.Count();
    auto baseName = [this](int i) {
        const std::string& name = Attachments.Items(i).FileName();
        const std::size_t slash = name.find_last_of("/\\");
        return base::LowerCase(slash == std::string::npos ? name : name.substr(slash + 1));
    };
    if (count > 0) {
        bool allAlternatives = true;
        for (int i = 0; i < count && allAlternatives; ++i)
            allAlternatives = baseName(i).rfind("_alt.", 0) == 0;
        if (allAlternatives)
            return "multipart/alternative";
    }
    if (Body.empty()) {
        if (count == 1) {
            const std::string name = baseName(0);
            if (name == "_rtfbody.rtf")
                return "text/rtf";
            if (name == "_htmbody.htm")
                return "text/html";
            return Attachments.Items(0).ContentType();
        }
        return count == 0 ? "text/plain" : "multipart/mixed";
    }
    if (count > 0)
        return "multipart/mixed";
    return contentType_.empty() ? "text/plain" : contentType_;
}

void TmsCustomMessage::Clear()
{
    Body.clear();
    Attachments.Clear();
    Sender.Clear();
    Headers.clear();
    subject_.clear();
    Encoding = TmsEncoding::meMIME;
    CharSet = TCharSet::csUSASCII;
    contentType_.clear();
}

void TmsCustomMessage::LoadFromFile(const std::string& path)
{
    Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw base::FileError("Cannot open file " + path);
    LoadFromStream(in);
}

void TmsCustomMessage::SaveAttachment(int index, const std::string& folder) const
{
    const TmsAttItem& item = Attachments.Items(index);
    // Only the last path element: a name taken from a message must not leave the folder.
    const std::string& name = item.FileName();
    const std::size_t slash = name.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        throw base::FileError("Invalid attachment file name " + name);
    const std::string path = WithBackslash(folder) + base;
    std::FILE* out = base::OpenPrivateFile(path, base::WriteMode::Replace);
    if (!out)
        throw base::FileError("Cannot create file " + path);
    const bool written = std::fwrite(item.Data.data(), 1, item.Data.size(), out) == item.Data.size();
    if (std::fclose(out) != 0 || !written)
        throw base::FileError("Cannot write file " + path);
}

void TmsCustomMessage::DeleteTempFiles()
{
    for (const std::string& path : tempFiles_)
        std::remove(path.c_str());
    tempFiles_.clear();
}

namespace {

// The stream's remaining content.
std::string ReadAll(std::istream& stream)
{
    std::ostringstream content;
    content << stream.rdbuf();
    if (stream.bad())
        throw base::FileError("Cannot read the message stream");
    return std::move(content).str();
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TmsMessage::Validate() const
{
    if (Sender.Address().empty())
        throw EMessageError(kSenderRequired);
    for (const TmsAddressList* list : {&Recipients, &CC, &BCC})
        for (int i = 0; i < list->Count(); ++i)
            if (!list->Items(i).Address().empty())
                return;
    throw EMessageError(kRecipientRequired);
}

void TmsMessage::LoadFromStream(std::istream& stream)
{
    TmsMessageDecoder().Decode(*this, ReadAll(stream));
}

void TmsMessage::Clear()
{
    TmsCustomMessage::Clear();
    Recipients.Clear();
    CC.Clear();
    BCC.Clear();
    Priority = TPriority::ptNormal;
    ReturnReceipt = false;
}

void TmsMessage::TakeHeaderFields(const TmsHeaders& headers)
{
    Headers = headers;
    ParseAddress(GetField(headers, "FROM"), Sender);
    auto fill = [&headers](TmsAddressList& list, const char* name) {
        list.Clear();
        for (const std::string& item : GetFieldList(headers, name)) {
            auto address = std::make_unique<TmsMailAddress>();
            ParseAddress(item, *address);
            list.Add(std::move(address));
        }
    };
    fill(Recipients, "TO");
    fill(CC, "CC");
    if (std::string subject = GetField(headers, "Subject"); !subject.empty())
        SetSubject(subject);
    const std::string priority = GetField(headers, "X-Priority");
    Priority = priority == "1" ? TPriority::ptHigh : priority == "5" ? TPriority::ptLow : TPriority::ptNormal;
    if (!GetField(headers, "Return-receipt-to").empty())
        ReturnReceipt = true;
}

// ---------------------------------------------------------------------------------------------

void TmsArticle::Validate() const
{
    if (Sender.Address().empty())
        throw EMessageError(kSenderRequired);
    if (NewsGroups.empty())
        throw EMessageError(kNewsgroupRequired);
    if (Subject().empty())
        throw EMessageError(kSubjectRequired);
}

void TmsArticle::LoadFromStream(std::istream& stream)
{
    TmsArticleDecoder().Decode(*this, ReadAll(stream));
}

void TmsArticle::Clear()
{
    TmsCustomMessage::Clear();
    NewsGroups.clear();
    Path.clear();
    MessageId.clear();
}

void TmsArticle::TakeHeaderFields(const TmsHeaders& headers)
{
    Headers = headers;
    ParseAddress(GetField(headers, "FROM"), Sender);
    Path = GetField(headers, "PATH");
    NewsGroups = GetField(headers, "NEWSGROUPS");
    MessageId = GetField(headers, "MESSAGE-ID");
    if (std::string subject = GetField(headers, "Subject"); !subject.empty())
        SetSubject(subject);
}

} // namespace mime
