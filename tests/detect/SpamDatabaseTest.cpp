#include "detect/SpamDatabase.h"

#include "PublisherKey.h"
#include "TestSupport.h"
#include "base/crypt.h"
#include "base/deblog.h"
#include "base/FileNames.h"
#include "detect/SpamDatabaseLists.h"
#include "detect/UpdateSignature.h"
#include "settings/keys.h"
#include "tools/DatabaseBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace detect;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

tools::DatabaseSources sampleSources(const std::string& tag, const std::string& sequence)
{
    tools::DatabaseSources s;
    s.lists = {{
        {"spammer-" + tag + ".example", "bulk.example"},
        {tag + ".example"},
        {"mailer " + tag},
        {"X-Phrase-" + tag + ":"},
        {"relay " + tag},
        {"subject " + tag},
    }};
    s.sequence = sequence;
    s.date = "1/2/2026";
    return s;
}

std::string scrambled(const std::string& text)
{
    return base::ScrambleText(text, kDatabaseSaltPosition);
}

std::string recordedSequence()
{
    return settings::SettingsProfile().ReadString(settings::kGeneralSection, settings::kSequence,
                                                  "(none)");
}

// Every test starts from an empty held database.
class SpamDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDatabaseLists({});
        ClearHeldDatabaseSequence();
    }
    std::string write(const std::string& name, const std::string& content)
    {
        Spit(dir.file(name), content);
        return dir.file(name);
    }
    std::string writeDatabase(const std::string& name, const tools::DatabaseSources& s)
    {
        return write(name, tools::BuildDatabaseFile(s));
    }
    // An update file as the publisher sends it.
    std::string writeUpdate(const std::string& name, const tools::DatabaseSources& s)
    {
        return write(name, key.Sign(tools::BuildDatabaseFile(s)));
    }
    ProgramDirScope dir;
    testsupport::PublisherKey key;
};

} // namespace

TEST(MarkedField, FirstOccurrencesOfBothMarkersDelimitTheField)
{
    const std::string open(1, '\xc8'), close(1, '\xc9');
    struct Case {
        const char* name;
        std::string text;
        std::string field;
    } cases[] = {
        {"between the markers", "ab" + open + "field" + close + "rest", "field"},
        {"later markers do not count", open + "one" + close + open + "two" + close, "one"},
        {"no opening marker: from the start", "lead" + close + "x", "lead"},
        {"no closing marker: empty", open + "field", ""},
        {"closing marker first: empty", close + open + "field" + close, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetMarkedField(200, c.text), c.field);
    }
}

TEST(DatabaseBuilder, SourceListsDropCommentsAndBlanksAndKeepQuotedBlanks)
{
    const std::string source = "# comment\r\n\r\nfirst entry\n  padded  \r\n\"  blanks kept \"\n"
                               "\t\n\"\"\nlast";
    const std::vector<std::string> expected = {"first entry", "padded", "  blanks kept ", "",
                                               "last"};
    EXPECT_EQ(tools::ParseSourceList(source), expected);
}

TEST(DatabaseBuilder, RefusesBytesTheFormatReserves)
{
    for (int byte : {1, 200, 203, 207, 250, 251}) {
        SCOPED_TRACE(byte);
        tools::DatabaseSources s = sampleSources("a", "1");
        s.lists[3].push_back("bad" + std::string(1, static_cast<char>(byte)) + "entry");
        EXPECT_THROW(tools::BuildDatabaseText(s), tools::BuildError);
    }
    tools::DatabaseSources noRelays = sampleSources("a", "1");
    noRelays.lists[4].clear();
    EXPECT_THROW(tools::BuildDatabaseText(noRelays), tools::BuildError);
}

TEST_F(SpamDatabase, BuiltDatabaseLoadsIntoTheListsTheClassifierReads)
{
    const std::string path = writeDatabase("db.dat", sampleSources("new", "17"));
    EXPECT_GE(Slurp(path).size(), kMinimumDatabaseSize);

    ASSERT_EQ(LoadSpamDatabase(path), kDatabaseLoaded);
    const SpamDatabaseLists& lists = DatabaseLists();
    EXPECT_EQ(lists.senders, (std::vector<std::string>{"spammer-new.example", "bulk.example"}));
    EXPECT_EQ(lists.domains, "\r\nnew.example\r\n");
    EXPECT_EQ(lists.mailers, "\r\n\r\nmailer new\r\n");
    EXPECT_EQ(lists.headerPhrases, "\r\nX-Phrase-new:\r\n");
    EXPECT_EQ(lists.relays, "\r\nrelay new\r\n");
    EXPECT_EQ(lists.subjects, "\r\nsubject new\r\n");
    EXPECT_EQ(HeldDatabaseSequence(), "17");
    EXPECT_EQ(DatabaseVersionText(), "1/2/2026 Sequence: 17");
    EXPECT_FALSE(DatabaseOverflowed());
    EXPECT_EQ(recordedSequence(), "17");
}

