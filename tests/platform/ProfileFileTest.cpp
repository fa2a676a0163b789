#include "platform/ProfileFile.h"

#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

TEST(ProfileFile, ReadsFollowTheLenientFileRules)
{
    const std::string longValue(1500, 'v');
    struct Case {
        const char* name;
        std::string content;
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"names ignore case", "[Default]\r\nLogin=jo\r\n", "dEFAULT", "LOGIN", "jo"},
        {"missing key gives the default", "[Default]\r\nLogin=jo\r\n", "Default", "Other", "def"},
        {"missing section gives the default", "[General]\r\nLogin=jo\r\n", "Default", "Login", "def"},
        {"key before any section belongs to none", "Login=jo\r\n[Default]\r\n", "Default", "Login", "def"},
        {"LF line ends", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
        {"lone CR line ends", "[A]\rk=1\r[B]\rk=2\r", "B", "k", "2"},
        {"blanks around names and value", "  [ A ]  \r\n  k  =  some value  \r\n", "A", "k", "some value"},
        {"enclosing quotes are dropped", "[A]\r\nk=\"quoted\"\r\n", "A", "k", "quoted"},
        {"unmatched quote stays", "[A]\r\nk=\"half\r\n", "A", "k", "\"half"},
        {"first of duplicate sections", "[A]\r\nk=first\r\n[A]\r\nk=second\r\n", "A", "k", "first"},
        {"key only in a later duplicate section", "[A]\r\nx=1\r\n[A]\r\nk=2\r\n", "A", "k", "def"},
        {"first of duplicate keys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
        {"value keeps later equals signs", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"empty value is a value", "[A]\r\nk=\r\n", "A", "k", ""},
        {"long value is cut", "[A]\r\nk=" + longValue + "\r\n", "A", "k", longValue.substr(0, 1023)},
        {"NUL ends a value", std::string("[A]\r\nk=ab\0cd\r\n", 14), "A", "k", "ab"},
        {"binary garbage is skipped", std::string("\xff\xfe\x01[A\x00\r\n[A]\r\n\x7f\x80 junk\r\nk=ok\r\n", 28), "A", "k", "ok"},
        {"comment lines are skipped", "[A]\r\n;k=no\r\nk=yes\r\n", "A", "k", "yes"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(dir.file("t.ini"), c.content);
        EXPECT_EQ(ProfileFile(dir.file("t.ini")).ReadString(c.section, c.key, "def"), c.expected);
    }
    EXPECT_EQ(ProfileFile(dir.file("missing.ini")).ReadString("A", "k", "def"), "def");
}

TEST(ProfileFile, IntegersAreDecimalOrHexWithADefaultForJunk)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"31", 31},       {"0x1F", 31},       {"0X1f", 31},    {" 7 ", 7},
        {"-5", -5},       {"+5", 5},          {"0x", -1},      {"0", 0},
        {"abc", -1},      {"12abc", -1},      {"", -1},        {"99999999999", -1},
        {"0xFFFFFFFF", -1}, {"0x7FFFFFFF", 2147483647}, {"0x123456789", -1}, {"0xZZ", -1},
        {"+-5", -1},      {"--5", -1},        {"1 2", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProfileInteger(c.text, -1), c.expected);
    }
    TempDir dir;
    Spit(dir.file("t.ini"), "[A]\r\nn=0x1F\r\non=2\r\noff=0\r\nbad=yes\r\n");
    ProfileFile f(dir.file("t.ini"));
    EXPECT_EQ(f.ReadInteger("A", "n", 0), 31);
    EXPECT_TRUE(f.ReadBool("A", "on", false));
    EXPECT_FALSE(f.ReadBool("A", "off", true));
    EXPECT_TRUE(f.ReadBool("A", "bad", true));
    EXPECT_FALSE(f.ReadBool("A", "missing", false));
}

