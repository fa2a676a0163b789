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

std::uint64_t FingerprintOf(const TmsHeaders& headers)
{
    // FNV-1a over the Message-ID, or over every header line with its line end.
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](std::string_view text) {
        for (const char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    };
    const std::string id = mime::GetField(headers, "Message-ID");
    if (!id.empty()) {
        add(id);
        return hash;
    }
    for (const std::string& line : headers) {
        add(line);
        add("\n");
    }
    return hash;
}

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

std::vector<std::string> TmsCustomPOP::Capabilities()
{
    // C: CAPA            S: +OK / TOP / USER / STLS / PIPELINING / .
    // A server that does not know CAPA answers "-ERR": it offers nothing.
    SendLine("CAPA");
    const std::string reply = ReadReplyLine();
    std::vector<std::string> names;
    if (!reply.empty() && reply[0] == '+') {
        std::string capabilities;
        ReadData(capabilities, -1);
        for (const std::string& line : platform::SplitLines(capabilities))
            names.push_back(mime::UpperCase(line.substr(0, line.find(' '))));
    }
    return names;
}

void TmsCustomPOP::QueryCapabilities()
{
    const auto names = Capabilities();
    pipelining_ = std::find(names.begin(), names.end(), "PIPELINING") != names.end();
}

void TmsCustomPOP::StartTlsIfOffered()
{
    const auto names = Capabilities();
    const bool offered = std::find(names.begin(), names.end(), "STLS") != names.end();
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
    try {
        Fire(OnQuitting);
    } catch (...) {
        // The server deletes only at QUIT: without it, and with RSET undoing every DELE, the
        // mailbox stays as it was.
        try {
            SendLine("RSET");
        } catch (const Exception&) {
        }
        Disconnect();
        throw;
    }
    SendLine("QUIT");
    ReadLine();
}

