#include "PlainReplace.h"

#include "base/bogusip.h"
#include "base/hexstuf.h"
#include "base/Md5unit.h"
#include "base/ParseField.h"
#include "base/PathOfF.h"
#include "base/replace.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

using namespace base;

namespace {

std::string opensslMd5(const std::string& text)
{
    unsigned char out[16];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), out, &size, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

} // namespace

TEST(Md5Digest, PublishedTestSuite)
{
    const struct {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string digest = Md5Digest(c.text);
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_EQ(HexEncode(digest), c.hex);
    }
}

TEST(Md5Digest, AgreesWithOpenSslAcrossPaddingBoundaries)
{
    std::mt19937 random(7);
    std::string text;
    for (int length = 0; length <= 300; ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Md5Digest(text), opensslMd5(text));
        text += static_cast<char>(random()); // every byte value, NULs included
    }
}

TEST(Hex, EncodesUpperCaseAndDecodesEitherCase)
{
    EXPECT_EQ(HexEncode(std::string("\x0a\xff", 2)), "0AFF");
    EXPECT_EQ(HexDecode("0aff"), std::string("\x0a\xff", 2));
    EXPECT_EQ(HexDecode("0AFF"), std::string("\x0a\xff", 2));
    EXPECT_EQ(HexDecode("zz1"), std::string(1, '\0')); // other characters count 0; odd one ignored
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(HexDecode(HexEncode(all)), all);
}

TEST(HeaderField, FirstLineOfTheNameAnyCaseCutAndNotTrimmed)
{
    const std::string h = "Subject: First\r\nFROM:  Ann <a@x.org>\r\nsubject: Second\r\nTo:b@y\r\n";
    EXPECT_EQ(GetHeaderField("Subject: ", h), "First");
    EXPECT_EQ(HeaderFieldPos("Subject: ", h), 1u);
    EXPECT_EQ(GetHeaderField("From: ", h), " Ann <a@x.org>");
    EXPECT_EQ(GetHeaderFieldLower("From: ", h), " ann <a@x.org>");
    EXPECT_EQ(GetHeaderField("To: ", h), ""); // no space after the colon: not this field
    EXPECT_EQ(HeaderFieldPos("To: ", h), 0u);
    EXPECT_EQ(HeaderFieldPos("From: ", h), 17u);
    EXPECT_EQ(LastHeaderFieldPos("Subject: ", h), 39u);
    EXPECT_EQ(LastHeaderFieldPos("Date: ", h), 0u);
    EXPECT_EQ(GetHeaderField("Subject: ", "X: a Subject: no\r\n"), ""); // only at a line start
    EXPECT_EQ(GetHeaderField("Subject: ", "Subject: last line without CR LF"), "last line without CR LF");
    EXPECT_EQ(GetHeaderField("Subject: ", ""), "");

    const std::string longValue(1500, 'v');
    EXPECT_EQ(GetHeaderField("Subject: ", "Subject: " + longValue + "\r\n"), std::string(1024, 'v'));
}

TEST(HeaderField, CollectKeepsFirstLineCaseAndLowersTheRest)
{
    const std::string h = "Received: from A\r\nX: 1\r\nRECEIVED: from B\r\nReceived: by C";
    EXPECT_EQ(CollectHeaderLines("Received: ", h), "Received: from A\r\nreceived: from b\r\nreceived: by c");
    EXPECT_EQ(CollectHeaderLines("Received: ", h + "\r\n"),
              "Received: from A\r\nreceived: from b\r\nreceived: by c\r\n");
    EXPECT_EQ(CollectHeaderLines("Date: ", h), "");
}

TEST(HeaderField, UnfoldJoinsContinuationsRepeatedly)
{
    EXPECT_EQ(UnfoldHeader("To: a@x,\r\n b@y,\r\n\tc@z\r\nX: 1\r\n"), "To: a@x, b@y, c@z\r\nX: 1\r\n");
    // An empty line directly before a continuation line vanishes with the breaks.
    EXPECT_EQ(UnfoldHeader("a\r\n\r\n b"), "a b");
    EXPECT_EQ(UnfoldHeader("a\r\n\r\n\r\n b"), "a b");
    // The TAB pass comes second: a SPACE it produces does not join with an earlier CR LF.
    EXPECT_EQ(UnfoldHeader("a\r\n\r\n\tb"), "a\r\n b");
}

