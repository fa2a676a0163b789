#include "mime/msmsg.h"

#include "MimeTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace mime;
using mimetest::Crlf;
using testsupport::Slurp;

TEST(ParseAddress, Forms)
{
    struct Case {
        const char* text;
        const char* address;
        const char* name;
    };
    const Case cases[] = {
        {"Joe Bloggs <joe@example.com>", "joe@example.com", "Joe Bloggs"},
        {"joe@example.com (Joe Bloggs)", "joe@example.com", "Joe Bloggs"},
        {"\"Joe Bloggs\" <joe@example.com>", "joe@example.com", "Joe Bloggs"},
        {"<joe@example.com>", "joe@example.com", ""},
        {"joe@example.com", "joe@example.com", ""},
        {"  spaced@example.com ", "  spaced@example.com ", ""}, // a bare address stays as it is
        {"a@b (", "a@b", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TmsMailAddress a("old", "old");
        ParseAddress(c.text, a);
        EXPECT_EQ(a.Address(), c.address);
        EXPECT_EQ(a.Name(), c.name);
    }
    TmsMailAddress a;
    ParseAddress(std::string(300, 'n') + " <" + std::string(300, 'a') + ">", a);
    EXPECT_EQ(a.Name().size(), 255u);
    EXPECT_EQ(a.Address().size(), 255u);
    for (const char* bad : {"Joe <joe@example.com", "Joe >x< y"}) {
        SCOPED_TRACE(bad);
        try {
            ParseAddress(bad, a);
            ADD_FAILURE() << "no error";
        } catch (const EMessageParserError& e) {
            EXPECT_STREQ(e.what(), "Unable to parse email address");
        }
    }
}

TEST(AddressList, OwnsCopiesAndStoresItsEntries)
{
    TmsAddressList list;
    EXPECT_EQ(list.AddAddress("a@x", "Ann"), 0);
    EXPECT_EQ(list.Add(std::make_unique<TmsMailAddress>("b@x", "")), 1);
    TmsAddressList copy;
    copy.Assign(list);
    list.Items(0).SetName("changed");
    EXPECT_EQ(copy.Items(0).Name(), "Ann");
    EXPECT_EQ(copy.WriteItems(), (std::vector<std::string>{"Ann", "a@x", "", "b@x"}));
    TmsAddressList read;
    read.ReadItems(copy.WriteItems());
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Items(1).Address(), "b@x");
    EXPECT_THROW(read.Items(2), std::out_of_range);
    read.Clear();
    EXPECT_EQ(read.Count(), 0);
}

TEST(Attachments, FileNameDecidesTypeAndKind)
{
    mimetest::FixtureMimeTypes types;
    struct Case {
        const char* name;
        const char* type;
        TmsAttKind kind;
    };
    const Case cases[] = {
        {"notes.TXT", "text/plain", TmsAttKind::QuotedPrintable},
        {"page.htm", "text/html", TmsAttKind::QuotedPrintable},
        {"doc.rtf", "text/rtf", TmsAttKind::QuotedPrintable},
        {"mail.eml", "message/rfc822", TmsAttKind::None},
        {"photo.jpg", "image/jpeg", TmsAttKind::Base64},
        {"spambase.xyz", "application/octet-stream", TmsAttKind::Base64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmsAttItem item;
        item.SetFileName(c.name);
        EXPECT_EQ(item.ContentType(), c.type);
        EXPECT_EQ(item.Kind, c.kind);
    }

    TmsAttList list;
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName("a.txt");
    item->Data = "data";
    list.Add(std::move(item));
    const TmsAttList copy(list);
    EXPECT_EQ(copy.Items(0).Data, "data");
    EXPECT_EQ(copy.WriteItems(), (std::vector<std::string>{"a.txt", "text/plain", "2"}));
    TmsAttList read;
    read.ReadItems({"b.jpg", "image/x-stored", "0", "incomplete"});
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Items(0).ContentType(), "image/x-stored");
    EXPECT_EQ(read.Items(0).Kind, TmsAttKind::None);
    EXPECT_TRUE(read.Items(0).Data.empty());
}

