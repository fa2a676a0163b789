#pragma once
// The dial-up networking service as TagRas sees it: the system's dial-up entries, the active
// connections, dialling with state notifications, hanging up and the error and status texts.
//
// A function the service lacks is reported by Has() and makes the operation that needs it do
// nothing. This system has no dial-up service: the default factory gives none, so the entry list
// stays empty and runs go without dial-up. Tests install a scripted library.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

using RasHandle = std::intptr_t;
inline constexpr RasHandle kNoRasConnection = -1;

// Dialling states the component knows by number.
inline constexpr int kRasOpenPort = 0;
inline constexpr int kRasConnected = 8192;

struct RasConnectionInfo {
    RasHandle handle = kNoRasConnection;
    std::string entryName;
};

struct RasDialParams {
    std::string entryName;
    std::string userName;
    std::string password;
};

class RasLibrary {
public:
    virtual ~RasLibrary() = default;

    // Whether the service has the function of this name ("RasDialA", "RasHangUpA" ...).
    virtual bool Has(const std::string& function) const = 0;
    // Each returns 0 or an error code of the service.
    virtual int EnumEntries(std::vector<std::string>& names) = 0;
    virtual int EnumConnections(std::vector<RasConnectionInfo>& connections) = 0;
    virtual int GetProjectionIp(RasHandle connection, std::string& ipAddress) = 0;
    // `passwordStored` tells whether the service keeps a password for the entry.
    virtual int GetEntryDialParams(RasDialParams& params, bool& passwordStored) = 0;
    virtual int SetEntryDialParams(const RasDialParams& params, bool removePassword) = 0;
    // Starts dialling; each state change is reported through `notify` (state, error code), on
    // the GUI thread from the event loop, never from inside Dial itself.
    virtual int Dial(const RasDialParams& params, std::function<void(int state, int error)> notify,
                     RasHandle& connection) = 0;
    virtual int HangUp(RasHandle connection) = 0;
    // The service's text for an error code; nothing when the call fails.
    virtual std::optional<std::string> ErrorString(int code) = 0;
    // The service's text with this string identifier (status texts of the dialling states).
    virtual std::string StatusString(int id) = 0;
    // Minimises the service's dial-up window when it shows one.
    virtual void MinimizeDialog() {}
};

// Makes the library for a new component; empty result = the service cannot be loaded.
using RasLibraryFactory = std::function<std::unique_ptr<RasLibrary>()>;

// Installs the factory (empty: this system's, which has no dial-up); returns the previous one.
RasLibraryFactory SetRasLibraryFactory(RasLibraryFactory factory);
std::unique_ptr<RasLibrary> LoadRasLibrary();

// Status texts of this platform for the service's string identifiers of the dialling states.
std::string DefaultRasStatusText(int id);

} // namespace net
