#pragma once
// The POP3 client.
//
// TmsCustomPOP speaks the commands: every command is one SendLine followed by one ReadLine, so a
// reply that does not begin with "+" raises ESocketError whose message is the server's own line
// (OnError sees it first). TmsRemotePOP keeps one TmsRemoteInfoItem per message and runs the two
// passes of a clearing run: the info pass (LIST and "TOP n 1" for every message, each reported
// through OnNextInfoUpdated) and the transfer pass (retrieve and delete what was marked, then
// QUIT). Operations and events take the 0-based message index; the wire carries index + 1.
//
// Security (see TagSocket): with StartTls, and with Auto on a port other than 995, the client
// asks for the server's capabilities after the greeting and starts TLS with STLS when they list
// it; StartTls refuses a server that does not.

#include "mime/msmime.h"
#include "net/msmb.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace net {

inline constexpr std::uint16_t kPop3Port = 110;
inline constexpr const char* kPop3Service = "pop3";

// A number in a reply that is not a decimal number.
class EConvertError : public Exception {
    using Exception::Exception;
};

using mime::TmsHeaders;

class TmsRemoteInfoItem {
public:
    bool ToRetrieve = false;
    bool ToDelete = false;
    // From the LIST reply; 0 when it gives no number.
    long Size = 0;
    TmsHeaders Headers;
};

// The info list: one item per message, in server order, owned.
class TmsRemoteInfo {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TmsRemoteInfoItem& Items(int i) { return *items_.at(static_cast<std::size_t>(i)); }
    int Add(std::unique_ptr<TmsRemoteInfoItem> item);
    void Clear();

private:
    std::vector<std::unique_ptr<TmsRemoteInfoItem>> items_;
};

class TmsCustomPOP : public TmsMailBase {
public:
    TmsCustomPOP();

    std::string UserName;
    std::string Password;
    NumNotifyEvent OnRetrieving, OnRetrieved, OnDeleting;

    // -1 until the first STAT.
    int MessageCount() const { return messageCount_; }
    long MailboxSize() const { return mailboxSize_; }
    const std::string& LastReply() const { return lastReply_; }

    void CheckReply(const std::string& line) override;
    // CheckProperties, ResetState, then the line client's Connect.
    void Connect() override;
    // Greeting, STLS when due, USER, PASS, STAT. A refused USER or PASS raises ELoginRefused,
    // one with a response code that may pass (IN-USE, SYS/TEMP, LOGIN-DELAY ...)
    // ELoginUnavailable, one with SYS/PERM EPermanentError; a count or size that is not a number
    // raises EConvertError, a missing count or one outside 0..2^31-1 EPermanentError.
    void Login() override;
    void Logout() override;

    // LIST, RETR; the message goes to SaveMessage. A LIST size other than KnownSize, or a
    // message that arrives clearly shorter than its LIST size, raises ESocketError and the
    // message is not saved.
    void Retrieve(int i);
    // DELE; whatever reading the reply raises is swallowed (a refused DELE ends quietly).
    void Delete(int i);
    // LIST and "TOP n 1": the item's Size and Headers.
    void GetMessageInfo(int i, TmsRemoteInfoItem& item);

    // The servers' unique ids of the messages by "UIDL", indexed by message (0-based); each id
    // is 1 to 70 printable characters, "" where the listing has none that is usable. Empty when
    // the server does not know UIDL.
    std::vector<std::string> UniqueIds();

    // 57103 "UserName property is required", 57104 "Password property is required".
    virtual void CheckProperties();

protected:
    virtual void SaveMessage(int i, std::string& contents) = 0;
    // The size the message had when it was examined; 0 when not known.
    virtual long KnownSize(int i);

private:
    long ListSize(int i);
    // The reply to USER or PASS; a refusal raises ELoginRefused with the server's line.
    void ReadLoginReply();
    void StartTlsIfOffered();
    int messageCount_ = -1;
    long mailboxSize_ = -1;
    std::string lastReply_;
};

class TmsRemotePOP : public TmsCustomPOP {
public:
    using UserMsgSaveEvent = std::function<void(TagSocket& sender, int num, std::string& contents)>;

    TmsRemotePOP();

    // Directory of messages saved without a handler; a non-empty value ends with "/".
    const std::string& MessageDirectory() const { return messageDirectory_; }
    void SetMessageDirectory(const std::string& dir);

    TmsRemoteInfo& Info() { return info_; }
    // Leave the connection open at the end of the info pass.
    bool KeepOpen = false;

    NotifyEvent OnUpdatingInfo, OnInfoUpdated, OnTransferringData, OnDataTransfered;
    NumNotifyEvent OnNextInfoUpdated;
    // Receives every retrieved message; the contents belong to the client.
    UserMsgSaveEvent OnUserMessageSave;

    // The info pass. The handler of OnNextInfoUpdated may Retrieve and Delete the message just
    // reported; the pass goes on with the next one on the same connection.
    void UpdateInfo();
    // The transfer pass: marked messages retrieved and deleted, then the connection closed.
    // A message that is no longer the one described raises 57105 "IDs are different".
    void TransferData();
    bool VerifyItem(int i);

protected:
    void SaveMessage(int i, std::string& contents) override;
    long KnownSize(int i) override;

private:
    std::string messageDirectory_;
    TmsRemoteInfo info_;
};

} // namespace net