TEST(Message, ContentTypeAsAWhole)
{
    auto attachment = [](const char* name, const char* type) {
        auto item = std::make_unique<TmsAttItem>();
        item->SetFileName(name);
        item->SetContentType(type);
        return item;
    };
    TmsMessage m;
    EXPECT_EQ(m.GetContentType(), "text/plain"); // as created
    m.Clear();
    EXPECT_EQ(m.GetContentType(), "text/plain");
    m.Body = {"text"};
    m.SetContentType("TEXT/HTML");
    EXPECT_EQ(m.GetContentType(), "text/html");
    m.Attachments.Add(attachment("a.zip", "application/zip"));
    EXPECT_EQ(m.GetContentType(), "multipart/mixed");
    m.Body.clear();
    EXPECT_EQ(m.GetContentType(), "application/zip");
    m.Attachments.Add(attachment("b.zip", "application/zip"));
    EXPECT_EQ(m.GetContentType(), "multipart/mixed");

    m.Attachments.Clear();
    m.Attachments.Add(attachment("_htmbody.htm", "text/html"));
    EXPECT_EQ(m.GetContentType(), "text/html");
    m.Attachments.Items(0).SetFileName("dir/_RTFBODY.RTF");
    EXPECT_EQ(m.GetContentType(), "text/rtf");
    m.Attachments.Items(0).SetFileName("_alt.0");
    m.Attachments.Add(attachment("_ALT.1", "text/html"));
    m.Body = {"text"};
    EXPECT_EQ(m.GetContentType(), "multipart/alternative");
    m.Encoding = TmsEncoding::meUU;
    EXPECT_EQ(m.GetContentType(), "");
}

TEST(Message, TakesFieldsFromTheHeaders)
{
    TmsMessage m;
    m.TakeHeaderFields({"From: \"Ann\" <ann@example.com>", "To: bob@example.com, Carl <carl@example.com>",
                        "Cc: dan@example.com (Dan)", "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=", "X-Priority: 1",
                        "Return-Receipt-To: ann@example.com"});
    EXPECT_EQ(m.Sender.Name(), "Ann");
    EXPECT_EQ(m.Sender.Address(), "ann@example.com");
    ASSERT_EQ(m.Recipients.Count(), 2);
    EXPECT_EQ(m.Recipients.Items(1).Name(), "Carl");
    ASSERT_EQ(m.CC.Count(), 1);
    EXPECT_EQ(m.CC.Items(0).Name(), "Dan");
    EXPECT_EQ(m.Subject(), "Gr\xFC\xDF" "e");
    EXPECT_EQ(m.Priority, TPriority::ptHigh);
    EXPECT_TRUE(m.ReturnReceipt);
    EXPECT_EQ(m.Headers.size(), 6u);

    m.TakeHeaderFields({"X-Priority: 5", "Subject:"});
    EXPECT_EQ(m.Priority, TPriority::ptLow);
    EXPECT_EQ(m.Subject(), "Gr\xFC\xDF" "e"); // an empty subject does not replace one
    EXPECT_EQ(m.Recipients.Count(), 0);
}