void TmsCustomPOP::Disconnect()
{
    pending_.clear();
    TagSocket::Disconnect();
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

std::vector<long> TmsCustomPOP::ListSizes()
{
    // C: LIST            S: +OK 2 messages / 1 120 / 2 300 / .
    if (MessageCount() <= 0)
        return {};
    SendLine("LIST");
    ReadLine();
    std::string listing;
    ReadData(listing, -1);
    std::vector<long> sizes(static_cast<std::size_t>(std::max(MessageCount(), 0)));
    for (const std::string& line : platform::SplitLines(listing)) {
        const auto blank = line.find(' ');
        const auto number = DecimalNumber(line.substr(0, blank));
        const std::string sizeText = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        const auto size = DecimalNumber(sizeText.substr(0, sizeText.find(' ')));
        if (!number || *number < 1 || *number > static_cast<long>(sizes.size()) || (size && (*size < 0 || *size > kMaxCount)))
            RaiseMessage("The server " + Server + " answered LIST with: " + line, true);
        sizes[static_cast<std::size_t>(*number - 1)] = size.value_or(0);
    }
    return sizes;
}

long TmsCustomPOP::KnownSize(int) { return 0; }

void TmsCustomPOP::Retrieve(int i)
{
    if (OnRetrieving)
        OnRetrieving(*this, i);
    SendLine("RETR " + std::to_string(i + 1));
    if (queueing_)
        pending_.push_back({Pending::Retr, i});
    else
        ReadRetrieved(i);
}

void TmsCustomPOP::ReadRetrieved(int i)
{
    const long size = KnownSize(i);
    ReadLine();
    const bool streams = StreamsMessages();
    std::string contents;
    long received = 0;
    long lines = 0;
    if (streams)
        SaveBegin(i);
    try {
        ReadDataPieces(
            [&](std::string_view piece) {
                received += static_cast<long>(piece.size());
                lines += static_cast<long>(std::count(piece.begin(), piece.end(), '\n'));
                if (streams)
                    SavePiece(i, piece);
                else
                    contents.append(piece);
            },
            size);
        // A message that ends early is not the message: keeping the part and deleting the
        // whole would lose the rest. Each line may have been counted with a CR it was not sent
        // with, and dot-stuffing only adds bytes, so a message is short only below its size
        // less its lines.
        if (size > 0 && received + lines < size)
            RaiseMessage("Message " + std::to_string(i + 1) + " arrived with " + std::to_string(received) + " of its " +
                         std::to_string(size) + " bytes; it was left on the server");
    } catch (...) {
        if (streams)
            SaveEnd(i, false);
        throw;
    }
    if (streams)
        SaveEnd(i, true);
    else
        SaveMessage(i, contents);
    if (OnRetrieved)
        OnRetrieved(*this, i);
}

void TmsCustomPOP::SendDelete(int i)
{
    if (OnDeleting)
        OnDeleting(*this, i);
    SendLine("DELE " + std::to_string(i + 1));
}

void TmsCustomPOP::Delete(int i)
{
    if (queueing_) {
        for (Pending& p : pending_)
            if (p.kind == Pending::Retr && p.index == i) {
                p.deleteAfter = true;
                return;
            }
        SendDelete(i);
        pending_.push_back({Pending::Dele, i});
        return;
    }
    SendDelete(i);
    try {
        ReadLine();
    } catch (const Exception&) {
        // A refused DELE, a time-out or a cancel while waiting for the reply end it quietly.
    }
}

std::string TmsCustomPOP::ReadTopData()
{
    ReadLine();
    std::string data;
    ReadDataPieces(
        [&data](std::string_view piece) {
            if (data.size() < kMaxHeaderBytes)
                data.append(piece.substr(0, kMaxHeaderBytes - data.size()));
        },
        -1);
    return data;
}

void TmsCustomPOP::GetMessageInfo(int i, TmsRemoteInfoItem& item)
{
    SendLine("TOP " + std::to_string(i + 1) + " 1");
    const std::string data = ReadTopData();
    item.Headers = platform::SplitLines(data);
    mime::CutAtBlankLine(item.Headers);
    item.Fingerprint = FingerprintOf(item.Headers);
}

void TmsCustomPOP::ReadNextReply()
{
    const Pending p = pending_.front();
    pending_.pop_front();
    switch (p.kind) {
    case Pending::Top: {
        std::string data = ReadTopData();
        HeaderArrived(p.index, data);
        break;
    }
    case Pending::Retr:
        ReadRetrieved(p.index);
        if (p.deleteAfter) {
            SendDelete(p.index);
            pending_.push_back({Pending::Dele, p.index});
        }
        break;
    case Pending::Dele:
        try {
            ReadLine();
        } catch (const ESocketError&) {
            // A refused DELE ends quietly; the message stays.
        }
        break;
    }
}

void TmsCustomPOP::RunInfoPass(int count)
{
    pending_.clear();
    queueing_ = true;
    try {
        const std::size_t window = pipelining_ ? kPipelineWindow : 1;
        int next = 0;
        while (next < count || !pending_.empty()) {
            std::string batch;
            while (next < count && pending_.size() < window) {
                batch += "TOP " + std::to_string(next + 1) + " 1\r\n";
                pending_.push_back({Pending::Top, next});
                ++next;
            }
            if (!batch.empty())
                SendText(batch);
            ReadNextReply();
        }
    } catch (...) {
        queueing_ = false;
        pending_.clear();
        throw;
    }
    queueing_ = false;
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

void TmsRemotePOP::SaveBegin(int i)
{
    if (OnMessageStream.begin)
        OnMessageStream.begin(i);
}

void TmsRemotePOP::SavePiece(int i, std::string_view piece) { OnMessageStream.piece(i, piece); }

void TmsRemotePOP::SaveEnd(int i, bool complete)
{
    if (OnMessageStream.end)
        OnMessageStream.end(i, complete);
}

void TmsRemotePOP::UpdateInfo()
{
    Open();
    // Pipelining matters only where there are messages to ask about.
    if (MessageCount() > 0)
        QueryCapabilities();
    Fire(OnUpdatingInfo);
    info_.Clear();
    for (const long size : ListSizes()) {
        auto item = std::make_unique<TmsRemoteInfoItem>();
        item->Size = size;
        info_.Add(std::move(item));
    }
    RunInfoPass(info_.Count());
    if (!KeepOpen)
        Close();
    Fire(OnInfoUpdated);
}

void TmsRemotePOP::HeaderArrived(int i, std::string& data)
{
    TmsRemoteInfoItem& item = info_.Items(i);
    item.Headers = platform::SplitLines(data);
    data.clear();
    mime::CutAtBlankLine(item.Headers);
    item.Fingerprint = FingerprintOf(item.Headers);
    struct DropHeaders {
        TmsHeaders& headers;
        ~DropHeaders() { TmsHeaders().swap(headers); }
    } drop{item.Headers};
    if (OnNextInfoUpdated)
        OnNextInfoUpdated(*this, i);
}

bool TmsRemotePOP::VerifyItem(int i)
{
    TmsRemoteInfoItem fresh;
    GetMessageInfo(i, fresh);
    if (fresh.Fingerprint != info_.Items(i).Fingerprint)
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
