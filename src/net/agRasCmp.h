#pragma once
// TagRas: brings up a dial-up connection before the mail client connects and ends it afterwards.
//
// A connection that the component did not dial itself (one the user brought up by hand) is used
// but never hung up. The setters of Service and OwnsConnection report misuse in message boxes
// and never raise; Connect raises ERASError, ECanceledError or ETimedOutError.

#include "net/agwsock.h"
#include "net/RasLibrary.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace net {

// A dial-up error; the message is the service's text for the code.
class ERASError : public Exception {
public:
    using Exception::Exception;
    // The service's text for `code`; "RAS error no " + code when the service cannot give it;
    // empty when the service lacks the function.
    static ERASError FromCode(int code);
};

inline constexpr int kRasDefaultTimeOut = 120; // seconds allowed for dialling

class TagRas : public QObject {
public:
    using StatusEvent = std::function<void(TagRas& sender, const std::string& status)>;
    using NotifyEvent = std::function<void(TagRas& sender)>;

    TagRas();
    ~TagRas() override;

    const std::string& Service() const { return service_; }
    // Checks the name against the system's entries; see the messages in the source.
    void SetService(const std::string& name);
    bool ForceService = true;
    bool MinimizeAtConnect = false;
    std::string Password;
    bool RemovePassword = true;
    int TimeOut = kRasDefaultTimeOut;
    int TickMilliseconds = 1000;
    StatusEvent OnStatusChange;
    NotifyEvent OnDisconnected;

    bool OwnsConnection() const { return ownsConnection_; }
    // Only after a connection was dialled or adopted; before that a message box says so.
    void SetOwnsConnection(bool owns);

    // Brings up the connection: adopts an existing one, or dials Service.
    void Connect();
    // Ends the line when this component dialled it.
    void HangUp();
    // The network connection has ended: HangUp, then the cancelled flag.
    void NoticeDisconnected();

    // Names of the system's dial-up entries; empty when there is no dial-up service.
    const std::vector<std::string>& Entries() const { return entries_; }
    bool RasPresent() const { return !entries_.empty(); }
    bool IsConnected() const { return connected_; }
    RasHandle ConnectionHandle() const { return connection_; }
    int LastRasError() const { return lastRasError_; }

    // The status text of a dialling state.
    std::string StatusText(int state) const;

private:
    void ReadEntries();
    bool FindExistingConnection();
    void DialEvent(int state, int error);
    void Tick();

    std::unique_ptr<RasLibrary> library_;
    std::unique_ptr<NotifyWindow> window_;
    std::unique_ptr<QTimer> ticker_;
    std::vector<std::string> entries_;
    std::string service_;
    RasHandle connection_ = kNoRasConnection;
    bool ownsConnection_ = false;
    bool connected_ = false, cancelled_ = false, timedOut_ = false;
    int lastRasError_ = 0;
    int countdown_ = 0;
};

} // namespace net