TEST_F(SpamDatabase, RejectsDamagedFilesWithTheirCodes)
{
    // Blanks after the last marker keep the damaged texts above the minimum size.
    const std::string good = tools::BuildDatabaseText(sampleSources("a", "1")) + std::string(300, ' ');
    auto withoutField = [&](int n) {
        // Drops the field's text, leaving its markers back to back.
        const std::size_t open = good.find(static_cast<char>(n));
        const std::size_t close = good.find(static_cast<char>(n + 1));
        return scrambled(good.substr(0, open + 1) + good.substr(close));
    };
    std::string noFormat = good;
    noFormat.replace(noFormat.find("45102"), 5, "45101");
    std::string swappedMarkers = good;
    std::swap(swappedMarkers[swappedMarkers.find('\xc8')], swappedMarkers[swappedMarkers.find('\xc9')]);

    struct Case {
        const char* name;
        std::string content;
        int code;
    } cases[] = {
        {"999 bytes", std::string(999, 'x'), kDatabaseFileTooShort},
        {"truncated update", scrambled(good).substr(0, 999), kDatabaseFileTooShort},
        {"cut before the end mark", scrambled(good).substr(0, scrambled(good).size() - 40),
         kDatabaseTextTooShort},
        {"short text padded outside", scrambled(std::string(900, 'x')) + std::string(200, 'y'),
         kDatabaseTextTooShort},
        {"no format marker", scrambled(noFormat), kDatabaseWrongFormat},
        {"markers of field 200 in the wrong order", scrambled(swappedMarkers), kSendersEmpty},
        {"field 200 empty", withoutField(200), kSendersEmpty},
        {"field 201 empty", withoutField(201), kDomainsEmpty},
        {"field 202 empty", withoutField(202), kMailersEmpty},
        {"field 203 empty", withoutField(203), kHeaderPhrasesEmpty},
        {"field 204 empty", withoutField(204), kRelaysEmpty},
        {"field 205 empty", withoutField(205), kSubjectsEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadSpamDatabase(write("bad.dat", c.content)), c.code);
    }
    EXPECT_EQ(LoadSpamDatabase(dir.file("missing.dat")), kDatabaseFileTooShort);
    EXPECT_EQ(recordedSequence(), "(none)") << "a failed load never writes the settings file";
}

TEST_F(SpamDatabase, ChecksumsAreVerifiedOnlyWithTheFlagFile)
{
    const std::string good = tools::BuildDatabaseText(sampleSources("a", "1"));
    struct Case {
        int field;
        int code;
    } cases[] = {{200, kSendersChecksum}, {201, kDomainsChecksum}, {202, kMailersChecksum},
                 {203, kHeaderPhrasesChecksum}, {204, kRelaysChecksum}, {205, kSubjectsChecksum}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // One byte of the field changed by one: the recorded sum no longer fits.
        std::string damaged = good;
        const std::size_t at = damaged.find(static_cast<char>(c.field)) + 3;
        damaged[at] = static_cast<char>(damaged[at] + 1);
        const std::string path = write("sum.dat", scrambled(damaged));

        std::remove(dir.file(kChecksumFlagName).c_str());
        EXPECT_EQ(LoadSpamDatabase(path), kDatabaseLoaded);
        Spit(dir.file(kChecksumFlagName), "");
        EXPECT_EQ(LoadSpamDatabase(path), c.code);
    }
    EXPECT_EQ(LoadSpamDatabase(write("good.dat", scrambled(good))), kDatabaseLoaded);
}

