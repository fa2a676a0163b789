#include "net/mspop3.h"

#include "base/readastr.h"
#include "platform/TextLines.h"

#include <algorithm>

namespace net {

namespace {

// Length of the positive status indicator and the blank after it ("+OK ").
constexpr std::size_t kStatusPrefix = 4;
// The largest message count or message size taken from the server: 2^31-1.
constexpr long kMaxCount = 2147483647;

long StrToInt(const std::string& text)
{
    const auto value = DecimalNumber(text);
    if (!value)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return *value;
}

// The response code of a negative reply ("-ERR [IN-USE] locked" gives "IN-USE"), upper case;
// empty when the reply carries none.
std::string LoginResponseCode(const std::string& line)
{
    const auto blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 >= line.size() || line[blank + 1] != '[')
        return {};
    const auto close = line.find(']', blank + 2);
    if (close == std::string::npos)
        return {};
    return mime::UpperCase(line.substr(blank + 2, close - blank - 2));
}

} // namespace

// ---- TmsRemoteInfo -----------------------------------------------------------------------------

int TmsRemoteInfo::Add(std::unique_ptr<TmsRemoteInfoItem> item)
{
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TmsRemoteInfo::Clear()
{
    while (!items_.empty())
        items_.pop_back();
}

// ---- TmsCustomPOP ------------------------------------------------------------------------------

TmsCustomPOP::TmsCustomPOP()
{
    DefaultPort = kPop3Port;
    ServiceName = kPop3Service;
}

void TmsCustomPOP::CheckReply(const std::string& line)
{
    if (line.empty() || line[0] != '+')
        RaiseMessage(line);
}

void TmsCustomPOP::CheckProperties()
{
    if (UserName.empty())
        RaiseMessage("UserName property is required");
    if (Password.empty())
        RaiseMessage("Password property is required");
}

void TmsCustomPOP::Connect()
{
    CheckProperties();
    ResetState();
    TagSocket::Connect();
}

void TmsCustomPOP::StartTlsIfOffered()
{
    // C: CAPA            S: +OK / TOP / USER / STLS / .
    // A server that does not know CAPA answers "-ERR": it offers no STLS either.
    SendLine("CAPA");
    const std::string reply = ReadReplyLine();
    bool offered = false;
    if (!reply.empty() && reply[0] == '+') {
        std::string capabilities;
        ReadData(capabilities, -1);
        for (const std::string& line : platform::SplitLines(capabilities))
            offered = offered || mime::UpperCase(line.substr(0, line.find(' '))) == "STLS";
    }
    if (!offered) {
        if (Security == TlsMode::StartTls)
            RaiseMessage("The server " + Server + " does not offer STLS");
        return;
    }
    SendLine("STLS");
    ReadLine();
    StartTls();
}

void TmsCustomPOP::ReadLoginReply()
{
    // A refused login is told apart from other failures: retrying it cannot succeed.
    //   C: PASS wrong          S: -ERR [AUTH] Authentication failed.
    // A response code other than AUTH says the credentials were not the problem:
    //   S: -ERR [IN-USE] Mailbox locked     S: -ERR [SYS/TEMP] ...     S: -ERR [LOGIN-DELAY] ...
    // Those may pass, and the run tries again; SYS/PERM will not, but is no refused login either.
    const std::string line = ReadReplyLine();
    try {
        CheckReply(line);
    } catch (const ESocketError& e) {
        const std::string code = LoginResponseCode(line);
        if (code.empty() || code == "AUTH")
            throw ELoginRefused(e.what());
        if (code == "SYS/PERM")
            throw EPermanentError(e.what());
        throw ELoginUnavailable(e.what());
    }
}

void TmsCustomPOP::Login()
{
    ResetState();
    ConnectSocket();
    ReadLine(); // greeting
    if (!TlsActive() && (Security == TlsMode::StartTls || Security == TlsMode::Auto))
        StartTlsIfOffered();
    SendLine("USER " + UserName);
    ReadLoginReply();
    SendLine("PASS " + Password);
    ReadLoginReply();

    SendLine("STAT");
    lastReply_ = ReadLine();
    // "+OK 2 320" or "+OK 2 320 more words": count, blank, size. A count that is missing or
    // outside 0..2^31-1 cannot be walked through message by message: taking it as it comes
    // would skip mail and report success, so the run ends instead.
    const std::string rest = lastReply_.substr(std::min(kStatusPrefix, lastReply_.size()));
    const auto blank = rest.find(' ');
    if (blank == std::string::npos)
        RaiseMessage("The server " + Server + " gave no message count: " + lastReply_, true);
    const long count = StrToInt(rest.substr(0, blank));
    const std::string after = rest.substr(blank + 1);
    const long size = StrToInt(after.substr(0, after.find(' ')));
    if (count < 0 || count > kMaxCount || size < 0)
        RaiseMessage("The server " + Server + " gave an impossible message count: " + lastReply_, true);
    mailboxSize_ = size;
    messageCount_ = static_cast<int>(count);
}

void TmsCustomPOP::Logout()
{
    SendLine("QUIT");
    ReadLine();
}

std::vector<std::string> TmsCustomPOP::UniqueIds()
{
    // C: UIDL            S: +OK / 1 whqtswO00WBw418f9t5JxYwZ / 2 QhdPYR:00WBw1Ph7x7 / .
    SendLine("UIDL");
    const std::string reply = ReadReplyLine();
    if (reply.empty() || reply[0] != '+')
        return {};
    std::string listing;
    ReadData(listing, -1);
    std::vector<std::string> ids(static_cast<std::size_t>(std::max(MessageCount(), 0)));
    for (const std::string& line : platform::SplitLines(listing)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const auto number = DecimalNumber(line.substr(0, blank));
        const std::string id = line.substr(blank + 1);
        const bool usable = !id.empty() && id.size() <= 70 &&
                            std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
        if (number && *number >= 1 && *number <= static_cast<long>(ids.size()) && usable)
            ids[static_cast<std::size_t>(*number - 1)] = id;
    }
    return ids;
}

long TmsCustomPOP::ListSize(int i)
{
    // "+OK 2 320": the message number asked for, blank, size. A number that names another
    // message or a size outside 0..2^31-1 means the server's idea of the mailbox is not the
    // one the run works from.
    SendLine("LIST " + std::to_string(i + 1));
    lastReply_ = ReadLine();
    const std::string rest = lastReply_.substr(std::min(kStatusPrefix, lastReply_.size()));
    const auto blank = rest.find(' ');
    const std::string sizeText = blank == std::string::npos ? rest : rest.substr(blank + 1);
    const auto size = DecimalNumber(sizeText.substr(0, sizeText.find(' ')));
    const auto number = blank == std::string::npos ? std::nullopt : DecimalNumber(rest.substr(0, blank));
    if ((number && *number != i + 1) || (size && (*size < 0 || *size > kMaxCount)))
        RaiseMessage("The server " + Server + " answered LIST " + std::to_string(i + 1) + " with: " + lastReply_, true);
    return size.value_or(0);
}

long TmsCustomPOP::KnownSize(int) { return 0; }

void TmsCustomPOP::Retrieve(int i)
{
    const long size = ListSize(i);
    const long known = KnownSize(i);
    if (known > 0 && size != known)
        RaiseMessage("Message " + std::to_string(i + 1) + " changed on the server (" + std::to_string(known) + " bytes when examined, " +
                     std::to_string(size) + " now); it was left there");
    if (OnRetrieving)
        OnRetrieving(*this, i);
    SendLine("RETR " + std::to_string(i + 1));
    ReadLine();
    std::string contents;
    ReadData(contents, size);
    // A message that ends early is not the message: keeping the part and deleting the whole
    // would lose the rest. Each line may have been counted with a CR it was not sent with, and
    // dot-stuffing only adds bytes, so a message is short only below its size less its lines.
    const auto lines = static_cast<long>(std::count(contents.begin(), contents.end(), '\n'));
    if (size > 0 && static_cast<long>(contents.size()) + lines < size)
        RaiseMessage("Message " + std::to_string(i + 1) + " arrived with " + std::to_string(contents.size()) + " of its " +
                     std::to_string(size) + " bytes; it was left on the server");
    SaveMessage(i, contents);
    if (OnRetrieved)
        OnRetrieved(*this, i);
}

void TmsCustomPOP::Delete(int i)
{
    if (OnDeleting)
        OnDeleting(*this, i);
    SendLine("DELE " + std::to_string(i + 1));
    try {
        ReadLine();
    } catch (const Exception&) {
        // A refused DELE, a time-out or a cancel while waiting for the reply end it quietly.
    }
}

void TmsCustomPOP::GetMessageInfo(int i, TmsRemoteInfoItem& item)
{
    item.Size = ListSize(i);
    SendLine("TOP " + std::to_string(i + 1) + " 1");
    ReadLine();
    std::string data;
    ReadData(data, -1);
    item.Headers = platform::SplitLines(data);
    mime::CutAtBlankLine(item.Headers);
}

// ---- TmsRemotePOP ------------------------------------------------------------------------------

TmsRemotePOP::TmsRemotePOP() = default;

long TmsRemotePOP::KnownSize(int i) { return i >= 0 && i < info_.Count() ? info_.Items(i).Size : 0; }

void TmsRemotePOP::SetMessageDirectory(const std::string& dir)
{
    messageDirectory_ = dir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        messageDirectory_ += '/';
}

void TmsRemotePOP::SaveMessage(int i, std::string& contents)
{
    if (OnUserMessageSave) {
        OnUserMessageSave(*this, i, contents);
        return;
    }
    base::WriteFileString(messageDirectory_ + "msg_" + std::to_string(i) + ".eml", contents);
}

void TmsRemotePOP::UpdateInfo()
{
    Open();
    Fire(OnUpdatingInfo);
    info_.Clear();
    for (int i = 0; i < MessageCount(); ++i) {
        auto item = std::make_unique<TmsRemoteInfoItem>();
        GetMessageInfo(i, *item);
        const int index = info_.Add(std::move(item));
        if (OnNextInfoUpdated)
            OnNextInfoUpdated(*this, index);
    }
    if (!KeepOpen)
        Close();
    Fire(OnInfoUpdated);
}

bool TmsRemotePOP::VerifyItem(int i)
{
    TmsRemoteInfoItem fresh;
    GetMessageInfo(i, fresh);
    const TmsHeaders& stored = info_.Items(i).Headers;
    const std::string storedId = mime::GetField(stored, "Message-ID");
    const std::string freshId = mime::GetField(fresh.Headers, "Message-ID");
    bool same;
    if (!storedId.empty() && !freshId.empty()) {
        same = storedId == freshId;
    } else {
        const std::size_t n = std::min(stored.size(), fresh.Headers.size());
        same = std::equal(stored.begin(), stored.begin() + static_cast<long>(n), fresh.Headers.begin());
    }
    if (!same)
        RaiseMessage("IDs are different");
    return true;
}

void TmsRemotePOP::TransferData()
{
    if (info_.Count() == 0) {
        Close();
        return;
    }
    Open();
    Fire(OnTransferringData);
    for (int i = 0; i < info_.Count(); ++i) {
        TmsRemoteInfoItem& item = info_.Items(i);
        if (item.ToRetrieve && VerifyItem(i))
            Retrieve(i);
        if (item.ToDelete && VerifyItem(i))
            Delete(i);
    }
    Fire(OnDataTransfered);
    Close();
}

} // namespace net
