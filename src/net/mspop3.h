#pragma once
// The POP3 client.
//
// TmsCustomPOP speaks the commands: a reply that does not begin with "+" raises ESocketError
// whose message is the server's own line (OnError sees it first). TmsRemotePOP keeps one
// TmsRemoteInfoItem per message and runs the two passes of a clearing run: the info pass (one
// LIST for the sizes, then "TOP n 1" for every message, each header reported through
// OnNextInfoUpdated) and the transfer pass (retrieve and delete what was marked, then QUIT).
// Operations and events take the 0-based message index; the wire carries index + 1.
//
// When the server offers PIPELINING (CAPA), the info pass keeps a window of commands in flight
// and reads their replies in the order they were sent: the header of a message is classified
// while the next ones travel, and a RETR or DELE asked for in the handler goes out at once,
// its reply read in its turn. A server that does not offer it gets one command at a time.
//
// Security (see TagSocket): with StartTls, and with Auto on a port other than 995, the client
// asks for the server's capabilities after the greeting and starts TLS with STLS when they list
// it; StartTls refuses a server that does not.

#include "mime/msmime.h"
#include "net/msmb.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

namespace net {

inline constexpr std::uint16_t kPop3Port = 110;
inline constexpr const char* kPop3Service = "pop3";
// Commands of the info pass in flight at once when the server offers PIPELINING.
inline constexpr std::size_t kPipelineWindow = 128;
// The part of a TOP reply kept for classifying; the rest of a longer reply is read and dropped.
inline constexpr std::size_t kMaxHeaderBytes = 1 << 20;

// A number in a reply that is not a decimal number.
class EConvertError : public Exception {
    using Exception::Exception;
};

using mime::TmsHeaders;

class TmsRemoteInfoItem {
public:
    bool ToRetrieve = false;
    bool ToDelete = false;
    // From the LIST reply; 0 when the listing gives none.
    long Size = 0;
    // The header by "TOP n 1", held only while OnNextInfoUpdated reports the message: a run
    // keeps no headers, whatever the size of the mailbox.
    TmsHeaders Headers;
    // What tells the message apart when it is met again: a hash of its Message-ID, or of its
    // whole header when it has none.
    std::uint64_t Fingerprint = 0;
};

// The fingerprint of a header (see TmsRemoteInfoItem).
std::uint64_t FingerprintOf(const TmsHeaders& headers);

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
    // Fired before QUIT, after which the server removes what DELE marked: what must be safe
    // before that is made so here. A handler that raises keeps QUIT from going out: RSET is sent
    // instead, the connection is dropped, nothing is deleted, and the exception passes on.
    NotifyEvent OnQuitting;

    // -1 until the first STAT.
    int MessageCount() const { return messageCount_; }
    long MailboxSize() const { return mailboxSize_; }
    const std::string& LastReply() const { return lastReply_; }
    // Whether the server listed PIPELINING when asked by QueryCapabilities.
    bool Pipelining() const { return pipelining_; }

    void CheckReply(const std::string& line) override;
    // CheckProperties, ResetState, then the line client's Connect.
    void Connect() override;
    // Greeting, STLS when due, USER, PASS, STAT. A refused USER or PASS raises ELoginRefused,
    // one with a response code that may pass (IN-USE, SYS/TEMP, LOGIN-DELAY ...)
    // ELoginUnavailable, one with SYS/PERM EPermanentError; a count or size that is not a number
    // raises EConvertError, a missing count or one outside 0..2^31-1 EPermanentError.
    void Login() override;
    // OnQuitting, then QUIT (see OnQuitting).
    void Logout() override;
    // Drops whatever replies were still due.
    void Disconnect() override;

    // CAPA after login: notes whether the server offers PIPELINING. A server that does not know
    // CAPA offers nothing.
    void QueryCapabilities();
    // LIST: the size of every message, indexed by message (0-based); 0 where the listing gives
    // none. A line naming a message outside 1..MessageCount() or a size outside 0..2^31-1 raises
    // EPermanentError: the server's idea of the mailbox is not the one the run works from.
    std::vector<long> ListSizes();