TEST(ProfileFile, WritesReplaceInPlaceAddAndDeleteKeepingOtherLines)
{
    TempDir dir;
    const std::string path = dir.file("t.ini");
    Spit(path, "; kept comment\n[One]\nA=1\nb=2\n\n[Two]\nc=3");
    ProfileFile f(path);

    f.WriteString("one", "B", "20");     // in place, found without regard to case
    f.WriteString("ONE", "new", "x");    // added after the section's last key, before the blank
    f.WriteInteger("Three", "n", -4);    // new section at the end
    f.WriteBool("Two", "flag", true);
    f.DeleteKey("one", "a");
    f.DeleteKey("One", "absent");        // nothing to delete is no error

    EXPECT_EQ(Slurp(path), "; kept comment\r\n[One]\r\nB=20\r\nnew=x\r\n\r\n[Two]\r\nc=3\r\nflag=1\r\n"
                           "[Three]\r\nn=-4\r\n");
    EXPECT_EQ(f.ReadInteger("three", "N", 0), -4);
}

TEST(ProfileFile, AWrittenLineEndCannotAddKeysOrSections)
{
    TempDir dir;
    ProfileFile f(dir.file("t.ini"));
    f.WriteString("Default", "Login", "jo\r\n[General]\r\nSequence=999");
    EXPECT_EQ(Slurp(dir.file("t.ini")), "[Default]\r\nLogin=jo\r\n");
    EXPECT_EQ(f.ReadString("General", "Sequence", "-1"), "-1");
}

TEST(ProfileFile, OwnerOnlyFilesAre0600AfterEveryWriteSharedOnesKeepTheirMode)
{
    TempDir dir;
    auto modeOf = [](const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    ProfileFile(dir.file("shared.dat"), ProfileAccess::Shared).WriteString("A", "k", "v");
    EXPECT_EQ(modeOf(dir.file("shared.dat")), 0644u);
    ::chmod(dir.file("shared.dat").c_str(), 0640);
    ProfileFile(dir.file("shared.dat"), ProfileAccess::Shared).WriteString("A", "k", "w");
    EXPECT_EQ(modeOf(dir.file("shared.dat")), 0640u);

    // The settings file: created 0600, and a copy the user made readable by others is closed
    // at the next write, in a folder the program may make private.
    std::filesystem::create_directory(dir.file("settings"));
    ::chmod(dir.file("settings").c_str(), 0755);
    const std::string settings = dir.file("settings/private.ini");
    ProfileFile(settings).WriteString("A", "k", "v");
    EXPECT_EQ(modeOf(settings), 0600u);
    EXPECT_EQ(modeOf(dir.file("settings")), 0755u) << "a folder someone else chose stays as it is";
    ::chmod(settings.c_str(), 0644);
    ProfileFile(settings, ProfileAccess::OwnerOnly, ProfileFolder::OwnerOnly).DeleteKey("A", "k");
    EXPECT_EQ(modeOf(settings), 0600u);
    EXPECT_EQ(modeOf(dir.file("settings")), 0700u);
}

TEST(ProfileFile, RefusedWriteRaisesAnErrorNamingTheFile)
{
    TempDir dir;
    const std::string path = dir.file("no-such-dir/t.ini");
    try {
        ProfileFile(path).WriteString("A", "k", "v");
        FAIL() << "write into a missing directory succeeded";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

TEST(ProfileFile, ADirectoryInTheFilesPlaceReadsAsDefaultsAndRefusesWrites)
{
    TempDir dir;
    const std::string path = dir.file("t.ini");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ProfileFile file(path);
    EXPECT_EQ(file.ReadString("A", "k", "default"), "default");
    EXPECT_THROW(file.WriteString("A", "k", "v"), ProfileWriteError);
}

TEST(ProfileFile, HugeGarbageLinesSurviveAWrite)
{
    TempDir dir;
    const std::string path = dir.file("t.ini");
    std::string garbage(1 << 20, '\x01');
    Spit(path, "[A]\r\n" + garbage + "\r\nk=1\r\n");
    ProfileFile f(path);
    f.WriteString("A", "k", "2");
    EXPECT_EQ(f.ReadString("A", "k", ""), "2");
    EXPECT_EQ(Slurp(path).size(), 5 + garbage.size() + 2 + 5);
}
