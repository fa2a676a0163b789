#include "app/seeding.h"

#include "TestSupport.h"
#include "detect/SpamDatabase.h"
#include "platform/ProfileFile.h"
#include "tools/DatabaseBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

namespace {

// A loadable database file whose sender list names `tag`, so tests can tell copies apart.
std::string databaseFile(const std::string& tag, const std::string& sequence)
{
    tools::DatabaseSources s;
    s.lists = {{{"sender-" + tag}, {tag + ".example"}, {"mailer"}, {"X-Phrase:"}, {"relay"}, {"subject"}}};
    s.sequence = sequence;
    s.date = "1/2/2026";
    return tools::BuildDatabaseFile(s);
}

bool mentions(const app::SeedReport& report, const std::string& part)
{
    for (const auto& step : report.steps)
        if (step.find(part) != std::string::npos)
            return true;
    return false;
}

struct Dirs {
    TempDir program;
    TempDir shipped;
    app::SeedReport seed() { return app::SeedProgramDirectory(program.path(), shipped.path()); }
};

} // namespace

TEST(Seeding, SpamDatabaseIsReplacedOnlyByAHigherSequence)
{
    const std::string garbage = "not a database";
    struct Case {
        const char* name;
        std::string own;     // "" = no file
        std::string shipped; // "" = no file
        bool shippedWins;
    } cases[] = {
        {"first start copies the shipped database", "", databaseFile("shipped", "3"), true},
        {"an upgrade with a higher sequence replaces the old one", databaseFile("own", "2"), databaseFile("shipped", "3"), true},
        {"sequences compare as numbers, not as text", databaseFile("own", "9"), databaseFile("shipped", "10"), true},
        {"an equal sequence keeps the user's copy", databaseFile("own", "3"), databaseFile("shipped", "3"), false},
        {"a newer update that arrived by mail is never replaced", databaseFile("own", "5"), databaseFile("shipped", "3"), false},
        {"a copy this program cannot load is replaced", garbage, databaseFile("shipped", "3"), true},
        {"a shipped file this program cannot load replaces nothing", databaseFile("own", "2"), garbage, false},
        {"without a shipped database nothing happens", databaseFile("own", "2"), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dirs d;
        if (!c.own.empty())
            Spit(d.program.file("spambase.dat"), c.own);
        if (!c.shipped.empty())
            Spit(d.shipped.file("spambase.dat"), c.shipped);

        const app::SeedReport report = d.seed();

        const std::string now = Slurp(d.program.file("spambase.dat"));
        EXPECT_TRUE(now == (c.shippedWins ? c.shipped : c.own))
            << "spambase.dat is " << (now == c.shipped ? "the shipped file" : now == c.own ? "the user's file" : "neither");
        EXPECT_EQ(mentions(report, "spambase.dat"), c.shippedWins);
        EXPECT_FALSE(std::filesystem::exists(d.program.file("spambase.dat.seeding")));
    }
}

TEST(Seeding, MailerDatabaseIsMergedBySectionOncePerShippedVersion)
{
    Dirs d;
    const std::string shippedV1 = "; the known e-mail programs\r\n[Mail A]\r\nEXEName=a.exe\r\nDelay=5\r\n";
    Spit(d.shipped.file("MAILER.DAT"), shippedV1);

    // First start: the shipped file as it is, comments included.
    d.seed();
    EXPECT_EQ(Slurp(d.program.file("MAILER.DAT")), shippedV1);

    // The user imports a program of their own and adjusts a shipped one.
    platform::ProfileFile own(d.program.file("MAILER.DAT"), platform::ProfileAccess::Shared);
    own.WriteString("Mine", "EXEName", "mine.exe");
    own.WriteString("Mail A", "Delay", "9");

    // The same shipped file again: the user's copy is left alone.
    EXPECT_TRUE(d.seed().steps.empty());
    EXPECT_EQ(own.ReadString("Mail A", "Delay", ""), "9");

    // An upgrade ships changed and new entries: shipped keys win, the user's own program and
    // keys only the user's copy has stay.
    Spit(d.shipped.file("MAILER.DAT"), "[Mail A]\r\nEXEName=a32.exe\r\n[Mail B]\r\nEXEName=b.exe\r\n");
    const app::SeedReport report = d.seed();
    EXPECT_TRUE(mentions(report, "Merged 2 e-mail programs"));
    EXPECT_EQ(own.ReadString("Mail A", "EXEName", ""), "a32.exe");
    EXPECT_EQ(own.ReadString("Mail A", "Delay", ""), "9");
    EXPECT_EQ(own.ReadString("Mail B", "EXEName", ""), "b.exe");
    EXPECT_EQ(own.ReadString("Mine", "EXEName", ""), "mine.exe");
}

TEST(Seeding, FailuresAreReportedAndTheRestGoesOn)
{
    Dirs d;
    Spit(d.shipped.file("spambase.dat"), databaseFile("shipped", "1"));
    Spit(d.shipped.file("MAILER.DAT"), "[Mail A]\r\nEXEName=a.exe\r\n");
    // A program directory that cannot hold files: every copy fails, nothing throws.
    Spit(d.program.file("plain-file"), "");
    const app::SeedReport report = app::SeedProgramDirectory(d.program.file("plain-file") + "/", d.shipped.path());
    EXPECT_TRUE(mentions(report, "Seeding spambase.dat from"));
    EXPECT_TRUE(mentions(report, "Seeding MAILER.DAT from"));

    // The shipped directory itself is never seeded from itself.
    EXPECT_TRUE(app::SeedProgramDirectory(d.shipped.path(), d.shipped.path()).steps.empty());
}
