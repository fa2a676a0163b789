#include "base/deblog.h"
#include "base/error.h"
#include "base/FileNames.h"
#include "base/readastr.h"

#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

using namespace base;
using testsupport::Boxes;
using testsupport::Slurp;
using testsupport::Spit;

TEST(DebugLog, EntriesAreAppendedWithTimestampAndCrLf)
{
    testsupport::ProgramDirScope dir;
    WriteLog("Started with /t");
    WriteLog("96");
    const std::string log = Slurp(dir.file("DebugLog.txt"));
    // date, blank, time, ": ", text, CR LF — twice, the missing file created by the first entry
    std::regex entry(R"(([^\r\n]+) ([^\r\n]+): Started with /t\r\n[^\r\n]+ [^\r\n]+: 96\r\n)");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
    EXPECT_EQ(Checkpoint, 299);
}

// A run keeps the log open: every entry is on disk as soon as it is written, in the same form,
// a nested session shares the file, and the entries after the session go through the file again.
TEST(DebugLog, SessionWritesEveryEntryAtOnceInTheSameForm)
{
    testsupport::ProgramDirScope dir;
    const std::regex entry(R"(([^\r\n]+) ([^\r\n]+): (one|two|three|four)\r\n)");
    std::string expected;
    {
        DebugLogSession run;
        WriteLog("one");
        EXPECT_TRUE(std::regex_match(Slurp(dir.file("DebugLog.txt")), entry));
        {
            DebugLogSession nested;
            WriteLog("two");
        }
        WriteLog("three");
        const std::string log = Slurp(dir.file("DebugLog.txt"));
        EXPECT_NE(log.find(": two\r\n"), std::string::npos);
        EXPECT_NE(log.find(": three\r\n"), std::string::npos) << "the nested session left the file open";
        {
            // Entries for another program directory do not go into the open log.
            testsupport::ProgramDirScope other;
            WriteLog("elsewhere");
            EXPECT_NE(Slurp(other.file("DebugLog.txt")).find(": elsewhere\r\n"), std::string::npos);
        }
        EXPECT_EQ(Slurp(dir.file("DebugLog.txt")).find("elsewhere"), std::string::npos);
        EXPECT_EQ(Checkpoint, 299);
    }
    WriteLog("four");
    const std::string log = Slurp(dir.file("DebugLog.txt"));
    std::size_t lines = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator(); ++it)
        ++lines;
    EXPECT_EQ(lines, 4u) << log;
    // The date and time written in a session have the shape of those written without one.
    const auto shape = [](const std::string& text) { return std::regex_replace(text, std::regex("[0-9]+"), "#"); };
    const std::string withSession = log.substr(0, log.find(": one"));
    const std::string lastEntry = log.substr(log.rfind("\r\n", log.size() - 3) + 2);
    EXPECT_EQ(shape(withSession), shape(lastEntry.substr(0, lastEntry.find(": four"))));
}

TEST(DebugLog, UnwritableLogLosesTheEntryWithoutReporting)
{
    testsupport::ProgramDirScope dir;
    std::filesystem::create_directory(dir.file("DebugLog.txt")); // a directory cannot be appended to
    WriteLog("lost");
    EXPECT_TRUE(Boxes().shown.empty());
    EXPECT_EQ(Checkpoint, 299);
}

TEST(ErrorReport, QuotesPlaceCheckpointAndMessageInLogAndWarningBox)
{
    testsupport::ProgramDirScope dir;
    WriteLog("x");
    ReportError("TfrmRun", "boom");
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Warning);
    EXPECT_EQ(Boxes().shown[0].text, "Error in TfrmRun.299 with boom");
    EXPECT_NE(Slurp(dir.file("DebugLog.txt")).find(": Error in TfrmRun.299 with boom\r\n"), std::string::npos);
    Checkpoint = 2020;
    EXPECT_EQ(ErrorReportText("P", "m"), "Error in P.2020 with m");
}

TEST(ErrorReportDeathTest, FatalReportDeletesRunningFlagAndEnds)
{
    testsupport::ProgramDirScope dir;
    Spit(dir.file(kRunningFlagName), "\x02");
    EXPECT_EXIT(ReportFatal("TfrmSplash", "damaged, 101"), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file(kRunningFlagName)));
    EXPECT_NE(Slurp(dir.file("DebugLog.txt")).find("with damaged, 101"), std::string::npos);
}

