#pragma once
// The settings record and the two operations that move it between memory and the settings
// file: LoadSettings fills it, SaveSettings writes it (and the three address lists). The
// properties wizard edits the record directly; the scheduler and the clearing run read it.
// Only this module writes the record's keys to the file.

#include "settings/AddressBox.h"

#include <string>
#include <string_view>

namespace settings {

// When runs start by themselves. The three schedule options of the file form one choice;
// None when the file selects none of them (the scheduler then starts nothing).
enum class Schedule { None, Daily, Every, OnDemand };

// The in-memory settings. Defaults are those of a missing settings file.
struct SettingsRecord {
    std::string pop3ServerAddress;
    std::string login;
    std::string connection;             // the dial-up connection's name
    std::string password;               // readable; stored scrambled as EPassword
    Schedule schedule = Schedule::OnDemand;
    std::string dailyTime = "07:00";    // "Daily at" time, "h:mm" or "hh:mm"
    std::string frequency = "01:00";    // "Every" interval, hours and minutes
    bool reviewTrash = true;
    bool collectAfterwards = true;
    bool minimizeRunWindow = false;
    bool stayConnected = false;
    bool weekends = false;
    std::string mailerChoice = "Default";
    int messageTotal = 0;
    int spamTotal = 0;
    std::string retains = "50";         // decimal text: messages the trash file keeps
    std::string security = "auto";      // none / starttls / tls / auto
    std::string caFile;                 // extra trusted CA file; empty for none

    // The address lists as the wizard's boxes hold them. LoadSettings leaves them alone (the
    // wizard loads them from their files); SaveSettings writes them.
    AddressBox alwaysReject{{}, -1, true}; // sorted, as the "Always reject" box is
    AddressBox alwaysAccept;
    AddressBox myAddresses;
};

// The process-wide record.
SettingsRecord& Settings();

// Fills the record from the settings file; a missing file, section or key gives the defaults,
// and so does a number, a switch or a Retains count that does not convert. Times are kept as
// read: the scheduler converts them (and reports one it cannot).
// A readable Password key is converted: its scrambled form is written to EPassword and the key
// deleted. Sets the checkpoint code per step (1001...) and 1999 when done.
// Throws platform::ProfileWriteError when that conversion cannot write the file.
// With ReadablePassword::Keep the conversion is left for a later load and the file is only read.
enum class ReadablePassword { Convert, Keep };
void LoadSettings(ReadablePassword readable = ReadablePassword::Convert);

// Writes the record's keys to the settings file (the password freshly scrambled) and the three
// address lists to Unwanted.dat, wanted.dat and MyAddresses.dat in the program directory.
// Never writes Password, the totals, Retains or the last-run dates.
// Throws platform::ProfileWriteError at the first key the file refuses, and base::FileError
// when a list file cannot be written; what was written before stays written.
void SaveSettings();

// At start: when the settings file exists and its group or others may read it, says so in the
// debug log and on stderr (the scrambled password in it is not protected by the scrambling).
// The file is not changed here; the next write of the settings makes it 0600. Never throws.
void WarnIfSettingsFileExposed();

// The scrambled, hex-encoded form of a password as EPassword stores it, and back.
std::string EncodePassword(std::string_view password);
std::string DecodePassword(std::string_view stored);

// The e-mail program's location: EXEPath in the section named after the program ("" when not
// located), and writing it (throws platform::ProfileWriteError).
std::string MailerPath(const std::string& mailerName);
void SaveMailerPath(const std::string& mailerName, const std::string& path);

// The folder the manual browse starts in for a group ("Start Menu", "Desktop", "Common Start
// Menu", "Common Desktop"): the Shortcuts key of that name, by default the desktop's folder of
// program entries or desktop files for the user or the system.
std::string ShortcutFolder(const std::string& group);

} // namespace settings
