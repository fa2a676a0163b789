#include "base/FileNames.h"
#include "detect/AddressLists.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabaseLists.h"

#include "ReferenceClassifier.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

using namespace detect;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

// Header lines, each ended with CR LF.
std::string header(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

SpamDatabaseLists smallDatabase()
{
    SpamDatabaseLists db;
    db.senders = {"bulkmailer@", "@spam-sender.com"};
    db.domains = "\r\nspamdomain.com\r\nbadhost.example.org\r\n";
    db.mailers = "\r\nmassmailer pro\r\n";
    db.headerPhrases = "\r\nX-Bulk-ID: \r\n";
    db.relays = "\r\nrelay.spamhost.net\r\n";
    db.subjects = "\r\nmake money fast\r\n";
    return db;
}

// A program directory with the small database and the two classifier lists.
class Classifier : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDatabaseLists(smallDatabase());
        Spit(dir.file(base::kAlwaysRejectFileName), "annoying.com\r\nPester@Caps.com\r\n");
        Spit(dir.file(base::kAlwaysAcceptFileName), "friend@good.org\r\n");
        DropAddressLists();
    }
    void TearDown() override
    {
        InstallDatabaseLists({});
        DropAddressLists();
    }
    ProgramDirScope dir;
};

} // namespace

TEST_F(Classifier, EachRuleFiresWithItsCode)
{
    using namespace spamcode;
    const struct {
        const char* name;
        std::string header;
        int expected;
    } cases[] = {
        {"empty header", "", kAccepted},
        {"ordinary message",
         header({"Received: from a", "From: Ann <ann@example.org>", "To: me@example.net", "Subject: hi",
                 "Message-ID: <1@example.org>", "Date: Mon, 1 Jan 2024"}),
         kAccepted},
        {"always accept beats every rule",
         header({"From: friend@good.org", "To: 12345@annoying.com", "Subject: artificialspam",
                 "Received: x", "Message-ID: none"}),
         kAccepted},
        {"subject above comments-authenticated", header({"To: a@b.org", "Subject: s", "Comments: Authenticated sender"}),
         kHeaderOrderAuth},
        {"comments-authenticated above subject", header({"To: a@b.org", "Comments: authenticated", "Subject: s"}),
         kAccepted},
        {"subject on the first line is never above", header({"Subject: s", "To: a@b.org", "Comments: authenticated"}),
         kAccepted},
        {"no To line: header order rules never fire",
         header({"Received: 1", "Subject: s", "Comments: authenticated", "Received: 2"}), kAccepted},
        {"To between two Received lines", header({"Received: 1", "To: a@b.org", "Received: 2"}), kHeaderOrderTo},
        {"To below every Received line", header({"Received: 1", "Received: 2", "To: a@b.org"}), kAccepted},
        {"all-digit From address", header({"From: 12345@example.com"}), kNumericAddress},
        {"all-digit domain stem in Reply-To", header({"Reply-To: ann@4711.com"}), kNumericAddress},
        {"digits after a display name do not count", header({"From: Ann <12345@example.com>"}), kAccepted},
        {"bulk recipient", header({"To: Friend@Public.com"}), kBulkRecipient},
        {"distribution bulk in any case", header({"X-Distribution: bUlK"}), kDistributionBulk},
        {"distribution mass", header({"X-Distribution: MASS"}), kDistributionMass},
        {"distribution with more text", header({"X-Distribution: Bulk mail"}), kAccepted},
        {"relay list on a later Received line, lower-cased", header({"Received: 1", "Received: Relay.SpamHost.net"}),
         kRelay},
        {"the first Received line keeps its case", header({"Received: from Relay.SpamHost.net"}), kAccepted},
        {"bad dotted number in Received", header({"Received: from x [300.1.2.3]"}), kBadDottedNumber},
        {"bad dotted number in From", header({"From: a@[1.2.3.999]"}), kBadDottedNumber},
        {"From domain on the domain list", header({"From: x@SpamDomain.com"}), kSpamDomain},
        {"domain that begins an entry followed by a dot", header({"From: x@mail.badhost.example"}),
         kAccepted},
        {"entry beginning with the domain and a dot", header({"From: x@badhost.example"}), kSpamDomain},
        {"provider address with a foreign Message-ID",
         header({"From: x@hotmail.com", "Message-ID: <1@elsewhere.net>"}), kProviderOrSender},
        {"provider address with its own Message-ID",
         header({"From: x@hotmail.com", "Message-ID: <1@hotmail.com>"}), kAccepted},
        {"provider address with the accepted second fragment",
         header({"From: x@hotmail.com", "Message-ID: <1@egroups.com>"}), kAccepted},
        {"sender table, From without @", header({"From: Bulk Sender", "To: bulkmailer@x.org"}), kSpamDomain},
        {"sender table, From with @", header({"From: a@b.org", "To: bulkmailer@x.org"}), kProviderOrSender},
        {"always reject From", header({"From: spammer@annoying.com"}), kAlwaysReject},
        {"always reject entry with capitals never matches", header({"From: pester@caps.com"}), kAccepted},
        {"Message-ID without @", header({"Message-ID: <12345.local>"}), kMessageIdWithoutAt},
        {"Reply-To domain", header({"Reply-To: a@spamdomain.com"}), kSpamDomain},
        {"always reject Reply-To", header({"Reply-To: a@annoying.com"}), kAlwaysReject},
        {"To domain", header({"To: a@spamdomain.com"}), kSpamDomain},
        {"always reject To", header({"To: a@annoying.com"}), kAlwaysReject},
        {"mailer list", header({"X-Mailer: MassMailer Pro 4.0"}), kMailer},
        {"date today", header({"Date: TODAY"}), kDateToday},
        {"subject list", header({"Subject: Make Money Fast!"}), kSubjectPhrase},
        {"header phrase in the case written", header({"X-Bulk-ID: 42"}), kHeaderPhrase},
        {"header phrase in another case", header({"x-bulk-id: 42"}), kAccepted},
        {"header phrase inside the Subject line is not seen", header({"X: 1", "Subject: X-Bulk-ID: 7"}),
         kAccepted},
        {"header phrase inside a first-line Subject is seen", header({"Subject: X-Bulk-ID: 7"}), kHeaderPhrase},
        {"test hook", header({"Subject: this is ArtificialSpam"}), kTestHook},
        {"update message", header({"From: news@sorrelind.org", "Subject: Database update 12"}), kDatabaseUpdate},
        {"update wording without the leading space",
         header({"From: news@sorrelind.org", "Subject: Databaseupdate"}), kAccepted},
        {"update message firing an earlier rule",
         header({"From: news@sorrelind.org", "Subject: update", "Message-ID: nope"}), kMessageIdWithoutAt},
        {"folded To line is read whole", header({"To: someone@x.org,", "\tfriend@public.com"}), kBulkRecipient},
        {"no CR LF at all", "From: 12345@x.org", kNumericAddress},
        {"arbitrary bytes", std::string("\0\xff\r\n\r\r\n\n:[", 10), kAccepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSpam(c.header), c.expected);
    }
}

