#include "mime/msmime.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace mime;

namespace {

const TmsHeaders kHeaders = {
    "Return-Path: <bounce@list.example>",
    "From: \"Joe Bloggs\" <joe@example.com>",
    "To: ann@example.com, \"Smith, Bob\" <bob@example.com>,",
    "  carol@example.com",
    "Subject: first line",
    "  second line",
    "Cc:dave@example.com",
    "Content-Type: multipart/mixed;",
    "\tboundary=\"----=_NextPart_000\"",
    "X-Note: a",
    "X-Note: b",
};

} // namespace

TEST(GetField, FindsFirstFieldWithoutRegardToCaseAndJoinsContinuations)
{
    EXPECT_EQ(GetField(kHeaders, "subject"), "first line second line");
    EXPECT_EQ(GetField(kHeaders, "SUBJECT:"), "first line second line");
    EXPECT_EQ(GetField(kHeaders, "X-Note"), "a");
    EXPECT_EQ(GetField(kHeaders, "Content-Type"), "multipart/mixed; boundary=\"----=_NextPart_000\"");
    EXPECT_EQ(GetField(kHeaders, "Missing"), "");
    EXPECT_EQ(GetField({}, "Subject"), "");
    // A value written directly after the colon keeps its first character.
    EXPECT_EQ(GetField(kHeaders, "Cc"), "dave@example.com");
    // A line without a colon continues the field even without a leading blank.
    EXPECT_EQ(GetField({"Subject: a", "b", "X: y"}, "Subject"), "a b");
}

TEST(GetField, DecodesWordsAndCutsAt255ExceptContentTypeAndUidl)
{
    EXPECT_EQ(GetField({"Subject: =?iso-8859-1?Q?=E9?="}, "Subject"), "\xE9");
    const std::string longValue(300, 'x');
    EXPECT_EQ(GetField({"Subject: " + longValue}, "Subject").size(), 255u);
    EXPECT_EQ(GetField({"Content-Type: " + longValue}, "content-type"), longValue);
    EXPECT_EQ(GetField({"X-UIDL: =?a?Q?b?="}, "X-UIDL"), "=?a?Q?b?=");
    EXPECT_THROW(GetField({"Subject: =?x?B?a b?="}, "Subject"), EInOutError);
}

TEST(GetFieldList, SplitsAtCommasOutsideQuotesAndFollowsLinesWithoutColon)
{
    EXPECT_EQ(GetFieldList(kHeaders, "To"),
              (std::vector<std::string>{"ann@example.com", "\"Smith, Bob\" <bob@example.com>",
                                        "carol@example.com"}));
    // Every line that begins with the name contributes; the name needs no colon.
    EXPECT_EQ(GetFieldList({"To: a", "Subject: s", "to: b, c"}, "To"),
              (std::vector<std::string>{"a", "b", "c"}));
    // Empty pieces between commas are items too; a matching line without a colon ends it all.
    EXPECT_EQ(GetFieldList({"To: a,,b", "Subject: s", "Tommy", "To: c"}, "To"),
              (std::vector<std::string>{"a", "", "b"}));
    // Quotes protect commas only on the first line; bytes 255 stay as they are.
    EXPECT_EQ(GetFieldList({"To: x", " \"p, q\" \xFF"}, "To"),
              (std::vector<std::string>{"x", "\"p", "q\" \xFF"}));
    EXPECT_EQ(GetFieldList({"To: =?a?Q?J=F6rg?= <j@x>"}, "To"), (std::vector<std::string>{"J\xF6rg <j@x>"}));
    EXPECT_TRUE(GetFieldList(kHeaders, "Bcc").empty());
}

TEST(DeleteField, RemovesFirstOccurrenceWithItsContinuationLines)
{
    TmsHeaders h = kHeaders;
    DeleteField(h, "content-type");
    EXPECT_EQ(h.size(), kHeaders.size() - 2);
    EXPECT_EQ(GetField(h, "Content-Type"), "");
    DeleteField(h, "X-Note:");
    EXPECT_EQ(GetField(h, "X-Note"), "b");
    DeleteField(h, "Nothing");
    EXPECT_EQ(h.size(), kHeaders.size() - 3);
}

TEST(CutAtBlankLine, DropsTheBlankLineAndEverythingAfterIt)
{
    TmsHeaders h = {"Subject: a", "X: b", "", "body", ""};
    CutAtBlankLine(h);
    EXPECT_EQ(h, (TmsHeaders{"Subject: a", "X: b"}));
    TmsHeaders untouched = {"A: 1", " ", "B: 2"};
    CutAtBlankLine(untouched);
    EXPECT_EQ(untouched.size(), 3u);
}

