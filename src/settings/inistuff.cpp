#include "settings/inistuff.h"

#include "app/deblog.h"
#include "detect/hexstuf.h"
#include "settings/crypt.h"
#include "settings/keys.h"

#include <charconv>
#include <cstdio>

namespace settings {

SettingsRecord& Settings()
{
    static SettingsRecord record;
    return record;
}

std::string EncodePassword(std::string_view password)
{
    return detect::HexEncode(ScrambleText(password, kPasswordSaltPosition));
}

std::string DecodePassword(std::string_view stored)
{
    return UnscrambleText(detect::HexDecode(stored), kPasswordSaltPosition);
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

// True for "h:mm" or "hh:mm" with hours up to maxHour and minutes up to 59.
bool isStoredTime(std::string_view text, unsigned maxHour)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return false;
    unsigned hours = 0, minutes = 0;
    auto h = std::from_chars(text.data(), text.data() + colon, hours);
    auto m = std::from_chars(text.data() + colon + 1, text.data() + text.size(), minutes);
    return h.ec == std::errc() && h.ptr == text.data() + colon && m.ec == std::errc() &&
           m.ptr == text.data() + text.size() && hours <= maxHour && minutes <= 59;
}

// A time read from the file, or the default when the text is no time at all.
std::string timeOrDefault(std::string value, unsigned maxHour, const char* def)
{
    return isStoredTime(value, maxHour) ? value : std::string(def);
}

} // namespace

void LoadSettings()
{
    const std::string_view D = kDefaultSection;
    platform::ProfileFile ini = SettingsProfile();
    SettingsRecord& r = Settings();

    app::Checkpoint = 1001;
    r.pop3ServerAddress = ini.ReadString(D, kPOP3ServerAddress, "");
    r.login = ini.ReadString(D, kLogin, "");

    // The wizard's mailbox page selects the entry of its connection list equal to this name.
    app::Checkpoint = 1002;
    r.connection = ini.ReadString(D, kConnection, "");

    app::Checkpoint = 1003;
    const std::string readable = ini.ReadString(D, kPassword, "");
    if (!readable.empty()) {
        ini.WriteString(D, kEPassword, EncodePassword(readable));
        ini.DeleteKey(D, kPassword);
    }

    app::Checkpoint = 1004;
    r.password = DecodePassword(ini.ReadString(D, kEPassword, ""));

    // The last option in this order that reads true wins: OnDemand over Daily over Every.
    app::Checkpoint = 1005;
    applyScheduleOption(r.schedule, Schedule::Every, ini.ReadBool(D, kWhenToClearEvery, kWhenToClearEveryDefault));
    applyScheduleOption(r.schedule, Schedule::Daily, ini.ReadBool(D, kWhenToClearDaily, kWhenToClearDailyDefault));
    r.dailyTime = timeOrDefault(ini.ReadString(D, kTime, kTimeDefault), 23, kTimeDefault);
    r.frequency = timeOrDefault(ini.ReadString(D, kFrequency, kFrequencyDefault), 99, kFrequencyDefault);
    applyScheduleOption(r.schedule, Schedule::OnDemand,
                        ini.ReadBool(D, kWhenToClearOnDemand, kWhenToClearOnDemandDefault));

    app::Checkpoint = 1006;
    r.reviewTrash = ini.ReadBool(D, kAlwaysReviewTrash, kAlwaysReviewTrashDefault);
    r.collectAfterwards = ini.ReadBool(D, kCollectMailAfterwards, kCollectMailAfterwardsDefault);
    r.minimizeRunWindow = ini.ReadBool(D, kMinimizeClearingDlg, kMinimizeClearingDlgDefault);
    r.stayConnected = ini.ReadBool(D, kStayConnected, kStayConnectedDefault);
    r.weekends = ini.ReadBool(D, kWeekends, kWeekendsDefault);

    app::Checkpoint = 1007;
    r.mailerChoice = ini.ReadString(D, kMailerChoice, kMailerChoiceDefault);
    r.messageTotal = ini.ReadInteger(D, kMessageTotal, kTotalDefault);
    r.retains = ini.ReadString(D, kRetains, kRetainsDefault);
    if (platform::ProfileInteger(r.retains, -1) < 0)
        r.retains = kRetainsDefault;
    r.spamTotal = ini.ReadInteger(D, kSpamTotal, kTotalDefault);

    app::Checkpoint = 1999;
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

    // ADDRESS LISTS: r.alwaysReject goes to Unwanted.dat, r.alwaysAccept to wanted.dat and
    // r.myAddresses to MyAddresses.dat through the address-list module's save, once it exists.
}

std::string FormatStoredDate(std::chrono::year_month_day date)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u/%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return buf;
}

std::string FormatStoredDateTime(const StoredDateTime& when)
{
    const long long s = when.timeOfDay.count();
    char buf[32];
    std::snprintf(buf, sizeof buf, " %02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return FormatStoredDate(when.date) + buf;
}

std::optional<StoredDateTime> ParseStoredDateTime(std::string_view text)
{
    // Reads an unsigned number of 1 to maxDigits digits followed by `sep` (or the end when sep
    // is 0) and moves past both.
    auto number = [&text](int maxDigits, char sep) -> std::optional<unsigned> {
        unsigned value = 0;
        auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
        const auto digits = end - text.data();
        if (err != std::errc() || digits == 0 || digits > maxDigits)
            return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(digits));
        if (sep == 0)
            return text.empty() ? std::optional<unsigned>(value) : std::nullopt;
        if (text.empty() || text.front() != sep)
            return std::nullopt;
        text.remove_prefix(1);
        return value;
    };
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);

    const auto day = number(2, '/');
    const auto month = day ? number(2, '/') : std::nullopt;
    if (!month)
        return std::nullopt;
    const bool hasTime = text.find(' ') != std::string_view::npos;
    const auto year = number(4, hasTime ? ' ' : 0);
    if (!year)
        return std::nullopt;
    StoredDateTime result;
    result.date = std::chrono::year_month_day{std::chrono::year(static_cast<int>(*year)),
                                              std::chrono::month(*month), std::chrono::day(*day)};
    if (!result.date.ok())
        return std::nullopt;
    if (!hasTime)
        return result;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    const bool hasSeconds = text.find(':') != text.rfind(':');
    const auto hours = number(2, ':');
    const auto minutes = hours ? number(2, hasSeconds ? ':' : 0) : std::nullopt;
    const auto seconds = (minutes && hasSeconds) ? number(2, 0) : std::optional<unsigned>(0);
    if (!minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    result.timeOfDay = std::chrono::seconds(*hours * 3600 + *minutes * 60 + *seconds);
    return result;
}

} // namespace settings
