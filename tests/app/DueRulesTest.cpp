#include "app/DueRules.h"

#include "settings/keys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace app;

namespace {
std::string readDefault(const char* key)
{
    return settings::SettingsProfile().ReadString(settings::kDefaultSection, key, "<none>");
}
void writeDefault(const char* key, const std::string& value)
{
    settings::SettingsProfile().WriteString(settings::kDefaultSection, key, value);
}
// 2026-12-14 is a Monday, 2026-12-12 a Saturday.
QDateTime at(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }
} // namespace

TEST(Schedule, DailyRule)
{
    struct Case {
        const char* name;
        QDateTime now;
        bool weekends;
        const char* lastScheduled; // nullptr: key missing
        bool due;
    } cases[] = {
        {"weekday after the time, no run yet", at(2026, 12, 14, 10, 0), false, nullptr, true},
        {"weekday before the time", at(2026, 12, 14, 6, 59), false, nullptr, false},
        {"exactly at the time is not later", at(2026, 12, 14, 7, 0), false, nullptr, false},
        {"already run today", at(2026, 12, 14, 10, 0), false, "14/12/2026", false},
        {"last run yesterday", at(2026, 12, 14, 10, 0), false, "13/12/2026", true},
        {"Saturday without weekends", at(2026, 12, 12, 10, 0), false, nullptr, false},
        {"Saturday with weekends", at(2026, 12, 12, 10, 0), true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ProgramDirScope dir;
        if (c.lastScheduled)
            writeDefault(settings::kLastScheduledClear, c.lastScheduled);
        EXPECT_EQ(IsDailyDue(c.now, "07:00", c.weekends), c.due);
        // A due rule records the day at once, so the day's run happens only once.
        if (c.due) {
            EXPECT_EQ(readDefault(settings::kLastScheduledClear), FormatSettingsDate(c.now.date()));
            EXPECT_FALSE(IsDailyDue(c.now.addSecs(3600), "07:00", c.weekends));
        }
    }
}

TEST(Schedule, EveryRuleCountsFromTheLastStartOfAnyRun)
{
    testsupport::ProgramDirScope dir;
    EXPECT_TRUE(IsEveryDue(at(2026, 12, 14, 9, 0), "01:00")) << "missing LastEveryClear is long ago";
    MarkRunStarted(at(2026, 12, 14, 9, 10));
    EXPECT_EQ(readDefault(settings::kLastEveryClear), "14/12/2026 09:10:00");
    EXPECT_FALSE(IsEveryDue(at(2026, 12, 14, 10, 9), "01:00"));
    EXPECT_TRUE(IsEveryDue(at(2026, 12, 14, 10, 10), "01:00"));
    EXPECT_FALSE(IsEveryDue(at(2026, 12, 15, 9, 9), "24:00"));
}

TEST(Schedule, SettingsTextsConvertOrThrow)
{
    EXPECT_EQ(ParseSettingsDate("1/1/1900"), QDate(1900, 1, 1));
    EXPECT_EQ(ParseSettingsDateTime("1/1/1900"), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_EQ(ParseSettingsDateTime("25/12/2026 07:30:05"), QDateTime(QDate(2026, 12, 25), QTime(7, 30, 5)));
    EXPECT_EQ(ParseTimeOfDay("7:05"), QTime(7, 5));
    EXPECT_EQ(ParseFrequencySeconds("01:30"), 5400);
    for (const char* bad : {"", "12/25/2026", "31/2/2026", "yesterday", "1/1/19"})
        EXPECT_THROW(ParseSettingsDate(bad), ConversionError) << bad;
    for (const char* bad : {"", "25:00", "7", "07:60", "seven"})
        EXPECT_THROW(ParseTimeOfDay(bad), ConversionError) << bad;
    EXPECT_THROW(ParseFrequencySeconds("1:75"), ConversionError);

    testsupport::ProgramDirScope dir;
    writeDefault(settings::kLastScheduledClear, "garbage");
    EXPECT_THROW(IsDailyDue(at(2026, 12, 14, 10, 0), "07:00", false), ConversionError);
}