    // RETR; the message goes to SaveMessage (or, streamed, to SaveBegin, SavePiece, SaveEnd).
    // A message that arrives clearly shorter than its size by KnownSize raises ESocketError and
    // is not saved. Inside the info pass the command goes out at once and the reply is read in
    // its turn; elsewhere before this returns.
    void Retrieve(int i);
    // DELE; whatever reading the reply raises is swallowed (a refused DELE ends quietly). Inside
    // the info pass, after a Retrieve of the same message, it goes out only once that message
    // has been saved, so that a message is never deleted without its copy.
    void Delete(int i);
    // "TOP n 1": the item's Headers and Fingerprint.
    void GetMessageInfo(int i, TmsRemoteInfoItem& item);

    // The servers' unique ids of the messages by "UIDL", indexed by message (0-based); each id
    // is 1 to 70 printable characters, "" where the listing has none that is usable. Empty when
    // the server does not know UIDL.
    std::vector<std::string> UniqueIds();

    // 57103 "UserName property is required", 57104 "Password property is required".
    virtual void CheckProperties();

protected:
    virtual void SaveMessage(int i, std::string& contents) = 0;
    // A client that streams messages gets them piece by piece (dot-stuffing kept) instead of
    // whole through SaveMessage; SaveEnd says whether the message arrived complete. When a
    // read fails SaveEnd(i, false) is called before the exception passes on.
    virtual bool StreamsMessages() const { return false; }
    virtual void SaveBegin(int) {}
    virtual void SavePiece(int, std::string_view) {}
    virtual void SaveEnd(int, bool) {}
    // The size the message had when it was listed; 0 when not known.
    virtual long KnownSize(int i);
    // A header that arrived in the info pass.
    virtual void HeaderArrived(int, std::string&) {}

    // The info pass: "TOP n 1" for messages 0 .. count-1, in a window of commands in flight
    // when the server offers pipelining, one at a time otherwise; HeaderArrived for each.
    void RunInfoPass(int count);

private:
    // A command whose reply has not been read yet.
    struct Pending {
        enum Kind { Top, Retr, Dele } kind;
        int index;
        bool deleteAfter = false;
    };
    // Reads and handles the reply at the front of the queue.
    void ReadNextReply();
    // A TOP reply's data, cut at kMaxHeaderBytes.
    std::string ReadTopData();
    void ReadRetrieved(int i);
    void SendDelete(int i);
    std::vector<std::string> Capabilities();
    // The reply to USER or PASS; a refusal raises ELoginRefused with the server's line.
    void ReadLoginReply();
    void StartTlsIfOffered();
    int messageCount_ = -1;
    long mailboxSize_ = -1;
    std::string lastReply_;
    bool pipelining_ = false;
    // Inside the info pass: commands are queued and their replies read in order.
    bool queueing_ = false;
    std::deque<Pending> pending_;
};

class TmsRemotePOP : public TmsCustomPOP {
public:
    using UserMsgSaveEvent = std::function<void(TagSocket& sender, int num, std::string& contents)>;
    // A retrieved message as it arrives: begin, every piece (dot-stuffing kept), end with
    // whether the message arrived complete. A message is never whole in memory this way.
    struct MessageStream {
        std::function<void(int num)> begin;
        std::function<void(int num, std::string_view piece)> piece;
        std::function<void(int num, bool complete)> end;
    };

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
    // When set, retrieved messages go here instead of OnUserMessageSave.
    MessageStream OnMessageStream;

    // The info pass: CAPA, OnUpdatingInfo, LIST, then every header. The handler of
    // OnNextInfoUpdated may Retrieve and Delete the message just reported; their replies are
    // read, and the message saved, in turn with the headers that follow.
    void UpdateInfo();
    // The transfer pass: marked messages retrieved and deleted, then the connection closed.
    // A message that is no longer the one described raises 57105 "IDs are different".
    void TransferData();
    bool VerifyItem(int i);

protected:
    void SaveMessage(int i, std::string& contents) override;
    bool StreamsMessages() const override { return static_cast<bool>(OnMessageStream.piece); }
    void SaveBegin(int i) override;
    void SavePiece(int i, std::string_view piece) override;
    void SaveEnd(int i, bool complete) override;
    long KnownSize(int i) override;
    void HeaderArrived(int i, std::string& data) override;

private:
    std::string messageDirectory_;
    TmsRemoteInfo info_;
};

} // namespace net
