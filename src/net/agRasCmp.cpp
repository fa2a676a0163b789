#include "net/agRasCmp.h"

#include "mime/msmime.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace net {

namespace {
// The dial event message of the notification window.
constexpr int kMsgRasDialEvent = kWmUser + 0x200;

void ShowError(const std::string& text) { platform::ShowBox(platform::BoxKind::Error, text); }
} // namespace

ERASError ERASError::FromCode(int code)
{
    auto library = LoadRasLibrary();
    if (!library || !library->Has("RasGetErrorStringA"))
        return ERASError("");
    if (auto text = library->ErrorString(code))
        return ERASError(text->substr(0, 255));
    return ERASError("RAS error no " + std::to_string(code));
}

TagRas::TagRas()
    : library_(LoadRasLibrary()),
      window_(std::make_unique<NotifyWindow>([this](int msg, std::uintptr_t w, std::uint32_t l) {
          if (msg == kMsgRasDialEvent)
              DialEvent(static_cast<int>(w), static_cast<int>(l));
      })),
      ticker_(std::make_unique<QTimer>())
{
    QObject::connect(ticker_.get(), &QTimer::timeout, [this] { Tick(); });
    ReadEntries();
}

TagRas::~TagRas() = default;

void TagRas::ReadEntries()
{
    entries_.clear();
    if (!library_ || !library_->Has("RasEnumEntriesA"))
        return;
    std::vector<std::string> names;
    if (const int err = library_->EnumEntries(names)) {
        lastRasError_ = err;
        return;
    }
    for (auto& name : names)
        entries_.push_back(name.substr(0, 256));
}

void TagRas::SetService(const std::string& name)
{
    if (name.empty()) {
        service_.clear();
        return;
    }
    if (entries_.empty()) {
        ShowError("TagRas component was unable to detect\rRAS on your system.");
        return;
    }
    if (connected_) {
        ShowError("This property can be set only before\restablishing the connection");
        return;
    }
    ReadEntries();
    const bool known = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const std::string& e) { return mime::UpperCase(e) == mime::UpperCase(name); });
    if (!known) {
        ShowError("Invalid service name");
        service_.clear();
        return;
    }
    service_ = name;
}

void TagRas::SetOwnsConnection(bool owns)
{
    if (connection_ == kNoRasConnection) {
        ShowError("You can set this property only after\rcalling Dail method.");
        return;
    }
    ownsConnection_ = owns;
}

bool TagRas::FindExistingConnection()
{
    if (!library_ || !library_->Has("RasEnumConnectionsA"))
        return false;
    std::vector<RasConnectionInfo> active;
    if (const int err = library_->EnumConnections(active))
        throw ERASError::FromCode(err);
    RasHandle taken = kNoRasConnection;
    for (const auto& c : active)
        if (c.entryName == service_ && c.handle != connection_) {
            taken = c.handle;
            break;
        }
    if (taken == kNoRasConnection && !ForceService && library_->Has("RasGetProjectionInfoA"))
        for (const auto& c : active) {
            std::string ip;
            if (const int err = library_->GetProjectionIp(c.handle, ip))
                throw ERASError::FromCode(err);
            if (!ip.empty()) {
                taken = c.handle;
                break;
            }
        }
    if (taken == kNoRasConnection)
        return false;
    connection_ = taken;
    return true;
}

void TagRas::Connect()
{
    if (service_.empty() || FindExistingConnection()) {
        connected_ = true;
        ownsConnection_ = false;
        return;
    }
    if (!library_ || !library_->Has("RasGetEntryDialParamsA") || !library_->Has("RasSetEntryDialParamsA") ||
        !library_->Has("RasDialA"))
        return;
    ownsConnection_ = true;
    connection_ = kNoRasConnection;
    connected_ = cancelled_ = timedOut_ = false;
    lastRasError_ = 0;

    RasDialParams params;
    params.entryName = service_;
    bool passwordStored = false;
    if (const int err = library_->GetEntryDialParams(params, passwordStored))
        throw ERASError::FromCode(err);
    if (!passwordStored) {
        params.password = Password;
        if (const int err = library_->SetEntryDialParams(params, RemovePassword))
            throw ERASError::FromCode(err);
    }
    // The service may report after this component is gone: such reports are dropped.
    QPointer<NotifyWindow> window(window_.get());
    const int err = library_->Dial(
        params,
        [window](int state, int error) {
            if (window)
                window->deliver(kMsgRasDialEvent, static_cast<std::uintptr_t>(state), static_cast<std::uint32_t>(error));
        },
        connection_);
    if (err) {
        HangUp();
        throw ERASError::FromCode(err);
    }

    countdown_ = TimeOut;
    ticker_->start(TickMilliseconds);
    platform::WaitUntil([this] { return connected_ || lastRasError_ != 0 || cancelled_ || timedOut_; });
    ticker_->stop();

    if (lastRasError_ != 0) {
        const int error = lastRasError_;
        HangUp();
        throw ERASError::FromCode(error);
    }
    if (cancelled_)
        throw ECanceledError(SocketErrorText(code::kCanceled));
    if (timedOut_)
        throw ETimedOutError(SocketErrorText(code::kTimedOut));
    if (MinimizeAtConnect)
        library_->MinimizeDialog();
}

void TagRas::DialEvent(int state, int error)
{
    if (OnStatusChange)
        OnStatusChange(*this, StatusText(state));
    if (!connected_)
        connected_ = state == kRasConnected;
    // An error after the line was up reaches the next operation through the mail client, whose
    // socket fails with it; an exception cannot leave through the event loop.
    if (error != 0)
        lastRasError_ = error;
}

void TagRas::Tick()
{
    if (--countdown_ == 0)
        timedOut_ = true;
}

std::string TagRas::StatusText(int state) const
{
    int id = 0;
    switch (state) {
    case 0: id = 120; break;
    case 2: case 3: case 4: id = 122; break;
    case 5: case 19: id = 124; break;
    case 14: id = 131; break;
    case 21: id = 128; break;
    case kRasConnected: id = 129; break;
    default: id = 0; break;
    }
    if (library_)
        return library_->StatusString(id).substr(0, 254);
    return DefaultRasStatusText(id);
}

void TagRas::HangUp()
{
    if (!library_ || !library_->Has("RasHangUpA"))
        return;
    if (!entries_.empty() && ownsConnection_) {
        library_->HangUp(connection_);
        if (OnDisconnected)
            OnDisconnected(*this);
    }
    connected_ = false;
    connection_ = kNoRasConnection;
}

void TagRas::NoticeDisconnected()
{
    HangUp();
    cancelled_ = true;
}

} // namespace net