TEST(DecodeWords, Cases)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain text keeps underscores", "a_b c", "a_b c"},
        {"Q word with an escaped byte", "=?iso-8859-1?Q?=E9?=", "\xE9"},
        {"Q underscores are blanks", "=?iso-8859-1?q?a_b=5Fc?=", "a b_c"},
        {"B word", "=?utf-8?B?SGVsbG8=?=", "Hello"},
        {"blank between adjacent words is dropped", "=?x?Q?ab?= =?x?Q?cd?=", "abcd"},
        {"blank before plain text stays", "Re: =?x?Q?Caf=E9?= menu", "Re: Caf\xE9 menu"},
        {"underscores outside Q words stay", "my_file =?x?B?SGk=?=", "my_file Hi"},
        {"one-character encoded text is left alone", "=?iso-8859-1?Q?a?=", "=?iso-8859-1?Q?a?="},
        {"a word without end stops decoding", "=?x?Q?ab?= =?x?Q?cd", "ab=?x?Q?cd"},
        {"unknown encoding letter stays", "=?x?Z?abc?= =?x?Q?ok?=", "=?x?Z?abc?= ok"},
        {"malformed inner part stays", "=?abc?= x", "=?abc?= x"},
        {"decoded =? is not decoded again", "=?x?Q?=3D=3Fa=3FQ=3Fbc=3F=3D?=", "=?a?Q?bc?="},
        {"result cut to 255", std::string(300, 'z'), std::string(255, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeWords(c.in), c.out);
    }
}

TEST(HeaderValues, StripQuotesMimeTypeTokenAndGetParameter)
{
    EXPECT_EQ(StripQuotes("  \"\"Joe\"  "), "Joe");
    EXPECT_EQ(StripQuotes("\"a\" b"), "a\" b");
    EXPECT_EQ(MimeTypeToken("text/plain; charset=us-ascii"), "text/plain");
    EXPECT_EQ(MimeTypeToken("Application/Octet-Stream"), "Application/Octet-Stream");
    EXPECT_EQ(MimeTypeToken("text/html ;x"), "text/html");

    const std::string ct = "multipart/mixed; Boundary=\"----=_Next Part\"; charset=x";
    EXPECT_EQ(GetParameter("boundary", ct), "----=_Next Part");
    EXPECT_EQ(GetParameter("charset", "text/plain; charset=us-ascii; format=flowed"), "us-ascii");
    EXPECT_EQ(GetParameter("charset", "text/plain; charset=us-ascii"), "us-ascii");
    EXPECT_EQ(GetParameter("name", "attachment; filename=update.dat"), "update.dat");
    EXPECT_EQ(GetParameter("name", "text/plain"), "");
    EXPECT_EQ(GetParameter("name", "a; name=\"unterminated"), "unterminated");
    EXPECT_EQ(GetParameter("name", "a; name"), "");
}

TEST(ContentTypeOfFile, LooksUpTheExtensionWithoutRegardToCase)
{
    testsupport::TempDir dir;
    testsupport::Spit(dir.file("system.types"), "# comment\ntext/plain\ttxt asc\ntext/html html htm\n"
                                                "message/rfc822 eml\napplication/x-old dat\n");
    testsupport::Spit(dir.file("user.types"), "application/x-sorrelind-update dat # ours\n");
    SetContentTypeRegistry(std::make_shared<MimeTypesFileRegistry>(
        std::vector<std::string>{dir.file("system.types"), dir.file("user.types")}));
    EXPECT_EQ(ContentTypeOfFile("README.TXT"), "text/plain");
    EXPECT_EQ(ContentTypeOfFile("dir.x/page.Htm"), "text/html");
    EXPECT_EQ(ContentTypeOfFile("spam.dat"), "application/x-sorrelind-update");
    EXPECT_EQ(ContentTypeOfFile("archive.xyz"), "application/octet-stream");
    EXPECT_EQ(ContentTypeOfFile("noextension"), "application/octet-stream");
    EXPECT_EQ(ContentTypeOfFile("dir.txt/noextension"), "application/octet-stream");
    SetContentTypeRegistry(nullptr);
    EXPECT_EQ(ContentTypeOfFile("x.nosuchextension"), "application/octet-stream");
}

TEST(Paths, WithBackslashAndSaveLinesToFile)
{
    EXPECT_EQ(WithBackslash(""), "");
    EXPECT_EQ(WithBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(WithBackslash("/tmp/"), "/tmp/");

    testsupport::TempDir dir;
    SaveLinesToFile({"a", "", "b"}, dir.file("out.txt"));
    EXPECT_EQ(testsupport::Slurp(dir.file("out.txt")), "a\r\n\r\nb\r\n");
    SaveLinesToFile({}, dir.file("out.txt"));
    EXPECT_EQ(testsupport::Slurp(dir.file("out.txt")), "");
    EXPECT_ANY_THROW(SaveLinesToFile({"x"}, dir.file("missing/out.txt")));
}
