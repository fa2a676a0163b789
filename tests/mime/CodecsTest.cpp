#include "mime/msmime.h"
#include "mime/msuucode.h"

#include <gtest/gtest.h>

using namespace mime;

TEST(Base64, DecodeLineCases)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"two pads give one byte", "QQ==", "A"},
        {"one pad gives two bytes", "QUI=", "AB"},
        {"no pad gives three bytes", "QUJD", "ABC"},
        {"short quantum keeps its partial byte", "QQ", std::string("A\0", 2)},
        {"a pad in the middle counts as zero bits", "QQ==QUJD", std::string("A\0\0ABC", 6)},
        {"empty line", "", ""},
        {"only pads", "====", ""},
        {"high bytes", "/+8=", "\xFF\xEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Base64DecodeLine(c.in), c.out);
    }
}

TEST(Base64, CharactersOutsideTheAlphabetAreInvalid)
{
    for (const char* bad : {"QUJD ", "QU-D", "QUJD\t", "QU\x80="}) {
        SCOPED_TRACE(bad);
        try {
            Base64DecodeLine(bad);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Invalid Character");
        }
    }
}

TEST(Base64, EncodeLineRoundTrips)
{
    EXPECT_EQ(Base64EncodeLine("A"), "QQ==");
    EXPECT_EQ(Base64EncodeLine("AB"), "QUI=");
    EXPECT_EQ(Base64EncodeLine("ABC"), "QUJD");
    EXPECT_EQ(Base64EncodeLine(""), "");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    for (std::size_t n = 0; n < 60; ++n) {
        const std::string bytes = all.substr(n * 4, n);
        EXPECT_EQ(Base64DecodeLine(Base64EncodeLine(bytes)), bytes) << n;
    }
}

namespace {

std::string QPDecode(std::vector<std::string> lines)
{
    std::string stream;
    TQuotedPrintable(stream, lines).Decode();
    return stream;
}

std::vector<std::string> QPEncode(std::string stream)
{
    std::vector<std::string> lines;
    TQuotedPrintable(stream, lines).Encode();
    return lines;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

} // namespace

TEST(QuotedPrintable, DecodeCases)
{
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::string out;
    };
    const Case cases[] = {
        {"escaped equals sign", {"a=3Db"}, "a=b\r\n"},
        {"either case of hex digits", {"=e9=E9"}, "\xE9\xE9\r\n"},
        {"non-hex escape stays", {"=GZ x=4"}, "=GZ x=4\r\n"},
        {"soft break joins lines", {"abc=", "def"}, "abcdef\r\n"},
        {"escaped equals at the end is text", {"x=3D", "y"}, "x=\r\ny\r\n"},
        {"empty line ends a paragraph", {"", "a"}, "\r\na\r\n"},
        {"end-of-file mark gets no line end", {"a=1A", "b\x1A"}, "a\x1A" "b\x1A"},
        {"soft break on the last line keeps its text", {"abc="}, "abc"},
        {"long lines are taken whole", {std::string(400, 'q')}, std::string(400, 'q') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QPDecode(c.in), c.out);
    }
    EXPECT_EQ(QPDecodeShort("caf=E9=0D=0Atail"), "caf\xE9");
    EXPECT_EQ(QPDecodeShort(std::string(300, 'a')).size(), 255u);
}