TEST_F(SpamDatabase, FailedLoadReplacesFieldsUpToTheFailingOne)
{
    ASSERT_EQ(LoadSpamDatabase(writeDatabase("old.dat", sampleSources("old", "5"))), 0);

    tools::DatabaseSources update = sampleSources("new", "6");
    std::string text = tools::BuildDatabaseText(update) + std::string(300, ' ');
    const std::size_t open = text.find('\xcb');
    text.erase(open + 1, text.find('\xcc') - open - 1); // field 203 emptied
    EXPECT_EQ(LoadSpamDatabase(write("upd.dat", scrambled(text))), kHeaderPhrasesEmpty);

    const SpamDatabaseLists& lists = DatabaseLists();
    EXPECT_EQ(lists.senders.front(), "spammer-new.example");
    EXPECT_EQ(lists.domains, "\r\nnew.example\r\n");
    EXPECT_EQ(lists.mailers, "\r\n\r\nmailer new\r\n");
    EXPECT_EQ(lists.headerPhrases, "");
    EXPECT_EQ(lists.relays, "\r\nrelay old\r\n");
    EXPECT_EQ(lists.subjects, "\r\nsubject old\r\n");
    EXPECT_EQ(HeldDatabaseSequence(), "5");
    EXPECT_EQ(DatabaseVersionText(), "1/2/2026 Sequence: 5");
    EXPECT_EQ(recordedSequence(), "5");
}

TEST_F(SpamDatabase, FailedSenderChecksumKeepsTheOldSenderTable)
{
    ASSERT_EQ(LoadSpamDatabase(writeDatabase("old.dat", sampleSources("old", "5"))), 0);
    std::string text = tools::BuildDatabaseText(sampleSources("new", "6"));
    text[text.find('\xc8') + 3] ^= 1;
    Spit(dir.file(kChecksumFlagName), "");
    EXPECT_EQ(LoadSpamDatabase(write("upd.dat", scrambled(text))), kSendersChecksum);
    EXPECT_EQ(DatabaseLists().senders.front(), "spammer-old.example");
    EXPECT_NE(HeldSenderField().find("new"), std::string::npos);
    EXPECT_NE(HeldChecksumBlock().find("\r\n200: "), std::string::npos);
}

TEST_F(SpamDatabase, SenderTableHoldsAtMost9999EntriesAndFlagsTheOverflow)
{
    for (int count : {9998, 9999, 10005}) {
        SCOPED_TRACE(count);
        tools::DatabaseSources s = sampleSources("a", "1");
        s.lists[0].clear();
        for (int i = 0; i < count; ++i)
            s.lists[0].push_back("sender" + std::to_string(i) + "@x");
        Boxes().shown.clear();
        ASSERT_EQ(LoadSpamDatabase(writeDatabase("big.dat", s)), kDatabaseLoaded);
        EXPECT_EQ(DatabaseLists().senders.size(), std::min<std::size_t>(count, 9999));
        EXPECT_EQ(DatabaseLists().senders.back(),
                  "sender" + std::to_string(std::min(count, 9999) - 1) + "@x");
        EXPECT_EQ(DatabaseOverflowed(), count >= 9999);

        WarnIfDatabaseOverflow();
        ASSERT_EQ(Boxes().shown.size(), count >= 9999 ? 1u : 0u);
        if (count >= 9999) {
            EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Warning);
            EXPECT_EQ(Boxes().shown[0].helpContext, 9902);
            EXPECT_EQ(Boxes().shown[0].text,
                      "Your copy of Sorrelind is old and cannot fully use the updated data you "
                      "have just received. Please updrade");
        }
    }
}

TEST_F(SpamDatabase, UpdateIsInstalledOnlyWhenItLoads)
{
    const std::string installed = dir.file(kSpamDatabaseName);
    const std::string original = tools::BuildDatabaseFile(sampleSources("old", "5"));
    Spit(installed, original);

    EXPECT_EQ(ApplyUpdateFile(dir.file("absent.sru")), kUpdateFileMissing);

    std::string text = tools::BuildDatabaseText(sampleSources("bad", "6"));
    text[text.find('\xc9') + 3] ^= 1;
    Spit(dir.file(kChecksumFlagName), "");
    const std::string rejected = write("bad.sru", key.Sign(scrambled(text)));
    EXPECT_EQ(ApplyUpdateFile(rejected), kDomainsChecksum);
    EXPECT_EQ(Slurp(installed), original);

    const std::string update = writeUpdate("good.sru", sampleSources("new", "6"));
    EXPECT_EQ(ApplyUpdateFile(update), kDatabaseLoaded);
    EXPECT_EQ(Slurp(installed), Slurp(update)) << "copied unchanged, still scrambled and signed";
    EXPECT_NE(Slurp(base::DebugLogPath()).find("Vedazeve update to 1/2/2026 Sequence: 6"),
              std::string::npos);
    EXPECT_EQ(recordedSequence(), "6");

    // The installed database applied as its own update stays whole.
    EXPECT_EQ(ApplyUpdateFile(installed), kDatabaseLoaded);
    EXPECT_EQ(Slurp(installed), Slurp(update));
}

