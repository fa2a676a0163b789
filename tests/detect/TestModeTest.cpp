#include "detect/testmode.h"

#include "TestSupport.h"
#include "base/FileNames.h"
#include "base/readastr.h"
#include "detect/SpamDatabase.h"
#include "detect/SpamDatabaseLists.h"
#include "platform/Services.h"
#include "tools/DatabaseBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace detect;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;
using namespace std::string_literals;

namespace {

const std::string kSpam = "From: someone@example.org\r\nTo: me@example.net\r\n"
                          "Subject: ArtificialSpam Offer\r\n";
const std::string kGood = "From: friend@example.org\r\nTo: me@example.net\r\n"
                          "Subject: Lunch\r\n";
const std::string kNoSubject = "From: friend@example.org\r\nTo: me@example.net\r\n";

// The elapsed seconds of a .sub record, in the general decimal format.
const std::regex kSubRecord(R"(([0-9]+(\.[0-9]+)?(e-?[0-9]+)?) ([^\r\n]*)\r\n)");

std::vector<std::string> subjectsOf(const std::string& subFile)
{
    std::vector<std::string> subjects;
    for (std::sregex_iterator it(subFile.begin(), subFile.end(), kSubRecord), end; it != end; ++it)
        subjects.push_back((*it)[4]);
    return subjects;
}

class TestMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDatabaseLists({});
        ClearHeldDatabaseSequence();
        tools::DatabaseSources s;
        s.lists = {{{"x.invalid"}, {"x.invalid"}, {"no mailer"}, {"X-None:"}, {"no relay"},
                    {"no subject phrase"}}};
        s.sequence = "1";
        Spit(dir.file(kSpamDatabaseName), tools::BuildDatabaseFile(s));
    }
    ProgramDirScope dir;
};

} // namespace

TEST_F(TestMode, SortsTheMessagesOfTestDatIntoTheReports)
{
    const std::string testDat =
        "stray line before any message\r\n"
        "Memo #1 (no closing bracket\r\n" + kSpam + "\r\n" + // not a separator: all ignored
        "Memo #2 (spam)\r\n" + kSpam + "\r\n" +
        "memo #3 (wrong case)\r\n" + kSpam + "\r\n" +
        "Memo #4 (good)\r\n" + kGood + "\r\n" +
        "Memo #5 (one character ends it)\r\n" + kNoSubject + "x\r\n" +
        "Memo #6 (no blank line)\r\n" + kGood + "Memo #7 (swallowed)\r\n" + kSpam + "\r\n" +
        "Memo #8 (never ended)\r\n" + kSpam;
    Spit(dir.file(kTestInputName), testDat);
    Spit(dir.file(kGoodReportName), "old report");
    const int beeps = platform::BeepCount();

    const TestRunCounts counts = ClassifyTestFile();

    EXPECT_EQ(counts.messages, 4);
    EXPECT_EQ(counts.good, 3);
    EXPECT_EQ(counts.spams, 1);
    EXPECT_EQ(Slurp(dir.file(kSpamReportName)), "Spam Code: 1\r\n" + kSpam + "\r\n");
    EXPECT_EQ(Slurp(dir.file(kGoodReportName)),
              "\r\n" + kGood + "\r\n" + "\r\n" + kNoSubject + "x\r\n" + "\r\n" + kGood +
                  "Memo #7 (swallowed)\r\n" + kSpam + "\r\n");
    EXPECT_EQ(subjectsOf(Slurp(dir.file(kSpamSubjectsName))),
              std::vector<std::string>{"artificialspam offer"});
    EXPECT_EQ(subjectsOf(Slurp(dir.file(kGoodSubjectsName))),
              (std::vector<std::string>{"lunch", "", "lunch"}));
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Plain);
    EXPECT_EQ(Boxes().shown[0].text,
              "Test.dat has 4 messages, 3 good, 1 spams. See good.dat, good.sub, spams.dat and "
              "spams.sub for more information");
}

TEST_F(TestMode, AnyContentGivesReportsAndASummary)
{
    struct Case {
        const char* name;
        std::string content;
        int messages;
    } cases[] = {
        {"empty file", "", 0},
        {"no separator", "From: a@b\r\nSubject: x\r\n\r\n", 0},
        {"binary bytes and lone CR line ends", "Memo #1 (x)\rFrom: \xff\xfe\x01\x00@\r\r\n\0\n"s, 1},
        {"LF line ends", "Memo #1 (x)\nSubject: artificialspam\n\n", 1},
        {"separator only, then end", "Memo #9)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(dir.file(kTestInputName), c.content);
        EXPECT_EQ(ClassifyTestFile().messages, c.messages);
        for (const char* report : {kGoodReportName, kGoodSubjectsName, kSpamReportName, kSpamSubjectsName})
            EXPECT_TRUE(std::filesystem::exists(dir.file(report))) << report;
    }
}

TEST_F(TestMode, MissingTestDatIsReportedAndTheProgramStillEnds)
{
    Spit(dir.file(kGoodReportName), "old report");
    EXPECT_THROW(ClassifyTestFile(), base::FileError);
    EXPECT_FALSE(std::filesystem::exists(dir.file(kGoodReportName)));
    EXPECT_FALSE(std::filesystem::exists(dir.file(kSpamReportName)));

    Boxes().shown.clear();
    Spit(dir.file(base::kRunningFlagName), "\x02");
    RunTestAll();
    ASSERT_EQ(Boxes().shown.size(), 1u) << "the error report, and no summary";
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Warning);
    EXPECT_NE(Boxes().shown[0].text.find("with UH Cannot open file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file(base::kRunningFlagName)));
}

TEST_F(TestMode, SingleFileCheckBeepsOnlyForSpam)
{
    struct Case {
        const char* name;
        bool present;
        std::string content;
        bool spam;
    } cases[] = {
        {"spam", true, kSpam, true},
        {"good", true, kGood, false},
        {"empty", true, "", false},
        {"missing", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file(kSingleTestInputName));
        if (c.present)
            Spit(dir.file(kSingleTestInputName), c.content);
        const int beeps = platform::BeepCount();
        EXPECT_EQ(CheckSingleTestFile(), c.spam);
        EXPECT_EQ(platform::BeepCount(), beeps + (c.spam ? 1 : 0));
    }
}