TEST_F(Classifier, UpdateMessageFromAnAcceptedSenderIsKept)
{
    Spit(dir.file(base::kAlwaysAcceptFileName), "sorrelind.org\r\n");
    DropAddressLists();
    EXPECT_EQ(IsSpam(header({"From: news@sorrelind.org", "Subject: Database update 12"})), 0);
}

// With a Subject line first and a second Subject line further down, the cut that removes the
// first Subject line from the rest of the header must not take the length of the first value at
// the second line's place (which would swallow the From line below it).
TEST_F(Classifier, SecondSubjectLineDoesNotCutTheLinesBelowIt)
{
    const std::string h = header({"Subject: a long first subject value", "To: me@example.net", "Subject: x",
                                  "From: 12345@example.com"});
    EXPECT_EQ(IsSpam(h), spamcode::kNumericAddress);
}

TEST_F(Classifier, EmptyDomainMatchesOnlyEmptyOrDotEntries)
{
    const std::string noAddress = header({"Reply-To: nobody"});
    EXPECT_EQ(IsSpam(noAddress), 0);
    SpamDatabaseLists db = smallDatabase();
    db.domains += ".dotted.example\r\n";
    InstallDatabaseLists(db);
    EXPECT_EQ(IsSpam(noAddress), spamcode::kSpamDomain);
    db = smallDatabase();
    db.domains += "\r\n";
    InstallDatabaseLists(db);
    EXPECT_EQ(IsSpam(noAddress), spamcode::kSpamDomain);
}

// The loader installs the lists one field at a time; each install must take effect at once and
// leave the other lists' matching as it was.
TEST_F(Classifier, InstallingOneChangedListKeepsTheOthers)
{
    SpamDatabaseLists db = smallDatabase();
    db.domains = "\r\nnewspam.example\r\n";
    InstallDatabaseLists(db);
    EXPECT_EQ(IsSpam(header({"From: x@newspam.example"})), spamcode::kSpamDomain);
    EXPECT_EQ(IsSpam(header({"From: x@spamdomain.com"})), 0);
    EXPECT_EQ(IsSpam(header({"Subject: make money fast"})), spamcode::kSubjectPhrase);
    db.subjects.clear();
    InstallDatabaseLists(db);
    EXPECT_EQ(IsSpam(header({"Subject: make money fast"})), 0);
    EXPECT_EQ(IsSpam(header({"From: x@newspam.example"})), spamcode::kSpamDomain);
}