TEST(HeaderField, LowerCaseChangesOnlyAToZWhereverTheyStand)
{
    std::string every;
    for (int b = 0; b < 256; ++b)
        every += static_cast<char>(b);
    for (std::size_t shift = 0; shift < 9; ++shift) { // letters at every place of a word of eight
        const std::string text = std::string(shift, 'Q') + every + every;
        std::string expected = text;
        for (char& c : expected)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        ASSERT_EQ(LowerCase(text), expected) << shift;
    }
}

// Unfolding and the line index against the definitions they shortcut: UnfoldHeader is the two
// ReplaceAll passes, and every HeaderLines member answers as the function of its name.
TEST(HeaderField, UnfoldAndLineIndexAgreeWithTheirDefinitionsOnRandomTexts)
{
    std::mt19937 random(12);
    const std::string pieces[] = {"\r", "\n", "\r\n", " ", "\t", "a", "To: ", "to: x", "Received: ", "RECEIVED: y",
                                  "Subject: ", "\r\n ", "\r\n\t", "Date:", "Comments: authenticated"};
    const std::string names[] = {"To: ", "Received: ", "Subject: ", "Date: ", "Comments: authenticated"};
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int n = random() % 16; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(text);
        ASSERT_EQ(UnfoldHeader(text),
                  reference::ReplaceAll(reference::ReplaceAll(text, "\r\n ", " "), "\r\n\t", " "));
        const HeaderLines lines(text);
        for (const std::string& name : names) {
            ASSERT_EQ(lines.GetHeaderFieldLower(name), GetHeaderFieldLower(name, text)) << name;
            ASSERT_EQ(lines.HeaderFieldPos(name), HeaderFieldPos(name, text)) << name;
            ASSERT_EQ(lines.LastHeaderFieldPos(name), LastHeaderFieldPos(name, text)) << name;
            ASSERT_EQ(lines.CollectHeaderLines(name), CollectHeaderLines(name, text)) << name;
        }
    }
}

TEST(Replace, PositionsAndRepeatedRescans)
{
    EXPECT_EQ(ReplaceAt("XY", "abcdef", 2, 3), "aXYef");
    EXPECT_EQ(ReplaceAt("X", "abc", 3, 10), "abX");
    EXPECT_EQ(ReplaceFirst("b", "abcb", "-"), "a-cb");
    EXPECT_EQ(ReplaceFirst("q", "abc", "-"), "abc");
    EXPECT_EQ(ReplaceAll("b", "abcb", "-"), "a-c-");
    EXPECT_EQ(ReplaceAll("\r\n ", "a\r\n\r\n b", " "), "a b");
    EXPECT_EQ(ReplaceAll("ab", "aabb", ""), "");  // each removal forms a new occurrence
    EXPECT_EQ(ReplaceAll("ab", "aab", "ba"), "baa");
    // A replacement containing the searched text: each original occurrence once.
    EXPECT_EQ(ReplaceAll("a", "aXa", "aa"), "aaXaa");
    EXPECT_EQ(ReplaceAll("", "abc", "x"), "abc");
}

// ReplaceAll against its definition: replace the leftmost occurrence, rescan from the start.
TEST(Replace, AllMatchesTheLiteralDefinitionOnRandomTexts)
{
    std::mt19937 random(11);
    const std::string searchedCases[] = {"ab", "aa", "aba", "\r\n ", "b"};
    const std::string replacements[] = {"", "b", "ba", "c", " ", "bb"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = random() % 14;
        for (int i = 0; i < length; ++i)
            text += "ab\r\n c"[random() % 6];
        const std::string& searched = searchedCases[random() % 5];
        const std::string& replacement = replacements[random() % 6];
        if (replacement.find(searched) != std::string::npos)
            continue;
        const std::string expected = reference::ReplaceAll(text, searched, replacement);
        SCOPED_TRACE(text + " / " + searched + " / " + replacement);
        ASSERT_EQ(base::ReplaceAll(searched, text, replacement), expected);
    }
}

