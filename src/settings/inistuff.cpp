#include "settings/inistuff.h"

#include "base/crypt.h"
#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/hexstuf.h"
#include "platform/Paths.h"
#include "settings/keys.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>


namespace settings {

SettingsRecord& Settings()
{
    static SettingsRecord record;
    return record;
}

void WarnIfSettingsFileExposed()
{
    const std::string path = SettingsFilePath();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    const std::string warning = "Warning: the settings file " + path + " (mode " + mode +
                                ") can be read by other users; it holds the mailbox password. "
                                "Sorrelind makes it readable by you alone when it next saves the "
                                "settings, or run: chmod 600 " + path;
    base::WriteLog(warning);
    std::fprintf(stderr, "sorrelind: %s\n", warning.c_str());
}

std::string EncodePassword(std::string_view password)
{
    return base::HexEncode(base::ScrambleText(password, kPasswordSaltPosition));
}

std::string DecodePassword(std::string_view stored)
{
    return base::UnscrambleText(base::HexDecode(stored), kPasswordSaltPosition);
}

namespace {

// One schedule option read from the file: true selects it (and so deselects the others);
// false deselects it and leaves the others alone.
void applyScheduleOption(Schedule& current, Schedule option, bool selected)
{
    if (selected)
        current = option;
    else if (current == option)
        current = Schedule::None;
}

} // namespace

void LoadSettings(ReadablePassword conversion)
{
    const std::string_view D = kDefaultSection;
    platform::ProfileFile ini = SettingsProfile();
    SettingsRecord& r = Settings();

    base::Checkpoint = 1001;
    r.pop3ServerAddress = ini.ReadString(D, kPOP3ServerAddress, "");
    r.login = ini.ReadString(D, kLogin, "");

    // The wizard's mailbox page selects the entry of its connection list equal to this name.
    base::Checkpoint = 1002;
    r.connection = ini.ReadString(D, kConnection, "");

    base::Checkpoint = 1003;
    const std::string readable = ini.ReadString(D, kPassword, "");
    if (!readable.empty() && conversion == ReadablePassword::Convert) {
        ini.WriteString(D, kEPassword, EncodePassword(readable));
        ini.DeleteKey(D, kPassword);
    }

    base::Checkpoint = 1004;
    r.password = !readable.empty() && conversion == ReadablePassword::Keep
                     ? readable
                     : DecodePassword(ini.ReadString(D, kEPassword, ""));

    // The last option in this order that reads true wins: OnDemand over Daily over Every.
    base::Checkpoint = 1005;
    applyScheduleOption(r.schedule, Schedule::Every, ini.ReadBool(D, kWhenToClearEvery, kWhenToClearEveryDefault));
    applyScheduleOption(r.schedule, Schedule::Daily, ini.ReadBool(D, kWhenToClearDaily, kWhenToClearDailyDefault));
    // Times stay as read: the scheduler converts them and reports one it cannot read.
    r.dailyTime = ini.ReadString(D, kTime, kTimeDefault);
    r.frequency = ini.ReadString(D, kFrequency, kFrequencyDefault);
    applyScheduleOption(r.schedule, Schedule::OnDemand,
                        ini.ReadBool(D, kWhenToClearOnDemand, kWhenToClearOnDemandDefault));

    base::Checkpoint = 1006;
    r.reviewTrash = ini.ReadBool(D, kAlwaysReviewTrash, kAlwaysReviewTrashDefault);
    r.collectAfterwards = ini.ReadBool(D, kCollectMailAfterwards, kCollectMailAfterwardsDefault);
    r.minimizeRunWindow = ini.ReadBool(D, kMinimizeClearingDlg, kMinimizeClearingDlgDefault);
    r.stayConnected = ini.ReadBool(D, kStayConnected, kStayConnectedDefault);
    r.weekends = ini.ReadBool(D, kWeekends, kWeekendsDefault);

    base::Checkpoint = 1007;
    r.mailerChoice = ini.ReadString(D, kMailerChoice, kMailerChoiceDefault);
    r.messageTotal = ini.ReadInteger(D, kMessageTotal, kTotalDefault);
    r.retains = ini.ReadString(D, kRetains, kRetainsDefault);
    if (platform::ProfileInteger(r.retains, -1) < 0)
        r.retains = kRetainsDefault;
    r.spamTotal = ini.ReadInteger(D, kSpamTotal, kTotalDefault);
    r.security = ini.ReadString(D, kSecurity, kSecurityDefault);
    r.caFile = ini.ReadString(D, kCAFile, "");

    base::Checkpoint = 1999;
}

void SaveSettings()
{
    const std::string_view D = kDefaultSection;
    platform::ProfileFile ini = SettingsProfile();
    const SettingsRecord& r = Settings();

    ini.WriteString(D, kPOP3ServerAddress, r.pop3ServerAddress);
    ini.WriteString(D, kLogin, r.login);
    ini.WriteString(D, kEPassword, EncodePassword(r.password));
    ini.WriteString(D, kConnection, r.connection);
    ini.WriteString(D, kFrequency, r.frequency);
    ini.WriteString(D, kTime, r.dailyTime);
    ini.WriteBool(D, kWhenToClearDaily, r.schedule == Schedule::Daily);
    ini.WriteBool(D, kWhenToClearEvery, r.schedule == Schedule::Every);
    ini.WriteBool(D, kWhenToClearOnDemand, r.schedule == Schedule::OnDemand);
    ini.WriteBool(D, kAlwaysReviewTrash, r.reviewTrash);
    ini.WriteBool(D, kCollectMailAfterwards, r.collectAfterwards);
    ini.WriteBool(D, kMinimizeClearingDlg, r.minimizeRunWindow);
    ini.WriteBool(D, kStayConnected, r.stayConnected);
    ini.WriteBool(D, kWeekends, r.weekends);
    ini.WriteString(D, kMailerChoice, r.mailerChoice);
    ini.WriteString(D, kSecurity, r.security);
    ini.WriteString(D, kCAFile, r.caFile);

    const std::string dir = platform::ProgramDirectory();
    SaveAddressBox(r.alwaysReject, dir + base::kAlwaysRejectFileName);
    SaveAddressBox(r.alwaysAccept, dir + base::kAlwaysAcceptFileName);
    SaveAddressBox(r.myAddresses, dir + base::kOwnAddressesFileName);
}

std::string MailerPath(const std::string& mailerName)
{
    return SettingsProfile().ReadString(mailerName, kEXEPath, "");
}

void SaveMailerPath(const std::string& mailerName, const std::string& path)
{
    SettingsProfile().WriteString(mailerName, kEXEPath, path);
}

std::string ShortcutFolder(const std::string& group)
{
    const char* home = std::getenv("HOME");
    const std::string user = home && *home ? platform::WithTrailingSlash(home) : "/";
    std::string def;
    if (group == kStartMenuGroup)
        def = user + ".local/share/applications";
    else if (group == kDesktopGroup)
        def = user + "Desktop";
    else if (group == kCommonStartMenuGroup)
        def = "/usr/share/applications";
    else if (group == kCommonDesktopGroup)
        def = "/usr/local/share/applications";
    else
        def = platform::SettingsDirectory() + group;
    return SettingsProfile().ReadString(kShortcutsSection, group, def);
}

} // namespace settings
