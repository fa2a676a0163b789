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
#include <fstream>
#include <random>
#include <sstream>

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
            // Long texts too: they are searched many bytes at a time for the entries' first bytes.
            const std::string text = random.words(t % 3 == 0 ? 60 : 10);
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

// Real message headers (the test fixtures) against lists cut from those headers: every entry
// occurs in some header, or nearly (one byte changed), and begins with one of a few bytes or with
// any byte, so that hits, near misses and both ways of looking for where an entry begins occur.
TEST(FastMatching, RealHeadersGetThePlainReadingsVerdicts)
{
    testsupport::ProgramDirScope dir;
    const std::string fixtures = SORRELIND_FIXTURES;
    std::vector<std::string> headers;
    for (const char* name : {"run/ham-list-discussion.eml", "run/ham-rss-feed.eml", "run/spam-lenders-subject-tag.eml",
                             "run/spam-personals-webcam.eml", "mime/base64-body-with-list-footer.eml",
                             "mime/multipart-one-base64-attachment.eml"}) {
        std::ifstream in(fixtures + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string header;
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                break;
            header += line + "\r\n";
        }
        ASSERT_FALSE(header.empty()) << name;
        headers.push_back(header);
    }

    std::mt19937 engine(7);
    auto pieces = [&](int count, std::string_view firstBytes, bool lower) {
        std::string list = "\r\n";
        for (int n = 0; n < count; ++n) {
            const std::string source = lower ? base::LowerCase(headers[engine() % headers.size()])
                                             : headers[engine() % headers.size()];
            std::size_t at = engine() % source.size();
            if (!firstBytes.empty()) {
                at = source.find_first_of(firstBytes, at);
                if (at == std::string::npos)
                    continue;
            }
            std::string entry = source.substr(at, 2 + engine() % 14);
            if (engine() % 3 == 0)
                entry.back() = static_cast<char>(entry.back() ^ 1); // a near miss
            if (entry.find('\r') == std::string::npos && entry.find('\n') == std::string::npos)
                list += entry + "\r\n";
        }
        return list;
    };
    int spam = 0;
    for (int round = 0; round < 60; ++round) {
        const bool few = round % 2 == 0;
        SpamDatabaseLists db;
        db.mailers = pieces(20, few ? "ou" : "", true);
        db.headerPhrases = pieces(40, few ? "XR[" : "", false);
        db.relays = pieces(40, few ? "f[(" : "", true);
        db.subjects = pieces(20, few ? " " : "", true);
        InstallDatabaseLists(db);
        DropAddressLists();
        reference::Lists lists;
        lists.database = &DatabaseLists();
        for (const std::string& h : headers) {
            const int expected = reference::IsSpam(h, lists);
            ASSERT_EQ(IsSpam(h), expected) << "round " << round << ", header:\n" << h;
            spam += expected != 0;
        }
    }
    EXPECT_GT(spam, 60) << "the lists must make rules fire often, or the comparison proves little";
    InstallDatabaseLists({});
}
