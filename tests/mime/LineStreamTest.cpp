#include "mime/TLineStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mime::TLineStream;

namespace {

// Every line handed out up to and including the end marker (at most `limit` reads).
std::vector<std::string> AllLines(const std::string& data, std::size_t limit = 100000)
{
    TLineStream stream(data);
    stream.Reset();
    std::vector<std::string> lines;
    while (lines.size() < limit) {
        const std::string_view line = stream.ReadLine();
        if (stream.AtEnd()) {
            EXPECT_EQ(line, TLineStream::kEndMarker);
            lines.emplace_back("<END>");
            break;
        }
        lines.emplace_back(line);
    }
    return lines;
}

} // namespace

TEST(TLineStream, Cases)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string data;
        V lines;
    };
    const Case cases[] = {
        {"CR LF lines", "a\r\nb\r\n", V{"a", "b", "<END>"}},
        {"a last line without line end is not handed out", "a\r\nb", V{"a", "<END>"}},
        {"CR, LF and CR LF all end lines", "a\rb\nc\r\n\r\nd\n", V{"a", "b", "c", "", "d", "<END>"}},
        {"empty data", "", V{"<END>"}},
        {"one empty line", "\r\n", V{"", "<END>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllLines(c.data), c.lines);
    }
}

TEST(TLineStream, BlockBoundaries)
{
    // Exactly one block that ends with a line end: all lines, then the end marker.
    std::string block;
    std::vector<std::string> expected;
    while (block.size() < TLineStream::kBlockSize - 200) {
        expected.push_back(std::string(98, 'x'));
        block += expected.back() + "\r\n";
    }
    expected.push_back(std::string(TLineStream::kBlockSize - block.size() - 2, 'y'));
    block += expected.back() + "\r\n";
    expected.push_back("<END>");
    ASSERT_EQ(block.size(), TLineStream::kBlockSize);
    EXPECT_EQ(AllLines(block), expected);

    // A line end split across two blocks (CR at the end of one, LF at the start of the next).
    const std::string split = std::string(TLineStream::kBlockSize - 1, 'a') + "\r\nb\r\n";
    EXPECT_EQ(AllLines(split), (std::vector<std::string>{std::string(TLineStream::kBlockSize - 1, 'a'), "b", "<END>"}));
}

TEST(TLineStream, LinesLongerThanABlockAreHandedOutWhole)
{
    const std::string longLine(3 * TLineStream::kBlockSize + 7, 'L');
    EXPECT_EQ(AllLines("a\r\n" + longLine + "\r\nb\r\n"), (std::vector<std::string>{"a", longLine, "b", "<END>"}));
    // Without any line feed there is no line to hand out, and no endless reading either.
    EXPECT_EQ(AllLines(longLine), (std::vector<std::string>{"<END>"}));
    EXPECT_EQ(AllLines(std::string(TLineStream::kBlockSize * 2, '\r')), (std::vector<std::string>{"<END>"}));
}

TEST(TLineStream, ResetStartsAgain)
{
    TLineStream stream("one\r\ntwo\r\n");
    stream.Reset();
    EXPECT_EQ(stream.ReadLine(), "one");
    stream.Reset();
    EXPECT_EQ(stream.ReadLine(), "one");
    EXPECT_EQ(stream.ReadLine(), "two");
    stream.ReadLine();
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(stream.ReadLine(), TLineStream::kEndMarker);
}