TEST(QuotedPrintable, EncodeCases)
{
    struct Case {
        const char* name;
        std::string in;
        std::vector<std::string> out;
    };
    const std::string letters100(100, 'x');
    const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn";
    const Case cases[] = {
        {"hard cut after 65 characters", letters100, {std::string(65, 'x') + "=", std::string(35, 'x')}},
        {"cut before a blank", words, {words.substr(0, 64) + "=", words.substr(64)}},
        {"escapes control, equals and high bytes", "a=b\t\xE9", {"a=3Db=09=E9"}},
        {"CR LF is one line end", "a\r\nb", {"a", "b"}},
        {"CR CR is one line end", "a\r\rb", {"a", "b"}},
        {"LF CR is one line end", "a\n\rb", {"a", "b"}},
        {"CR LF CR LF keeps the empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"empty stream", "", {}},
        {"escaping comes after cutting", std::string(70, '='), {Repeat("=3D", 65) + "=", Repeat("=3D", 5)}},
        {"a leading blank is no place to cut", " " + std::string(80, 'y'), {" " + std::string(64, 'y') + "=", std::string(16, 'y')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QPEncode(c.in), c.out);
    }
}

TEST(QuotedPrintable, RoundTripOfCrLfText)
{
    const std::string text = "Caf\xE9 = bar\r\n\r\n" + std::string(200, 'k') + " end\r\nlast\r\n";
    EXPECT_EQ(QPDecode(QPEncode(text)), text);
}

TEST(QuotedPrintable, ParagraphLimits)
{
    const std::size_t encodeMax = TQuotedPrintable::kParagraphBuffer - 1; // 24575
    EXPECT_NO_THROW(QPEncode(std::string(encodeMax, 'a')));
    EXPECT_THROW(QPEncode(std::string(encodeMax + 1, 'a')), EQuotedPrintableError);

    // Decoding: up to 24574 characters, line end included.
    EXPECT_NO_THROW(QPDecode({std::string(encodeMax - 3, 'a')}));
    try {
        QPDecode({std::string(20000, 'a') + "=", std::string(4573, 'a')});
        ADD_FAILURE() << "no error";
    } catch (const EQuotedPrintableError& e) {
        EXPECT_STREQ(e.what(), "Paragraph is too large");
    }
}

TEST(QuotedPrintable, StopEndsAfterTheCurrentParagraph)
{
    std::string stream;
    std::vector<std::string> lines = {"a=", "b", "c", "d"};
    TQuotedPrintable codec(stream, lines);
    codec.Stop();
    codec.Decode();
    EXPECT_EQ(stream, "ab\r\n");

    std::string text = "one\r\ntwo\r\n";
    std::vector<std::string> out;
    TQuotedPrintable encoder(text, out);
    encoder.Stop();
    encoder.Encode();
    EXPECT_EQ(out, (std::vector<std::string>{"one"}));
}

TEST(UUEncode, LineLengthsAndRoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 45; ++i)
        bytes.push_back(static_cast<char>(i * 37));
    const std::string full = UUEncodeLine(bytes);
    EXPECT_EQ(full.size(), 61u);
    EXPECT_EQ(full[0], 'M'); // 45
    EXPECT_EQ(UUEncodeLine("A").size(), 3u);
    EXPECT_EQ(UUEncodeLine("A"), "!00");
    EXPECT_EQ(UUEncodeLine("ABC"), "#04)#`"); // 3 * 4 / 3 + 1 = 5 characters
    EXPECT_EQ(UUEncodeLine(std::string(3, '\0')), "#`````");
    for (std::size_t n = 0; n <= 45; ++n)
        EXPECT_EQ(UUDecodeLine(UUEncodeLine(bytes.substr(0, n))), bytes.substr(0, n)) << n;
}

TEST(UUDecode, LengthCharacterAndBounds)
{
    EXPECT_EQ(UUDecodeLine("#04)#"), "ABC");
    EXPECT_EQ(UUDecodeLine("#04)#   "), "ABC"); // blanks count as zero bits
    EXPECT_EQ(UUDecodeLine(" "), "");
    EXPECT_EQ(UUDecodeLine("`"), "");
    // Missing characters count as zero bits; characters past a full line are not read.
    EXPECT_EQ(UUDecodeLine("#04"), std::string("A@\0", 3));
    EXPECT_EQ(UUDecodeLine("#04)#" + std::string(200, '!')), "ABC");
    // A count above 45 ("_" is 63) gives no more than a full line.
    EXPECT_EQ(UUDecodeLine("_" + std::string(60, '!')).size(), 45u);
    for (const char* bad : {"#04)a", "a04)#", "#04)\x80"}) {
        SCOPED_TRACE(bad);
        try {
            UUDecodeLine(bad);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Invalid Character");
        }
    }
}

TEST(UUBeginLine, RecognitionAndFileName)
{
    struct Case {
        const char* line;
        bool begin;
        const char* name;
    };
    const Case cases[] = {
        {"begin 644 update.dat", true, "update.dat"},
        {"BEGIN 600 a b", true, "a"},
        {"begin 644 \"My File.zip\" x", true, "My File.zip"},
        {"begin 644 \"unterminated", true, ""},
        {"begin  44 n", true, "n"},
        {"begin", false, ""},
        {"begin 64", false, ""},
        {"begin abc file", false, ""},
        {"beginning of the text", false, ""},
        {"xbegin 644 file", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsUUBeginLine(c.line), c.begin);
        if (c.begin) {
            EXPECT_EQ(UUFileName(c.line), c.name);
        }
    }
    EXPECT_EQ(UUFileName("begin 644"), "");
}
