#include "mime/msmsg.h"
#include "mime/msuucode.h"

#include "MimeTestSupport.h"

#include <gtest/gtest.h>

using namespace mime;
using mimetest::Crlf;

namespace {

class Decoder : public ::testing::Test {
protected:
    TmsMessage Decoded(const std::string& data)
    {
        TmsMessage message;
        message.Clear();
        TmsMessageDecoder().Decode(message, data);
        return message;
    }

    // The error text of the fallback, or "" when the message decoded without it.
    static std::string FallbackError(const TmsMessage& m, const std::string& data)
    {
        if (m.Attachments.Count() == 0)
            return "";
        const TmsAttItem& last = m.Attachments.Items(m.Attachments.Count() - 1);
        if (last.FileName() != "original.eml")
            return "";
        EXPECT_EQ(last.ContentType(), "message/rfc822");
        EXPECT_EQ(last.Kind, TmsAttKind::None);
        EXPECT_EQ(last.Data, data);
        EXPECT_GE(m.Body.size(), 3u);
        if (m.Body.size() < 3)
            return "?";
        EXPECT_EQ(m.Body[m.Body.size() - 3], "The following error has been occured while processing the message:");
        EXPECT_EQ(m.Body.back(), "The original message will be stored as an attachment");
        return m.Body[m.Body.size() - 2];
    }

    mimetest::FixtureMimeTypes types_;
};

const std::string kMime = "MIME-Version: 1.0";

std::string Multipart(const std::string& type, std::initializer_list<std::string> body)
{
    std::string text = Crlf({"From: Ann <ann@example.com>", "To: bob@example.com", "Subject: test", kMime,
                             "Content-Type: " + type + "; boundary=\"b1\"", ""});
    return text + Crlf(body);
}

} // namespace

