#pragma once
// "Start with the desktop session": the per-user autostart entry of the desktop,
// $XDG_CONFIG_HOME/autostart/sorrelind.desktop (~/.config/autostart/ without the variable),
// which a desktop session reads at login to start the program resident with its tray icon.
//
// The entry is written from the template shipped with the program (kAutostartTemplateName in
// the shipped data directory), with its command pointed at the running program by absolute path
// so that it starts the copy that enabled it wherever it is installed. Whether the program
// starts with the session is the entry itself; the settings file holds nothing about it.

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kAutostartTemplateName = "sorrelind-autostart.desktop";
inline constexpr const char* kAutostartEntryName = "sorrelind.desktop";

// A template that is missing, or an entry that cannot be written or removed. The message names
// the file and the reason.
class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the entry lives (not created here).
std::string AutostartEntryPath();

// True when the entry exists and the desktop is not told to skip it (Hidden=true, or
// X-GNOME-Autostart-enabled=false, in its "Desktop Entry" group). Never throws.
bool StartsWithSession();

// Writes the entry from the template in `shippedDirectory` (creating the autostart directory),
// or removes it. Removing an entry that does not exist is no error. Throws AutostartError.
void SetStartWithSession(bool start, const std::string& shippedDirectory, const std::string& programPath);
// The same for this program: the template of ShippedDataDirectory(), the running executable.
void SetStartWithSession(bool start);

// The entry made from a template text: every Exec= line whose command is the bare name
// "sorrelind" runs `programPath` instead, quoted as desktop entries require; other lines stay.
std::string AutostartEntryText(std::string_view templateText, const std::string& programPath);

} // namespace platform
