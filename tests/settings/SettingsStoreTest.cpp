#include "settings/inistuff.h"

#include "base/deblog.h"
#include "platform/ProfileFile.h"
#include "settings/keys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

using namespace settings;
using namespace std::string_literals;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

// A private settings directory and a record set to values no file yields.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsRecord odd;
        odd.schedule = Schedule::Every;
        odd.reviewTrash = false;
        odd.mailerChoice = "stale";
        odd.messageTotal = 77;
        Settings() = odd;
    }
    std::string ini() const { return dir.file(kSettingsFileName); }
    void writeIni(const std::string& defaultSection) { Spit(ini(), "[Default]\r\n" + defaultSection); }

    ProgramDirScope dir;
};

void expectDefaults(const SettingsRecord& r)
{
    EXPECT_EQ(r.pop3ServerAddress, "");
    EXPECT_EQ(r.login, "");
    EXPECT_EQ(r.connection, "");
    EXPECT_EQ(r.password, "");
    EXPECT_EQ(r.schedule, Schedule::OnDemand);
    EXPECT_EQ(r.dailyTime, "07:00");
    EXPECT_EQ(r.frequency, "01:00");
    EXPECT_TRUE(r.reviewTrash);
    EXPECT_TRUE(r.collectAfterwards);
    EXPECT_FALSE(r.minimizeRunWindow);
    EXPECT_FALSE(r.stayConnected);
    EXPECT_FALSE(r.weekends);
    EXPECT_EQ(r.mailerChoice, "Default");
    EXPECT_EQ(r.messageTotal, 0);
    EXPECT_EQ(r.spamTotal, 0);
    EXPECT_EQ(r.retains, "50");
}

} // namespace

TEST_F(SettingsStore, MissingFileLoadsTheDefaults)
{
    LoadSettings();
    expectDefaults(Settings());
    EXPECT_EQ(base::Checkpoint, 1999);
}

TEST_F(SettingsStore, ReadablePasswordIsConvertedAndDeleted)
{
    writeIni("Login=jo\r\nPassword=open sesame\r\nMailerChoice=Mutt\r\n");
    LoadSettings();
    EXPECT_EQ(Settings().password, "open sesame");
    platform::ProfileFile f(ini());
    EXPECT_EQ(f.ReadString(kDefaultSection, kPassword, "<gone>"), "<gone>");
    const std::string stored = f.ReadString(kDefaultSection, kEPassword, "");
    EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9A-F]{36}"))) << stored;
    EXPECT_EQ(Slurp(ini()).find("open sesame"), std::string::npos);
    EXPECT_EQ(f.ReadString(kDefaultSection, kLogin, ""), "jo"); // the rest stays

    LoadSettings(); // the second load finds only EPassword
    EXPECT_EQ(Settings().password, "open sesame");
    EXPECT_EQ(f.ReadString(kDefaultSection, kEPassword, ""), stored);
}

TEST_F(SettingsStore, EachSaveScramblesAfreshAndLoadsBack)
{
    Settings().password = "pw";
    SaveSettings();
    const std::string first = platform::ProfileFile(ini()).ReadString(kDefaultSection, kEPassword, "");
    SaveSettings();
    const std::string second = platform::ProfileFile(ini()).ReadString(kDefaultSection, kEPassword, "");
    EXPECT_NE(first, second);
    Settings().password.clear();
    LoadSettings();
    EXPECT_EQ(Settings().password, "pw");
    EXPECT_EQ(DecodePassword(first), "pw");
}

TEST_F(SettingsStore, TheLastTrueScheduleOptionWins)
{
    struct Case {
        const char* keys;
        Schedule expected;
    } cases[] = {
        {"WhenToClear-Every=1\r\nWhenToClear-Daily=1\r\nWhenToClear-OnDemand=0\r\n", Schedule::Daily},
        {"WhenToClear-Every=1\r\nWhenToClear-OnDemand=0\r\n", Schedule::Every},
        {"WhenToClear-Every=1\r\nWhenToClear-Daily=1\r\n", Schedule::OnDemand}, // OnDemand defaults on
        {"WhenToClear-Daily=0\r\nWhenToClear-OnDemand=0\r\n", Schedule::None},
        {"WhenToClear-Daily=5\r\nWhenToClear-OnDemand=0\r\n", Schedule::Daily}, // any non-zero is true
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        writeIni(c.keys);
        LoadSettings();
        EXPECT_EQ(Settings().schedule, c.expected);
    }
}