TEST(Message, Validate)
{
    TmsMessage m;
    auto error = [](const TmsCustomMessage& message) {
        try {
            message.Validate();
        } catch (const EMessageError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(error(m), "The address of sender is required");
    m.Sender.SetAddress("ann@example.com");
    EXPECT_EQ(error(m), "At least one Recipient, CC or BCC must be entered");
    m.Recipients.AddAddress("", "Nobody");
    EXPECT_EQ(error(m), "At least one Recipient, CC or BCC must be entered");
    m.BCC.AddAddress("hidden@example.com", "");
    EXPECT_EQ(error(m), "");

    TmsArticle a;
    a.Sender.SetAddress("ann@example.com");
    EXPECT_EQ(error(a), "Newsgroup header is required");
    a.NewsGroups = "comp.mail";
    EXPECT_EQ(error(a), "Subject header is required");
    a.SetSubject("s");
    EXPECT_EQ(error(a), "");
}

TEST(Message, ArticleTakesNewsFields)
{
    TmsArticle a;
    std::istringstream in(Crlf({"From: ann@example.com (Ann)", "Newsgroups: comp.mail.misc", "Path: a!b",
                                "Message-ID: <1@x>", "Subject: hello", "", "body"}));
    a.LoadFromStream(in);
    EXPECT_EQ(a.Sender.Name(), "Ann");
    EXPECT_EQ(a.NewsGroups, "comp.mail.misc");
    EXPECT_EQ(a.Path, "a!b");
    EXPECT_EQ(a.MessageId, "<1@x>");
    EXPECT_EQ(a.Body, (std::vector<std::string>{"body"}));
    a.Clear();
    EXPECT_TRUE(a.NewsGroups.empty() && a.MessageId.empty() && a.Body.empty());
}

TEST(Message, LoadsARealMultipartMessageAndSavesItsAttachmentByteForByte)
{
    mimetest::FixtureMimeTypes types;
    testsupport::TempDir dir;
    TmsMessage m;
    m.LoadFromFile(SORRELIND_FIXTURES "/mime/multipart-one-base64-attachment.eml");
    EXPECT_FALSE(m.Body.empty());
    EXPECT_EQ(m.Body[0], "<TABLE cellSpacing=0 cellPadding=0 width=725 border=0>");
    ASSERT_EQ(m.Attachments.Count(), 1);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "warezcds.html");
    EXPECT_EQ(m.GetContentType(), "multipart/mixed");

    // The folder given without its trailing separator.
    std::string folder = dir.path();
    folder.pop_back();
    m.SaveAttachment(0, folder);
    EXPECT_EQ(Slurp(dir.file("warezcds.html")), Slurp(SORRELIND_FIXTURES "/mime/multipart-one-base64-attachment.html"));
    // An existing file is replaced.
    testsupport::Spit(dir.file("warezcds.html"), std::string(5000, 'x'));
    m.SaveAttachment(0, dir.path());
    EXPECT_EQ(Slurp(dir.file("warezcds.html")).size(), 4089u);
    EXPECT_THROW(m.SaveAttachment(1, dir.path()), std::out_of_range);
    EXPECT_ANY_THROW(m.SaveAttachment(0, dir.file("missing-folder")));
}

TEST(Message, BodyThatItsEncodingRejectsIsKeptAsOriginal)
{
    TmsMessage m;
    m.LoadFromFile(SORRELIND_FIXTURES "/mime/base64-body-with-list-footer.eml");
    ASSERT_EQ(m.Attachments.Count(), 1);
    EXPECT_EQ(m.Attachments.Items(0).FileName(), "original.eml");
    EXPECT_EQ(m.Attachments.Items(0).Data, Slurp(SORRELIND_FIXTURES "/mime/base64-body-with-list-footer.eml"));
    ASSERT_EQ(m.Body.size(), 3u);
    EXPECT_EQ(m.Body[1], "Invalid Character");
}

TEST(Message, AttachmentNamesCannotLeaveTheFolder)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("inner"));
    TmsMessage m;
    for (const char* name : {"../escape.txt", "..\\win.txt", "/abs/path.txt", ".."}) {
        auto item = std::make_unique<TmsAttItem>();
        item->SetFileName(name);
        item->Data = name;
        m.Attachments.Add(std::move(item));
    }
    m.SaveAttachment(0, dir.file("inner"));
    m.SaveAttachment(1, dir.file("inner"));
    m.SaveAttachment(2, dir.file("inner"));
    EXPECT_EQ(Slurp(dir.file("inner/escape.txt")), "../escape.txt");
    EXPECT_EQ(Slurp(dir.file("inner/win.txt")), "..\\win.txt");
    EXPECT_EQ(Slurp(dir.file("inner/path.txt")), "/abs/path.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape.txt")));
    EXPECT_ANY_THROW(m.SaveAttachment(3, dir.file("inner")));
}

TEST(Message, LoadingASecondMessageClearsTheFirst)
{
    testsupport::TempDir dir;
    testsupport::Spit(dir.file("first.eml"),
                      Crlf({"From: a@x", "To: b@x", "Subject: first", "X-Priority: 1", "Return-Receipt-To: a@x",
                            "MIME-Version: 1.0", "Content-Type: text/html", "", "<p>first</p>"}));
    testsupport::Spit(dir.file("second.eml"), Crlf({"Subject: second", "", "second"}));
    TmsMessage m;
    m.LoadFromFile(dir.file("first.eml"));
    EXPECT_EQ(m.GetContentType(), "text/html");
    m.LoadFromFile(dir.file("second.eml"));
    EXPECT_EQ(m.Subject(), "second");
    EXPECT_EQ(m.Body, (std::vector<std::string>{"second"}));
    EXPECT_EQ(m.Recipients.Count(), 0);
    EXPECT_TRUE(m.Sender.Address().empty());
    EXPECT_EQ(m.Priority, TPriority::ptNormal);
    EXPECT_FALSE(m.ReturnReceipt);
    EXPECT_EQ(m.GetContentType(), "text/plain");
    EXPECT_EQ(m.Headers, (TmsHeaders{"Subject: second"}));
    EXPECT_ANY_THROW(m.LoadFromFile(dir.file("missing.eml")));
}

TEST(Message, TempFilesAreDeletedOnRequest)
{
    testsupport::TempDir dir;
    testsupport::Spit(dir.file("t1"), "x");
    TmsMessage m;
    m.AddTempFile(dir.file("t1"));
    m.AddTempFile(dir.file("never-created"));
    m.DeleteTempFiles();
    EXPECT_FALSE(std::filesystem::exists(dir.file("t1")));
}