TEST_F(SpamDatabase, UpdateIsInstalledOnlyWithThePublishersSignature)
{
    const std::string installed = dir.file(kSpamDatabaseName);
    const std::string original = tools::BuildDatabaseFile(sampleSources("old", "5"));
    const std::string update = tools::BuildDatabaseFile(sampleSources("new", "6"));
    const std::string signedUpdate = key.Sign(update);
    testsupport::PublisherKey stranger(testsupport::PublisherKey::Trust::Untrusted);
    std::string changed = signedUpdate;
    changed[100] ^= 1; // a byte of the database after signing
    std::string damagedLine = signedUpdate;
    damagedLine[damagedLine.size() - 10] = '*';

    // A second trusted key: a program that trusts both installs what either signed.
    testsupport::PublisherKey next(testsupport::PublisherKey::Trust::Untrusted);
    const std::string bothKeys = write("both.pem", "# retiring key\n" + key.PublicPem() + "# next key\n" + next.PublicPem());

    struct Case {
        const char* name;
        std::string file;
        std::string keysFile; // "" for the test's own key alone
        int code;
        std::string boxText; // after the file name
    } cases[] = {
        {"signed by the trusted key", signedUpdate, "", kDatabaseLoaded, ""},
        {"signed by the next key of two", next.Sign(update), bothKeys, kDatabaseLoaded, ""},
        {"unsigned", update, "", kUpdateNotSigned,
         " is not a valid Sorrelind update file: it does not carry the publisher's signature, so it "
         "was not installed. Please quote 51301"},
        {"changed after signing", changed, "", kUpdateSignatureWrong,
         " is not a valid Sorrelind update file: its signature was not made by the publisher's key, "
         "or the file was changed after it was signed, so it was not installed. Please quote 51302"},
        {"signed by another key", stranger.Sign(update), "", kUpdateSignatureWrong, ""},
        {"damaged signature line", damagedLine, "", kUpdateSignatureWrong, ""},
        {"no keys to check with", signedUpdate, dir.file("no-such-keys.pem"), kPublisherKeysMissing,
         " is not a valid Sorrelind update file: the publisher's keys it is checked with (" +
             dir.file("no-such-keys.pem") + ") are missing or damaged; installing Sorrelind again "
             "restores them. Please quote 51303"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(installed, original);
        ASSERT_EQ(LoadSpamDatabase(installed), kDatabaseLoaded);
        Boxes().shown.clear();
        detect::SetPublisherKeysFile(c.keysFile.empty() ? key.TrustedKeysFile() : c.keysFile);
        const std::string path = write("update.sru", c.file);

        EXPECT_EQ(ApplyUpdateFromCommandLine(path), c.code);
        if (c.code == kDatabaseLoaded) {
            EXPECT_EQ(Slurp(installed), c.file);
            EXPECT_EQ(HeldDatabaseSequence(), "6");
            continue;
        }
        EXPECT_EQ(Slurp(installed), original);
        EXPECT_EQ(HeldDatabaseSequence(), "5") << "a refused update does not touch the held database";
        EXPECT_EQ(DatabaseLists().domains, "\r\nold.example\r\n");
        ASSERT_EQ(Boxes().shown.size(), 1u);
        if (!c.boxText.empty()) {
            EXPECT_EQ(Boxes().shown[0].text, path + c.boxText);
        }
    }
}

TEST_F(SpamDatabase, SignedFileLoadsAsTheUnsignedOneWhereverADatabaseIsRead)
{
    // The signature line lies after the end mark of the scrambled text: readers that know
    // nothing of it (the loader, the sequence probe of seeding) see the same database.
    const std::string plain = tools::BuildDatabaseFile(sampleSources("new", "6"));
    const std::string signedFile = key.Sign(plain);
    ASSERT_EQ(signedFile.substr(0, plain.size()), plain);
    EXPECT_EQ(base::UnscrambleText(signedFile, kDatabaseSaltPosition),
              base::UnscrambleText(plain, kDatabaseSaltPosition));
    EXPECT_EQ(LoadSpamDatabase(write("signed.dat", signedFile)), kDatabaseLoaded);
    EXPECT_EQ(DatabaseFileSequence(dir.file("signed.dat")), "6");
    // Signing again replaces the line instead of stacking a second one.
    EXPECT_EQ(key.Sign(signedFile).size(), signedFile.size());
    EXPECT_EQ(CheckSignature(key.Sign(signedFile), key.PublicPem()), SignatureCheck::Verified);
}

TEST_F(SpamDatabase, FilesBeyondTheSizeLimitsAreRefused)
{
    tools::DatabaseSources longLine = sampleSources("long", "7");
    longLine.lists[1].push_back(std::string(kDatabaseLimits.lineBytes + 1, 'd'));
    tools::DatabaseSources longestLine = sampleSources("longest", "7");
    longestLine.lists[1].push_back(std::string(kDatabaseLimits.lineBytes, 'd'));
    struct Case {
        const char* name;
        std::string file;
        int code;
    } cases[] = {
        {"a line at the limit", key.Sign(tools::BuildDatabaseFile(longestLine)), kDatabaseLoaded},
        {"a line beyond the limit", key.Sign(tools::BuildDatabaseFile(longLine)), kDatabaseLineTooLong},
        {"a file beyond the limit", std::string(kDatabaseLimits.fileBytes + 1, 'x'), kDatabaseTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("big.dat", c.file);
        EXPECT_EQ(LoadSpamDatabase(path), c.code);
        EXPECT_EQ(ApplyUpdateFile(path), c.code);
    }
    EXPECT_NE(Slurp(base::DebugLogPath()).find(dir.file("big.dat") + " is larger than 4 MB, which no spam database reaches"),
              std::string::npos);
}

TEST_F(SpamDatabase, CommandLineUpdateTellsTheUserTheOutcome)
{
    const std::string bad = write("bad.sru", key.Sign(std::string(1200, 'x')));
    EXPECT_EQ(ApplyUpdateFromCommandLine(bad), kDatabaseTextTooShort);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(Boxes().shown[0].text,
              bad + " is not a valid Sorrelind update file. Please quote 51002");
    EXPECT_TRUE(Boxes().shown[0].buttons.has(platform::Button::Help));
    EXPECT_EQ(Boxes().shown[0].helpContext, 9900);

    Boxes().shown.clear();
    const std::string good = writeUpdate("good.sru", sampleSources("new", "6"));
    EXPECT_EQ(ApplyUpdateFromCommandLine(good), kDatabaseLoaded);
    ASSERT_EQ(Boxes().shown.size(), 1u) << "no overflow warning for a small sender table";
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Information);
    EXPECT_EQ(Boxes().shown[0].text, good + " was used to update Sorrelind successfully.");
}

TEST_F(SpamDatabase, RefreshLoadsOnlyWhenTheRecordedSequenceDiffers)
{
    writeDatabase(kSpamDatabaseName, sampleSources("first", "3"));
    RefreshSpamDatabase(); // no Sequence key yet
    EXPECT_EQ(recordedSequence(), "3");
    EXPECT_EQ(DatabaseLists().domains, "\r\nfirst.example\r\n");

    // Same sequence recorded: the database in memory is current and the file is not read.
    std::remove(dir.file(kSpamDatabaseName).c_str());
    RefreshSpamDatabase();
    EXPECT_EQ(DatabaseLists().domains, "\r\nfirst.example\r\n");

    // Another copy of the program installed sequence 4: this one reloads.
    writeDatabase(kSpamDatabaseName, sampleSources("second", "4"));
    settings::SettingsProfile().WriteString(settings::kGeneralSection, settings::kSequence, "4");
    RefreshSpamDatabase();
    EXPECT_EQ(DatabaseLists().domains, "\r\nsecond.example\r\n");
    EXPECT_EQ(HeldDatabaseSequence(), "4");
}

TEST_F(SpamDatabase, EmptyRecordedSequenceStillLoadsAtTheFirstRefresh)
{
    // A database without a Sequence line records an empty one; the next program run must not
    // take that for the database it already holds.
    settings::SettingsProfile().WriteString(settings::kGeneralSection, settings::kSequence, "");
    writeDatabase(kSpamDatabaseName, sampleSources("first", "3"));
    RefreshSpamDatabase();
    EXPECT_EQ(DatabaseLists().domains, "\r\nfirst.example\r\n");
}

TEST_F(SpamDatabase, DamagedOrMissingDatabaseAtRefreshEndsTheProgram)
{
    // The child process runs the test afresh up to the statement; its boxes go to stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto refreshShowingBoxes = [] {
        platform::setDialogs(std::make_unique<platform::ConsoleDialogs>());
        RefreshSpamDatabase();
    };
    EXPECT_EXIT(refreshShowingBoxes(), ::testing::ExitedWithCode(1),
                "spambase.dat\\.[0-9]+ with damaged, 51001");
    write(kSpamDatabaseName, std::string(2000, 'x'));
    EXPECT_EXIT(refreshShowingBoxes(), ::testing::ExitedWithCode(1),
                "spambase.dat\\.[0-9]+ with damaged, 51002");
}