TEST_F(Classifier, NoDatabaseMeansNoDatabaseRules)
{
    InstallDatabaseLists({});
    for (const std::string& h : {header({"From: x@spamdomain.com"}), header({"X-Mailer: massmailer pro"}),
                                 header({"Subject: make money fast"}), header({"X-Bulk-ID: 1"}),
                                 header({"Received: relay.spamhost.net"}), header({"To: bulkmailer@x"})})
        EXPECT_EQ(IsSpam(h), 0) << h;
}

TEST_F(Classifier, LogsEachInspection)
{
    IsSpam(header({"Subject: Hello There", "From: Ann <A@B.org>"}));
    EXPECT_NE(Slurp(dir.file("DebugLog.txt")).find(": Inspected> hello there from> ann <a@b.org>\r\n"),
              std::string::npos);
}

TEST_F(Classifier, AddressListsAreReadOnFirstUseAndKeptUntilDropped)
{
    const std::string fromNewcomer = header({"From: pest@newcomer.com"});
    std::filesystem::remove(dir.file(base::kAlwaysRejectFileName));
    DropAddressLists();
    EXPECT_EQ(IsSpam(fromNewcomer), 0);
    // A missing file is looked for once until the list is dropped (once per run).
    Spit(dir.file(base::kAlwaysRejectFileName), "newcomer.com\r\n");
    EXPECT_EQ(IsSpam(fromNewcomer), 0);
    DropAddressLists();
    EXPECT_EQ(IsSpam(fromNewcomer), spamcode::kAlwaysReject);
    // Once held, the file is not read again until the list is dropped.
    Spit(dir.file(base::kAlwaysRejectFileName), "");
    EXPECT_EQ(IsSpam(fromNewcomer), spamcode::kAlwaysReject);
    DropAddressLists();
    EXPECT_EQ(IsSpam(fromNewcomer), 0);
}

// Hostile or broken input: every call returns the verdict the rules give, in time.
TEST_F(Classifier, BadInputGetsAVerdict)
{
    reference::Lists lists;
    lists.database = &DatabaseLists();
    lists.alwaysReject = "\r\n" + Slurp(dir.file(base::kAlwaysRejectFileName));
    lists.alwaysAccept = "\r\n" + Slurp(dir.file(base::kAlwaysAcceptFileName));
    const std::string megabyte(1 << 20, 'a');
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7919 % 256);
    std::string brackets;
    for (int i = 0; i < 100000; ++i)
        brackets += "[1.2[x";
    const struct {
        const char* name;
        std::string header;
    } cases[] = {
        {"one-megabyte From line", "From: " + megabyte + "@x.org\r\nTo: b@c.org\r\n"},
        {"one-megabyte line without CR LF", "Subject: " + megabyte},
        {"one-megabyte address run", "To: " + std::string(1 << 20, '@') + "\r\n"},
        {"every byte value, NULs included", "From: a@b\r\n" + bytes},
        {"bracket groups without end", "Received: " + brackets + "\r\n"},
        {"only CR LF", std::string(200000, '\r') + std::string(200000, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSpam(c.header), reference::IsSpam(c.header, lists));
    }

    // Shapes the plain reading would take minutes over; the verdicts follow from the rules.
    std::string folded = "To: a@b.org";
    for (int i = 0; i < 200000; ++i)
        folded += "\r\n\tc@d.org";
    EXPECT_EQ(IsSpam(folded + "\r\nReceived: x\r\n"), spamcode::kHeaderOrderTo);
    std::string breaks = "X: 1";
    for (int i = 0; i < 300000; ++i)
        breaks += "\r\n";
    EXPECT_EQ(IsSpam(breaks + " X-Bulk-ID: 1\r\n"), spamcode::kHeaderPhrase); // all breaks fold away
}

TEST_F(Classifier, HugeListsLoadAndMatch)
{
    std::string reject;
    for (int i = 0; i < 300000; ++i)
        reject += "sender" + std::to_string(i) + "@bulk" + std::to_string(i % 977) + ".example\r\n";
    Spit(dir.file(base::kAlwaysRejectFileName), reject);
    SpamDatabaseLists db = smallDatabase();
    for (int i = 0; i < kSenderTableCapacity; ++i)
        db.senders.push_back(std::string(200, 'q') + std::to_string(i));
    InstallDatabaseLists(db);
    DropAddressLists();
    EXPECT_EQ(IsSpam(header({"From: sender299999@bulk60.example"})), spamcode::kAlwaysReject);
    EXPECT_EQ(IsSpam(header({"From: sender299999@bulk6.example"})), 0);
    EXPECT_EQ(IsSpam(header({"From: a@b.org", "To: " + std::string(200, 'q') + "42@x.org"})),
              spamcode::kProviderOrSender);
}

TEST(SpamCodeText, AlwaysRejectHasAName)
{
    EXPECT_EQ(SpamCodeText(555), "User's \"Always reject\" list");
    EXPECT_EQ(SpamCodeText(141102), "141102");
    EXPECT_EQ(SpamCodeText(-2), "-2");
}
