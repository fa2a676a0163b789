#include "run/grandtot.h"

#include "settings/inistuff.h"
#include "settings/keys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Statistics, SentenceWithPercentRoundedHalfToEven)
{
    struct Case {
        const char* name;
        int messages, spams;
        const char* text;
    } cases[] = {
        {"no messages: no percentage", 0, 0, "0 messages of which 0 spam(s)"},
        {"a third rounds down", 3, 1, "3 messages of which 1 spam(s) (33%)"},
        {"12.5 goes to the even 12", 8, 1, "8 messages of which 1 spam(s) (12%)"},
        {"0.5 goes to the even 0", 200, 1, "200 messages of which 1 spam(s) (0%)"},
        {"1.5 goes to the even 2", 200, 3, "200 messages of which 3 spam(s) (2%)"},
        {"two thirds rounds up", 3, 2, "3 messages of which 2 spam(s) (67%)"},
        {"largest totals do not overflow", 2147483647, 2147483647,
         "2147483647 messages of which 2147483647 spam(s) (100%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run::StatisticsText(c.messages, c.spams), c.text);
    }
}

TEST(Statistics, SavedTotalsAreReadBackByTheNextLoad)
{
    testsupport::ProgramDirScope dir;
    settings::LoadSettings();
    settings::Settings().messageTotal = 41;
    settings::Settings().spamTotal = 7;
    run::SaveStatistics();
    settings::Settings() = {};
    settings::LoadSettings();
    EXPECT_EQ(settings::Settings().messageTotal, 41);
    EXPECT_EQ(settings::Settings().spamTotal, 7);
    EXPECT_EQ(run::StatisticsText(), "41 messages of which 7 spam(s) (17%)");
}