TEST_F(SettingsStore, ValuesAreReadInTheirForms)
{
    const std::string longServer(1500, 's');
    writeIni("POP3ServerAddress=" + longServer + "\r\nMessageTotal=0x1F\r\nSpamTotal=12\r\n"
             "Time=9:30\r\nFrequency=02:15\r\nWeekends=1\r\nStayConnected=1\r\nAlwaysReviewTrash=0\r\n"
             "Connection=Home line\r\nRetains=200\r\n");
    LoadSettings();
    const SettingsRecord& r = Settings();
    EXPECT_EQ(r.pop3ServerAddress, longServer.substr(0, 1023));
    EXPECT_EQ(r.messageTotal, 31);
    EXPECT_EQ(r.spamTotal, 12);
    EXPECT_EQ(r.dailyTime, "9:30");
    EXPECT_EQ(r.frequency, "02:15");
    EXPECT_TRUE(r.weekends);
    EXPECT_TRUE(r.stayConnected);
    EXPECT_FALSE(r.reviewTrash);
    EXPECT_EQ(r.connection, "Home line");
    EXPECT_EQ(r.retains, "200");
}

// Damaged settings files load with the default wherever a value is unusable and never fail.
TEST_F(SettingsStore, DamagedFilesLoadWithDefaults)
{
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"junk values", "[Default]\r\nMessageTotal=lots\r\nSpamTotal=0x\r\nRetains=many\r\n"
                        "AlwaysReviewTrash=yes\r\nWeekends=on\r\nEPassword=zz\r\n"},
        {"binary bytes", "\x00\xff[Default\x00]\r\n\x01\x02=\x03\r\n[Default]\r\nSpamTotal=\xff:\x00\r\n"s},
        {"duplicate sections", "[Default]\r\nSpamTotal=x\r\n[Default]\r\nSpamTotal=9\r\nMessageTotal=9\r\n"},
        {"megabyte line", "[Default]\r\nMessageTotal=" + std::string(1 << 20, '7') + "\r\n" + std::string(1 << 20, '[') + "\r\n"},
        {"no line ends", std::string(5000, '=')},
        {"negative count", "[Default]\r\nRetains=-3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(ini(), c.content);
        LoadSettings();
        expectDefaults(Settings());
    }
}

TEST_F(SettingsStore, SaveWritesTheRecordsKeysInOrderAndNothingElse)
{
    Spit(ini(), "[Default]\r\nMessageTotal=40\r\nSpamTotal=3\r\nLastEveryClear=1/2/2026 07:00:00\r\n"
                "[General]\r\nSequence=17\r\n");
    SettingsRecord& r = Settings();
    r = SettingsRecord{};
    r.pop3ServerAddress = "pop.example.net";
    r.login = "jo";
    r.password = "pw";
    r.connection = "Home line";
    r.schedule = Schedule::Daily;
    r.weekends = true;
    r.mailerChoice = "Mutt";
    r.messageTotal = 1000; // never saved here: the run statistics own the totals
    r.alwaysReject.items = {"bulk.example", "Ads@promo.example"};
    r.myAddresses.items = {"jo@home.example"};
    SaveSettings();
    EXPECT_EQ(Slurp(dir.file("Unwanted.dat")), "bulk.example\r\nAds@promo.example\r\n");
    EXPECT_EQ(Slurp(dir.file("wanted.dat")), "");
    EXPECT_EQ(Slurp(dir.file("MyAddresses.dat")), "jo@home.example\r\n");

    const std::string text = Slurp(ini());
    const std::regex expected(
        "\\[Default\\]\r\nMessageTotal=40\r\nSpamTotal=3\r\nLastEveryClear=1/2/2026 07:00:00\r\n"
        "POP3ServerAddress=pop.example.net\r\nLogin=jo\r\nEPassword=[0-9A-F]{36}\r\n"
        "Connection=Home line\r\nFrequency=01:00\r\nTime=07:00\r\nWhenToClear-Daily=1\r\n"
        "WhenToClear-Every=0\r\nWhenToClear-OnDemand=0\r\nAlwaysReviewTrash=1\r\n"
        "CollectMailAfterwards=1\r\nMinimizeClearingDlg=0\r\nStayConnected=0\r\nWeekends=1\r\n"
        "MailerChoice=Mutt\r\nPOP3Security=auto\r\nPOP3CAFile=\r\n\\[General\\]\r\nSequence=17\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    r = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(r.pop3ServerAddress, "pop.example.net");
    EXPECT_EQ(r.password, "pw");
    EXPECT_EQ(r.schedule, Schedule::Daily);
    EXPECT_EQ(r.messageTotal, 40);
}

TEST_F(SettingsStore, RefusedWriteReachesTheCaller)
{
    Spit(dir.file("blocker"), "a file where the settings directory should be");
    ::setenv("SORRELIND_CONFIG_DIR", dir.file("blocker/config").c_str(), 1);
    EXPECT_THROW(SaveSettings(), platform::ProfileWriteError);
    ::setenv("SORRELIND_CONFIG_DIR", dir.path().c_str(), 1);
}
