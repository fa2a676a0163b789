#include "base/crypt.h"

#include "base/hexstuf.h"
#include "base/Md5unit.h"

#include <gtest/gtest.h>

using namespace base;

TEST(Crypt, ScrambledTextHasTheDescribedShapeAndRoundTrips)
{
    struct Case {
        const char* name;
        std::string text;
        int position;
        std::size_t scrambledSize;
    } cases[] = {
        {"empty password", "", 5, 18},
        {"15 characters fill one block", std::string(15, 'p'), 5, 18},
        {"16 characters need two blocks", std::string(16, 'p'), 5, 34},
        {"binary bytes except the end mark", std::string("\0\xff\x7f pass", 9), 5, 18},
        {"salt at the front", "secret", 1, 18},
        {"salt beyond the end", "secret", 100, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scrambled = ScrambleText(c.text, c.position);
        EXPECT_EQ(scrambled.size(), c.scrambledSize);
        EXPECT_EQ(UnscrambleText(scrambled, c.position), c.text);
        EXPECT_EQ(base::HexEncode(scrambled).size(), 2 * c.scrambledSize);
    }
}

TEST(Crypt, EveryScrambleDiffers)
{
    EXPECT_NE(ScrambleText("same", 5), ScrambleText("same", 5));
}

// A scrambled text built by hand from the description: it pins the key stream and the salt
// position, which a round trip alone would not.
TEST(Crypt, UnscramblesAHandBuiltText)
{
    const std::string salt = "\x21\x42";
    std::string padded = "abc\x01";
    padded += std::string(12, '\x07');
    const std::string d1 = base::Md5Digest(salt);
    for (std::size_t i = 0; i < padded.size(); ++i)
        padded[i] = static_cast<char>(padded[i] ^ d1[i]);
    const std::string stored = padded.substr(0, 4) + salt + padded.substr(4);
    EXPECT_EQ(UnscrambleText(stored, 5), "abc");

    // The key stream continues with MD5 of the previous digest.
    std::string two = std::string(20, 'x') + "\x01" + std::string(11, '\x09');
    const std::string key = d1 + base::Md5Digest(d1);
    for (std::size_t i = 0; i < two.size(); ++i)
        two[i] = static_cast<char>(two[i] ^ key[i]);
    EXPECT_EQ(UnscrambleText(two.substr(0, 4) + salt + two.substr(4), 5), std::string(20, 'x'));
}

TEST(Crypt, TextWithoutEndMarkOrSaltGivesAnEmptyText)
{
    const std::string salt = "\x10\x20";
    std::string padded(16, 'z'); // no 0x01 anywhere
    const std::string key = base::Md5Digest(salt);
    for (std::size_t i = 0; i < padded.size(); ++i)
        padded[i] = static_cast<char>(padded[i] ^ key[i]);
    EXPECT_EQ(UnscrambleText(padded.substr(0, 4) + salt + padded.substr(4), 5), "");
    EXPECT_EQ(UnscrambleText("", 5), "");
    EXPECT_EQ(UnscrambleText("x", 5), "");
}