TEST_F(Decoder, PlainMessageWithUuencodedAttachments)
{
    const std::string data = Crlf({"From: a@example.com", "Subject: files", "", "Here they are:", "",
                                   "begin 644 first.txt", UUEncodeLine("hello "), UUEncodeLine("world"), "`",
                                   "end", "text between is dropped", "begin 600 ", UUEncodeLine("second"), "END",
                                   "trailing"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(m.Body, (std::vector<std::string>{"Here they are:", ""}));
    EXPECT_EQ(m.Encoding, TmsEncoding::meUU);
    ASSERT_EQ(m.Attachments.Count(), 2);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "first.txt");
    EXPECT_EQ(m.Attachments.Items(0).Data, "hello world");
    EXPECT_EQ(m.Attachments.Items(0).Kind, TmsAttKind::QuotedPrintable); // from its name's type
    EXPECT_EQ(m.Attachments.Items(1).FileName(), "att.1");
    EXPECT_EQ(m.Attachments.Items(1).Data, "second");
    EXPECT_EQ(m.GetContentType(), "");
    EXPECT_EQ(m.Subject(), "files");
    EXPECT_EQ(m.Sender.Address(), "a@example.com");
}

TEST_F(Decoder, MimeVersionOtherThanOneZeroMeansPlain)
{
    const TmsMessage m = Decoded(Crlf({"MIME-Version: 1.0 (generated)", "Content-Type: text/plain",
                                       "Content-Transfer-Encoding: base64", "", "QUJD", "begin 644 x.bin",
                                       UUEncodeLine("xyz"), "end"}));
    EXPECT_EQ(m.Body, (std::vector<std::string>{"QUJD"}));
    ASSERT_EQ(m.Attachments.Count(), 1);
    EXPECT_EQ(m.Attachments.Items(0).Data, "xyz");
}

TEST_F(Decoder, MultipartWithBodyAndAttachments)
{
    const std::string data = Multipart(
        "multipart/mixed",
        {"preamble", "--b1", "Content-Type: text/plain; charset=iso-8859-1",
         "Content-Transfer-Encoding: quoted-printable", "", "Caf=E9 au =", "lait", "", "--b1",
         "Content-Type: application/octet-stream; name=\"update.zip\"", "Content-Transfer-Encoding: base64", "",
         Base64EncodeLine("PK\x03\x04 zip"), Base64EncodeLine(std::string("\xFF\x00tail", 6)), "", "--b1",
         "Content-Type: text/x-notes", "", "note 1", "note 2", "--b1",
         "Content-Disposition: attachment; filename=\"readme.TXT\"", "Content-Transfer-Encoding: x-uuencode", "",
         "begin 644 readme.txt", UUEncodeLine("uu data"), "`", "end", "--b1--", "epilogue"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(FallbackError(m, data), "");
    EXPECT_EQ(m.Body, (std::vector<std::string>{"Caf\xE9 au lait", ""}));
    EXPECT_EQ(m.CharSet, TCharSet::csISO8859);
    ASSERT_EQ(m.Attachments.Count(), 3);

    const TmsAttItem& zip = m.Attachments.Items(0);
    EXPECT_EQ(zip.FileName(), "update.zip");
    EXPECT_EQ(zip.ContentType(), "application/zip"); // from the name's extension
    EXPECT_EQ(zip.Kind, TmsAttKind::Base64);
    EXPECT_EQ(zip.Data, std::string("PK\x03\x04 zip\xFF\x00tail", 14));

    const TmsAttItem& notes = m.Attachments.Items(1);
    EXPECT_EQ(notes.FileName(), "att.1");
    EXPECT_EQ(notes.ContentType(), "text/x-notes"); // a generated name keeps the part's type
    EXPECT_EQ(notes.Kind, TmsAttKind::None);
    EXPECT_EQ(notes.Data, "note 1\r\nnote 2\r\n");

    const TmsAttItem& readme = m.Attachments.Items(2);
    EXPECT_EQ(readme.FileName(), "readme.TXT");
    EXPECT_EQ(readme.ContentType(), "text/plain");
    EXPECT_EQ(readme.Kind, TmsAttKind::Base64); // uuencoded parts are sent as base64
    EXPECT_EQ(readme.Data, "uu data");
    EXPECT_EQ(m.GetContentType(), "multipart/mixed");
}

TEST_F(Decoder, Base64BodyPartBecomesTheFirstAttachment)
{
    const std::string data =
        Multipart("multipart/mixed", {"--b1", "Content-Type: text/plain", "Content-Transfer-Encoding: base64", "",
                                      Base64EncodeLine("body text"), "--b1", "Content-Type: text/plain", "",
                                      "second", "--b1--"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(FallbackError(m, data), "");
    EXPECT_TRUE(m.Body.empty());
    ASSERT_EQ(m.Attachments.Count(), 2);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "att.0");
    EXPECT_EQ(m.Attachments.Items(0).Data, "body text");
    EXPECT_EQ(m.Attachments.Items(1).FileName(), "att.1");
}

TEST_F(Decoder, AlternativePartsAreNamedAlt)
{
    const std::string data = Multipart("multipart/alternative",
                                       {"--b1", "Content-Type: text/plain", "", "plain", "--b1",
                                        "Content-Type: text/html", "", "<p>html</p>", "--b1",
                                        "Content-Type: text/enriched", "", "rich", "--b1--"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(m.Body, (std::vector<std::string>{"plain"}));
    ASSERT_EQ(m.Attachments.Count(), 2);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "_alt.0");
    EXPECT_EQ(m.Attachments.Items(0).ContentType(), "text/html");
    EXPECT_EQ(m.Attachments.Items(1).FileName(), "_alt.1");
    EXPECT_EQ(m.GetContentType(), "multipart/alternative");
}

TEST_F(Decoder, NestedAlternativeInsideMixed)
{
    const std::string data = Multipart(
        "multipart/mixed",
        {"--b1", "Content-Type: multipart/alternative; boundary=b2", "", "--b2", "Content-Type: text/plain", "",
         "plain body", "--b2", "Content-Type: text/html", "", "<b>html</b>", "--b2--", "", "--b1",
         "Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64", "",
         Base64EncodeLine("data"), "--b1--"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(FallbackError(m, data), "");
    EXPECT_EQ(m.Body, (std::vector<std::string>{"plain body"}));
    ASSERT_EQ(m.Attachments.Count(), 2);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "_alt.0");
    EXPECT_EQ(m.Attachments.Items(0).Data, "<b>html</b>\r\n");
    EXPECT_EQ(m.Attachments.Items(1).FileName(), "att.1");
    EXPECT_EQ(m.Attachments.Items(1).Data, "data");
}

TEST_F(Decoder, NestedAlternativeAsTheLastPartEndsAtTheOuterClosingBoundary)
{
    // No spurious empty attachment from the text after the outer closing boundary.
    const std::string data =
        Multipart("multipart/mixed", {"--b1", "Content-Type: multipart/alternative; boundary=b2", "", "--b2",
                                      "Content-Type: text/plain", "", "plain", "--b2", "Content-Type: text/html", "",
                                      "html", "--b2--", "--b1--", "", "epilogue"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(FallbackError(m, data), "");
    EXPECT_EQ(m.Body, (std::vector<std::string>{"plain"}));
    ASSERT_EQ(m.Attachments.Count(), 1);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "_alt.0");
}

TEST_F(Decoder, MultipartWhoseOnlyPartIsTheBody)
{
    const std::string data = Multipart("multipart/mixed", {"--b1", "Content-Type: text/plain", "", "only", "--b1--"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(FallbackError(m, data), "");
    EXPECT_EQ(m.Body, (std::vector<std::string>{"only"}));
    EXPECT_EQ(m.Attachments.Count(), 0);
    EXPECT_EQ(m.GetContentType(), "text/plain");
}

TEST_F(Decoder, MissingClosingBoundaryKeepsTheAttachments)
{
    const std::string data =
        Multipart("multipart/mixed", {"--b1", "", "body", "--b1", "Content-Type: text/plain; name=a.txt", "",
                                      "first", "--b1", "Content-Type: text/plain; name=b.txt", "", "second"});
    const TmsMessage m = Decoded(data);
    EXPECT_EQ(FallbackError(m, data), "");
    ASSERT_EQ(m.Attachments.Count(), 2);
    EXPECT_EQ(m.Attachments.Items(0).Data, "first\r\n");
    EXPECT_EQ(m.Attachments.Items(1).FileName(), "b.txt");
    EXPECT_EQ(m.Attachments.Items(1).Data, "second\r\n");
}

TEST_F(Decoder, ParserErrorsEndInTheFallback)
{
    struct Case {
        const char* name;
        std::string data;
        const char* error;
        int keptAttachments;
    };
    const Case cases[] = {
        {"no boundary line at all", Multipart("multipart/mixed", {"text", "--other"}), "Cannot find boundary", 0},
        {"body part without a following boundary", Multipart("multipart/mixed", {"--b1", "", "body"}),
         "Cannot find boundary", 0},
        {"base64 line with a blank",
         Multipart("multipart/mixed", {"--b1", "", "body", "--b1", "Content-Type: text/plain; name=ok.txt", "",
                                       "kept", "--b1", "Content-Transfer-Encoding: base64", "", "QUJD QUJD",
                                       "--b1--"}),
         "Error decoding the attachment", 1},
        {"nested alternative without its boundary",
         Multipart("multipart/mixed", {"--b1", "Content-Type: multipart/alternative; boundary=b2", "", "x"}),
         "Cannot find boundary", 0},
        {"nested alternative without the outer boundary after it",
         Multipart("multipart/mixed", {"--b1", "Content-Type: multipart/alternative; boundary=b2", "", "--b2", "",
                                       "plain", "--b2", "", "html", "--b2--", "no outer boundary"}),
         "Cannot find closing boundary", 1},
        {"bad uuencoded line", Crlf({"Subject: x", "", "begin 644 a.bin", "#04)a", "end"}),
         "Error decoding the attachment", 0},
        {"unparsable sender", Crlf({"From: Joe >joe@example.com<", "", "text"}), "Unable to parse email address", 0},
        {"base64 body with a text footer", Crlf({kMime, "Content-Type: text/plain", "Content-Transfer-Encoding: base64",
                                                 "", "QUJD", "-- footer --"}),
         "Invalid Character", 0},
        {"quoted-printable paragraph too large",
         Crlf({kMime, "Content-Type: text/plain", "Content-Transfer-Encoding: quoted-printable", "",
               std::string(30000, 'a')}),
         "Paragraph is too large", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TmsMessage m = Decoded(c.data);
        EXPECT_EQ(FallbackError(m, c.data), c.error);
        EXPECT_EQ(m.Attachments.Count(), c.keptAttachments + 1);
    }
}

TEST_F(Decoder, SinglePartAttachment)
{
    const std::string data = Crlf({kMime, "Content-Type: application/x-update",
                                   "Content-Disposition: attachment; filename=\"spam.upd\"",
                                   "Content-Transfer-Encoding: base64", "", Base64EncodeLine("database"), ".",
                                   "ignored after the dot"});
    const TmsMessage m = Decoded(data);
    EXPECT_TRUE(m.Body.empty());
    ASSERT_EQ(m.Attachments.Count(), 1);
    const TmsAttItem& item = m.Attachments.Items(0);
    EXPECT_EQ(item.FileName(), "spam.upd");
    EXPECT_EQ(item.ContentType(), "application/x-update");
    EXPECT_EQ(item.Data, "database");
    EXPECT_EQ(m.GetContentType(), "application/x-update");

    const TmsMessage text = Decoded(Crlf({kMime, "Content-Type: text/plain; name=notes.txt", "", "a", ".", "b"}));
    ASSERT_EQ(text.Attachments.Count(), 1);
    EXPECT_EQ(text.Attachments.Items(0).Data, "a\r\n.\r\nb\r\n");
    EXPECT_EQ(Decoded(Crlf({kMime, "Content-Type: image/gif", "", "x"})).Attachments.Items(0).FileName(), "att.0");
}

TEST_F(Decoder, SinglePartText)
{
    const TmsMessage html = Decoded(Crlf({kMime, "Content-Type: TEXT/HTML; charset=x",
                                          "Content-Transfer-Encoding: quoted-printable", "", "<p>a=3Db</p>=",
                                          "<p>c</p>"}));
    EXPECT_EQ(html.Body, (std::vector<std::string>{"<p>a=b</p><p>c</p>"}));
    EXPECT_EQ(html.CharSet, TCharSet::csISO8859);
    EXPECT_EQ(html.GetContentType(), "text/html");

    const TmsMessage b64 = Decoded(Crlf({kMime, "Content-Transfer-Encoding: base64", "",
                                         Base64EncodeLine("line 1\r\nline 2\n"), "", Base64EncodeLine("line 3")}));
    EXPECT_EQ(b64.Body, (std::vector<std::string>{"line 1", "line 2", "line 3"}));
    EXPECT_EQ(b64.GetContentType(), "text/plain");

    // The last line keeps its text when the data do not end with a line end.
    EXPECT_EQ(Decoded(kMime + "\r\n\r\nlast").Body, (std::vector<std::string>{"last"}));
    EXPECT_EQ(Decoded(kMime + "\r\n\r\nlast\r").Body, (std::vector<std::string>{"last"}));
}

TEST_F(Decoder, UuencodedBlockInMimeTextIsDecodedAsPlain)
{
    const TmsMessage m = Decoded(Crlf({"Subject: s", kMime, "Content-Type: text/plain",
                                       "Content-Transfer-Encoding: 7bit", "X-Other: y", "", "intro",
                                       "begin 644 data.bin", UUEncodeLine("payload"), "end"}));
    EXPECT_EQ(m.Body, (std::vector<std::string>{"intro"}));
    EXPECT_EQ(m.Encoding, TmsEncoding::meUU);
    ASSERT_EQ(m.Attachments.Count(), 1);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "data.bin");
    EXPECT_EQ(m.Attachments.Items(0).Data, "payload");
    EXPECT_EQ(m.Headers, (TmsHeaders{"Subject: s", "X-Other: y"}));
}

TEST_F(Decoder, HeaderBlockOnlyAndEmptyInput)
{
    const TmsMessage headersOnly = Decoded("Subject: only\r\n");
    EXPECT_EQ(headersOnly.Subject(), "only");
    EXPECT_TRUE(headersOnly.Body.empty());
    const TmsMessage empty = Decoded("");
    EXPECT_TRUE(empty.Headers.empty());
    EXPECT_EQ(empty.Attachments.Count(), 0);
}