TEST(Addresses, ExtractKeepsTokensWithAtAndItsSeparatorQuirks)
{
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"\"Ann Smith\" <Ann@X.org>", "Ann@X.org"},
        {"no address here", ""},
        {"a@x.org, b@y.org", "a@x.org b@y.org"},
        {"a@x.org,b@y.org", "a@x.org ,b@y.org"},      // the comma stays in front
        {"<a@x.org>,<b@y.org>", "a@x.org ,<b@y.org"}, // and so does the second "<"
        {"group: a@x.org;", "a@x.org"},
        {"\ta@x|y.org\t", "a@x y.org"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ExtractAddresses(c.value), c.expected);
    }
}

TEST(Addresses, DomainStemLocalPartAndNumericTests)
{
    EXPECT_EQ(AddressDomain("a@b@Mail.Example.COM"), "mail.example.com");
    EXPECT_EQ(AddressDomain("No-At.Org"), "no-at.org");
    EXPECT_EQ(AddressDomain(std::string(1200, 'x')), std::string(999, 'x'));
    EXPECT_EQ(DomainStem("x@mail.example.com"), "mail.example");
    EXPECT_EQ(DomainStem("x@localhost"), "localhost");
    EXPECT_EQ(AddressLocalPart("Ann@x"), "ann");
    EXPECT_EQ(AddressLocalPart("ann"), "");

    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits("12a"));

    EXPECT_TRUE(IsNumericAddress("12345@example.com"));
    EXPECT_TRUE(IsNumericAddress("ann@4711.com"));
    EXPECT_FALSE(IsNumericAddress("ann@4711a.com"));
    EXPECT_FALSE(IsNumericAddress("ann <12345@example.com>")); // local part begins with the name
    EXPECT_FALSE(IsNumericAddress(""));

    EXPECT_TRUE(IsPlausibleAddress("a@b.c"));
    EXPECT_TRUE(IsPlausibleAddress(".@"));
    EXPECT_FALSE(IsPlausibleAddress("a@bc"));
    EXPECT_FALSE(IsPlausibleAddress("a.b"));
}

TEST(BadDottedNumber, BracketGroups)
{
    const struct {
        const char* text;
        bool bad;
    } cases[] = {
        {"from x [300.1.2.3]", true},
        {"from x [1.300.2.3]", true},
        {"from x [10.1.2.255]", false},
        {"from x [1.2.3.999", false},   // the last number is never converted
        {"[1.2.3.4] [5.6.7.256]", true},
        {"[1x]300. ", false},           // outside brackets nothing counts
        {"[30x][0.", false},            // gathered characters carry over: "30x0" does not convert
        {"[ [300.", true},              // a blank carries over and is trimmed away
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HasBadDottedNumber(c.text), c.bad);
    }
}

TEST(EntryList, EntriesLieBetweenCrLfPairs)
{
    EXPECT_TRUE(ListMatches("spam@bad.com", "\r\nbad.com\r\n"));
    EXPECT_FALSE(ListMatches("spam@BAD.com", "\r\nbad.com\r\n"));
    EXPECT_FALSE(ListMatches("spam@bad.com", "\r\nbad.com"));     // no final CR LF: no entry
    EXPECT_FALSE(ListMatches("spam@bad.com", "bad.com\r\n"));     // before the first CR LF: none
    EXPECT_FALSE(ListMatches("anything", "\r\n\r\n\r\n"));       // empty entries never match
    EXPECT_TRUE(ListMatches("b", "\r\na\r\n\r\nb\r\n"));
    EXPECT_FALSE(ListMatches("", "\r\na\r\n"));
}

TEST(FileNames, ExtensionAndDirectory)
{
    EXPECT_EQ(FileExtension("trash.dat"), "dat");
    EXPECT_EQ(FileExtension("a.b.txt"), "txt");
    EXPECT_EQ(FileExtension("README"), "");
    EXPECT_EQ(FileDirectory("/home/u/trash.dat"), "/home/u/");
    EXPECT_EQ(FileDirectory("C:\\Mail\\x.dat"), "C:\\Mail\\");
    EXPECT_EQ(FileDirectory("plain"), "plain");
}

TEST(StrToIntSafe, ConvertsOrGivesZero)
{
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"42", 42}, {"  -17\r\n", -17}, {"+8", 8}, {"007", 7}, {"2147483647", 2147483647},
        {"2147483648", 0}, {"12a", 0}, {"", 0}, {"-", 0}, {"+-3", 0}, {"1 2", 0}, {"0x10", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToIntSafe(c.text), c.value);
    }
}