TEST(WholeFiles, BytesPassUnchangedAndMissingFileReadsEmpty)
{
    testsupport::TempDir dir;
    const std::string bytes("\x00\r\n\x01", 4);
    WriteFileString(dir.file("a"), bytes);
    EXPECT_EQ(ReadFileString(dir.file("a")), bytes);
    AddToFile(dir.file("a"), "tail");
    EXPECT_EQ(ReadFileString(dir.file("a")), bytes + "tail");
    EXPECT_EQ(ReadFileString(dir.file("missing")), "");
    AddToFile(dir.file("new"), "x");
    EXPECT_EQ(ReadFileString(dir.file("new")), "x");
}

TEST(WholeFiles, UnreadableFileThrows)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("d"));
    EXPECT_THROW(ReadFileString(dir.file("d")), FileError);
}

TEST(WholeFiles, FailedWritesAreReportedWithStepAndPathAndSwallowed)
{
    testsupport::ProgramDirScope dir;
    WriteLog("x");
    const std::string path = dir.file("missing-dir/file.txt");
    WriteFileString(path, "data");
    AddToFile(path, "data");
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].text.rfind("Error in WriteFileString-1: " + path + ".299 with ", 0), 0u)
        << Boxes().shown[0].text;
    EXPECT_EQ(Boxes().shown[1].text.rfind("Error in AddToFile: " + path + ".", 0), 0u);
}

TEST(WholeFiles, KeepFileTailCutsOnlyLongerFiles)
{
    testsupport::TempDir dir;
    std::string exact(kDebugLogKeepBytes, 'a');
    Spit(dir.file("exact"), exact);
    KeepFileTail(dir.file("exact"), kDebugLogKeepBytes);
    EXPECT_EQ(Slurp(dir.file("exact")), exact);

    std::string longer = "HEAD" + std::string(kDebugLogKeepBytes - 4, 'b') + "TAIL";
    Spit(dir.file("long"), longer);
    KeepFileTail(dir.file("long"), kDebugLogKeepBytes);
    EXPECT_EQ(Slurp(dir.file("long")), longer.substr(4));

    KeepFileTail(dir.file("absent"), 10);
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
}

TEST(WholeFiles, FilesTheProgramCreatesAreTheOwnersAlone)
{
    // Trash records, the log, address lists and exported messages hold mail and addresses.
    testsupport::ProgramDirScope dir;
    const mode_t previous = ::umask(022);
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    WriteFileString(dir.file("written"), "x");
    AddToFile(dir.file("appended"), "x");
    ReplaceFileString(dir.file("replaced"), "x");
    WriteLog("x");
    for (const char* name : {"written", "appended", "replaced", "DebugLog.txt"})
        EXPECT_EQ(modeOf(dir.file(name)), 0600u) << name;
    // An existing file the user opened up keeps its mode when appended to.
    ::chmod(dir.file("appended").c_str(), 0644);
    AddToFile(dir.file("appended"), "y");
    EXPECT_EQ(modeOf(dir.file("appended")), 0644u);
    ::umask(previous);
}

TEST(WholeFiles, LimitedReadRefusesFilesAndLinesAboveTheLimits)
{
    testsupport::TempDir dir;
    const FileLimits limits{100, 10};
    Spit(dir.file("fits"), std::string(10, 'a') + "\r\n" + std::string(10, 'b') + "\n");
    EXPECT_EQ(ReadLimitedFileString(dir.file("fits"), limits, "list").size(), 23u);
    EXPECT_EQ(ReadLimitedFileString(dir.file("missing"), limits, "list"), "");
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"file one byte too large", std::string(101, '\n'), " is larger than 100 bytes, which no list reaches; it was not read"},
        {"line ended by CR too long", "short\r" + std::string(11, 'a') + "\r", " holds a line longer than 10 bytes, which no list has; it was not read"},
        {"last line without end too long", "ok\n" + std::string(11, 'a'), " holds a line longer than 10 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(dir.file("f"), c.content);
        try {
            ReadLimitedFileString(dir.file("f"), limits, "list");
            ADD_FAILURE() << "not refused";
        } catch (const FileTooLargeError& e) {
            EXPECT_EQ(std::string(e.what()).find(dir.file("f") + c.message), 0u) << e.what();
        }
    }
}
