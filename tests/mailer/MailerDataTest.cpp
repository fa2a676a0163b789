#include "mailer/selmailr.h"

#include "base/FileNames.h"

#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace mailer;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

TEST(MailerData, ImportWritesEntriesIntoTheirSectionsOnce)
{
    ProgramDirScope dir;
    Spit(dir.file(base::kMailerDatabaseName), "[Mail Program]\r\nEXEName=old.exe\r\nDelay=5\r\n");
    const std::string data = dir.file("new.mld");
    Spit(data,
         "EXEName=before any section\r\n"
         "[Mail Program]\r\n"
         "EXEName=mailprog\r\n"
         "a line without equals sign\r\n"
         "CollectMenu1=&File\n"              // LF alone ends a line too
         "[Not a section] \r\n"              // the "]" is not the last character: an entry only when it has "="
         "[Reader]\r\n"
         "class.exact=ReaderMain\r\n"
         "text.contains=a=b\r\n");           // the value keeps later "="

    std::vector<std::string> names = ImportMailerData(data);
    names = ImportMailerData(data);
    EXPECT_EQ(names, (std::vector<std::string>{"Mail Program", "Reader"}));
    EXPECT_EQ(Slurp(dir.file(base::kMailerDatabaseName)),
              "[Mail Program]\r\nEXEName=mailprog\r\nDelay=5\r\nCollectMenu1=&File\r\n"
              "[Reader]\r\nclass.exact=ReaderMain\r\ntext.contains=a=b\r\n");
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[1].text, data + " was successfully used to make the following e-mail programs "
                                            "available to Sorrelnd::\r\n\nMail Program\r\nReader\r\n");
    EXPECT_EQ(Boxes().shown[1].kind, platform::BoxKind::Information);
}

TEST(MailerData, InstallerFlagSilencesTheImportAndEmptyFilesAddNothing)
{
    ProgramDirScope dir;
    Spit(dir.file(base::kInstallerMailerFlagName), "");
    Spit(dir.file("a.mai"), "[Quiet]\r\nk=v\r\n");
    ImportMailerData(dir.file("a.mai"));
    EXPECT_TRUE(Boxes().shown.empty());
    std::filesystem::remove(dir.file(base::kInstallerMailerFlagName));

    Spit(dir.file("none.mai"), "k=v\r\nno sections here\r\n");
    EXPECT_TRUE(ImportMailerData(dir.file("none.mai")).empty());
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_TRUE(Boxes().shown[0].text.ends_with("Sorrelnd::\r\n\n"));
    EXPECT_EQ(Slurp(dir.file(base::kMailerDatabaseName)), "[Quiet]\r\nk=v\r\n");
}
