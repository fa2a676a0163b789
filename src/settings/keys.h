#pragma once
// The settings file sorrlind.ini: its location, and every section, key and default the program
// reads or writes in it. One home for each name; code uses these, never bare strings.
//
// Value forms: strings are cut at 1023 characters on read; integers are decimal (hexadecimal
// with "0x"); booleans are written "1"/"0" and read as integers (non-zero is true); times are
// "h:mm"/"hh:mm"; dates are written as day/month/four-digit year, date-times add a blank and a
// 24-hour time.

#include "platform/Paths.h"
#include "platform/ProfileFile.h"

#include <string>

namespace settings {

inline constexpr const char* kSettingsFileName = "sorrlind.ini";

// Full path of the settings file in the settings directory.
inline std::string SettingsFilePath() { return platform::SettingsDirectory() + kSettingsFileName; }

// The settings file as a profile file. It holds the password: every write leaves it 0600, and
// the program's own settings folder 0700.
inline platform::ProfileFile SettingsProfile()
{
    return platform::ProfileFile(SettingsFilePath(), platform::ProfileAccess::OwnerOnly,
                                 platform::SettingsDirectoryIsOwn() ? platform::ProfileFolder::OwnerOnly
                                                                    : platform::ProfileFolder::AsItIs);
}

// --- Section "Default": the mailbox, the schedule, the run options and the totals.
inline constexpr const char* kDefaultSection = "Default";

inline constexpr const char* kPOP3ServerAddress = "POP3ServerAddress"; // default ""
inline constexpr const char* kLogin = "Login";                         // default ""
// The password in readable form: no longer written; converted to EPassword and deleted on load.
inline constexpr const char* kPassword = "Password";                   // default ""
// The password scrambled at kPasswordSaltPosition, as upper-case hex digits.
inline constexpr const char* kEPassword = "EPassword";                 // default ""
inline constexpr int kPasswordSaltPosition = 5;
inline constexpr const char* kConnection = "Connection";               // default ""
// The Connection value that means "no dial-up".
inline constexpr const char* kNoDialUpConnection = "No Dial Up Connection";

inline constexpr const char* kWhenToClearDaily = "WhenToClear-Daily";
inline constexpr bool kWhenToClearDailyDefault = false;
inline constexpr const char* kWhenToClearEvery = "WhenToClear-Every";
inline constexpr bool kWhenToClearEveryDefault = false;
inline constexpr const char* kWhenToClearOnDemand = "WhenToClear-OnDemand";
inline constexpr bool kWhenToClearOnDemandDefault = true;
inline constexpr const char* kTime = "Time";
inline constexpr const char* kTimeDefault = "07:00";
inline constexpr const char* kFrequency = "Frequency";
inline constexpr const char* kFrequencyDefault = "01:00";
inline constexpr const char* kWeekends = "Weekends";
inline constexpr bool kWeekendsDefault = false;

inline constexpr const char* kAlwaysReviewTrash = "AlwaysReviewTrash";
inline constexpr bool kAlwaysReviewTrashDefault = true;
inline constexpr const char* kCollectMailAfterwards = "CollectMailAfterwards";
inline constexpr bool kCollectMailAfterwardsDefault = true;
inline constexpr const char* kMinimizeClearingDlg = "MinimizeClearingDlg";
inline constexpr bool kMinimizeClearingDlgDefault = false;
inline constexpr const char* kStayConnected = "StayConnected";
inline constexpr bool kStayConnectedDefault = false;
inline constexpr const char* kMailerChoice = "MailerChoice";
inline constexpr const char* kMailerChoiceDefault = "Default";

inline constexpr const char* kMessageTotal = "MessageTotal";
inline constexpr const char* kSpamTotal = "SpamTotal";
inline constexpr int kTotalDefault = 0;
inline constexpr const char* kRetains = "Retains";
inline constexpr const char* kRetainsDefault = "50";
inline constexpr const char* kShowHeadersisDefault = "ShowHeadersisDefault";
inline constexpr bool kShowHeadersisDefaultDefault = false;

inline constexpr const char* kLastScheduledClear = "LastScheduledClear"; // date
inline constexpr const char* kLastEveryClear = "LastEveryClear";         // date-time
inline constexpr const char* kLastClearDefault = "1/1/1900";

// How the connection to the POP3 server is secured: "auto" (TLS from the first byte on port 995,
// else STLS when the server offers it), "tls", "starttls" or "none"; and an extra CA file (PEM)
// trusted besides the system's certificate store, for servers with a private certificate.
inline constexpr const char* kSecurity = "POP3Security";
inline constexpr const char* kSecurityDefault = "auto";
inline constexpr const char* kCAFile = "POP3CAFile";

// --- Section "General": the spam database last loaded.
inline constexpr const char* kGeneralSection = "General";
inline constexpr const char* kSequence = "Sequence";
inline constexpr const char* kSequenceDefault = "-1";

// --- Section named by MailerChoice: where the chosen e-mail program is.
inline constexpr const char* kEXEPath = "EXEPath"; // default ""

// --- Section "Shortcuts": folders searched for the e-mail program's desktop entries; each
// key is a group name, its default the group's folder on this desktop.
inline constexpr const char* kShortcutsSection = "Shortcuts";
inline constexpr const char* kStartMenuGroup = "Start Menu";
inline constexpr const char* kDesktopGroup = "Desktop";
inline constexpr const char* kCommonStartMenuGroup = "Common Start Menu";
inline constexpr const char* kCommonDesktopGroup = "Common Desktop";

} // namespace settings
