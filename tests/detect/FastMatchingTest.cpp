// The fast list matching against the plain definitions, on random lists and headers built from a
// vocabulary chosen so that entries, separators and field names collide often.

#include "ReferenceClassifier.h"

#include "base/FileNames.h"
#include "base/ParseField.h"
#include "detect/AddressLists.h"
#include "detect/EntryMatcher.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabaseLists.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace detect;

namespace {

const std::vector<std::string> kVocabulary = {
    "spam", "good", "Ex", "ex", "com", "net", "org", "@", "@", ".", ".", "12345", "[", "]", "300", "1",
    " ", ",", "<", ">", "|", ";", ":", "\t", "today", "bulk", "Mass", "artificialspam", " update",
    "sorrelind", "hotmail.com", "aol", "egroups", "friend@public.com", "X-Bulk-ID: ", "\r\n", "\r",
    "\n", "\r\n ", "\r\n\t", "A", "z", std::string(1, '\0'), "\xff", "ex.com", "spam.net",
    "[300.1]", "[1.2]", "@sorrelind.org"};

const std::vector<std::string> kFieldNames = {
    "Received: ", "From: ", "To: ", "Reply-To: ", "Subject: ", "X-Mailer: ", "X-Distribution: ",
    "Message-ID: ", "Date: ", "Comments: authenticated", "Cc: ", "X-Bulk-ID: ", "subject: ",
    "FROM: ", "received: ", "X: "};

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    int below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    std::string words(int most)
    {
        std::string text;
        for (int n = below(most + 1); n > 0; --n)
            text += kVocabulary[below(static_cast<int>(kVocabulary.size()))];
        return text;
    }

    // An entry list: usually well formed, sometimes without its outer CR LF pairs.
    std::string entryList(int most)
    {
        std::string list = chance(90) ? "\r\n" : "";
        for (int n = below(most + 1); n > 0; --n) {
            list += chance(80) ? base::LowerCase(words(3)) : words(3);
            list += chance(95) ? "\r\n" : "\r";
        }
        return list;
    }

    std::string headerText()
    {
        std::string text;
        for (int n = below(9); n > 0; --n) {
            text += kFieldNames[below(static_cast<int>(kFieldNames.size()))];
            text += words(6);
            if (chance(95))
                text += "\r\n";
        }
        return text;
    }

private:
    std::mt19937 engine_;
};

} // namespace

TEST(FastMatching, EntryMatcherAgreesWithListMatches)
{
    Random random(1);
    for (int round = 0; round < 400; ++round) {
        const std::string list = random.entryList(12);
        const EntryMatcher matcher = EntryMatcher::FromEntryList(list);
        for (int t = 0; t < 30; ++t) {
            const std::string text = random.words(10);
            ASSERT_EQ(matcher.Matches(text), base::ListMatches(text, list)) << "list: " << list << "\ntext: " << text;
        }
    }
}

// A list too large for the complete transition table walks the trie instead.
TEST(FastMatching, LargeListsTakeTheTrieWalkAndAgree)
{
    std::mt19937 engine(5);
    std::string list = "\r\n";
    std::vector<std::string> entries;
    for (int i = 0; i < 9999; ++i) {
        std::string entry;
        for (int n = 6 + engine() % 20; n > 0; --n)
            entry += static_cast<char>(' ' + engine() % 90);
        entries.push_back(entry);
        list += entry + "\r\n";
    }
    const EntryMatcher fromList = EntryMatcher::FromEntryList(list);
    const EntryMatcher fromEntries = EntryMatcher::FromEntries(entries);
    for (int t = 0; t < 3000; ++t) {
        std::string text;
        for (int n = engine() % 60; n > 0; --n)
            text += static_cast<char>(' ' + engine() % 90);
        if (t % 3 == 0) // plant a piece of an entry, sometimes a whole one
            text += entries[engine() % entries.size()].substr(engine() % 3);
        const bool expected = base::ListMatches(text, list);
        ASSERT_EQ(fromList.Matches(text), expected) << text;
        ASSERT_EQ(fromEntries.Matches(text), expected) << text;
    }
}

TEST(FastMatching, DomainIndexAgreesWithTheListTextSearch)
{
    Random random(2);
    for (int round = 0; round < 400; ++round) {
        const std::string list = random.entryList(10);
        const DomainListIndex index(list);
        for (int t = 0; t < 30; ++t) {
            std::string d = base::LowerCase(random.words(3));
            if (random.chance(30)) { // a prefix of the list itself, so that hits are frequent
                const std::size_t from = list.find("\r\n", random.below(static_cast<int>(list.size()) + 1));
                d = from == std::string::npos ? "" : list.substr(from + 2, random.below(12));
            }
            const bool expected = list.find("\r\n" + d + "\r") != std::string::npos ||
                                  list.find("\r\n" + d + ".") != std::string::npos;
            ASSERT_EQ(index.Contains(d), expected) << "list: " << list << "\ndomain: " << d;
        }
    }
}

TEST(FastMatching, ClassifierAgreesWithThePlainReadingOfTheRules)
{
    testsupport::ProgramDirScope dir;
    Random random(3);
    const std::string rejectPath = dir.file(base::kAlwaysRejectFileName);
    const std::string acceptPath = dir.file(base::kAlwaysAcceptFileName);
    int spam = 0, total = 0;
    for (int round = 0; round < 300; ++round) {
        SpamDatabaseLists db;
        for (int n = random.below(6); n > 0; --n) {
            std::string entry = base::LowerCase(random.words(2));
            if (!entry.empty())
                db.senders.push_back(entry);
        }
        db.domains = random.entryList(6);
        db.mailers = random.entryList(4);
        db.headerPhrases = random.entryList(4);
        db.relays = random.entryList(4);
        db.subjects = random.entryList(4);
        InstallDatabaseLists(db);

        reference::Lists lists;
        lists.database = &DatabaseLists();
        std::filesystem::remove(rejectPath);
        std::filesystem::remove(acceptPath);
        if (random.chance(70)) {
            const std::string content = random.entryList(3);
            testsupport::Spit(rejectPath, content);
            lists.alwaysReject = "\r\n" + content;
        }
        if (random.chance(50)) {
            const std::string content = random.entryList(2);
            testsupport::Spit(acceptPath, content);
            lists.alwaysAccept = "\r\n" + content;
        }
        DropAddressLists();

        for (int t = 0; t < 40; ++t) {
            const std::string h = random.headerText();
            const int expected = reference::IsSpam(h, lists);
            ASSERT_EQ(IsSpam(h), expected) << "header: " << h;
            spam += expected != 0;
            ++total;
        }
    }
    // The vocabulary must make rules fire often, or the comparison proves little.
    EXPECT_GT(spam, total / 4);
    InstallDatabaseLists({});
    DropAddressLists();
}
