// The mailer database reads, the drives of this platform, the search for the e-mail program's
// file, and the e-mail program page's logic: location methods, their follow-on questions, and
// what Next stores.

#include "mailer/MailerChoice.h"
#include "mailer/filefind.h"
#include "mailer/selmailr.h"

#include "TestSupport.h"
#include "base/FileNames.h"
#include "base/readastr.h"
#include "platform/Services.h"
#include "platform/Shell.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace mailer;
using platform::Button;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Spit;

namespace {

const char* const kDatabase =
    "[Zeta Mail]\r\nEXEName=zetamail\r\nTriggering=no\r\n"
    "[Alpha Reader] \r\n"                    // a trailing blank: no section for the list
    "[Alpha Mail]\r\nEXEName=alpha\r\nHelpFile=https://alpha.example/help\r\nHContextNumber=77\r\n"
    "[Web Mail]\r\nEXEName=none\r\n";

void makeProgram(const std::string& path, mode_t mode = 0755)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Spit(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), mode);
}

Drive localDrive(const std::string& dir, DriveKind kind = DriveKind::Local)
{
    Drive d;
    d.mountPoint = dir;
    d.kind = kind;
    return d;
}

} // namespace

TEST(MailerDatabase, ListsSectionsInFileOrderAndReadsTheirKeys)
{
    ProgramDirScope dir;
    EXPECT_THROW(ListMailers(), base::FileError);
    Spit(dir.file(base::kMailerDatabaseName), kDatabase);
    EXPECT_EQ(ListMailers(), (std::vector<std::string>{"Zeta Mail", "Alpha Mail", "Web Mail"}));
    EXPECT_EQ(MailerValue("Alpha Mail", "EXEName", "x"), "alpha");
    EXPECT_EQ(MailerValue("Alpha Mail", "Delay", "5"), "5");
    EXPECT_FALSE(CanTrigger("Zeta Mail"));
    EXPECT_TRUE(CanTrigger("Alpha Mail")) << "a missing Triggering key means yes";
    EXPECT_FALSE(CanLocate("Web Mail"));
    EXPECT_TRUE(CanLocate("Alpha Mail"));

    // Detail: the program's own help file through the desktop, or the program's help topic.
    platform::ClearShellRequests();
    ShowMailerDetail("Alpha Mail");
    ASSERT_EQ(platform::RecordedShellRequests().size(), 1u);
    EXPECT_EQ(platform::RecordedShellRequests()[0].file, "https://alpha.example/help");
    EXPECT_EQ(platform::RecordedShellRequests()[0].parameters, "77");
    ShowMailerDetail("Zeta Mail");
    EXPECT_EQ(platform::LastHelpContext(), kDefaultMailerHelpContext);
}

TEST(Drives, MountInfoGivesTheDisksToSearchAndAsksForNetworkOnes)
{
    const std::string mountinfo =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "29 28 254:1 / /home/my\\040files rw - xfs /dev/vdb rw\n"
        "30 28 254:0 /srv/data /data rw - ext4 /dev/vda rw\n"          // a bind mount of part of /
        "31 28 0:40 / /mnt/nas rw - nfs4 nas:/export rw\n"
        "32 28 0:41 / /mnt/ssh rw - fuse.sshfs me@host: rw\n"
        "33 28 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
        "34 28 0:26 / /tmp rw - tmpfs tmpfs rw\n"
        "35 28 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
        "36 28 0:42 / /run/user/0/doc rw - fuse.portal portal rw\n"
        "37 28 254:1 / /again rw - xfs /dev/vdb rw\n";             // the same disk a second time
    const auto drives = ParseMountInfo(mountinfo, [](unsigned major, unsigned) { return major == 8; });
    ASSERT_EQ(drives.size(), 11u);
    struct Case {
        std::size_t index;
        const char* mountPoint;
        DriveKind kind;
    };
    const Case cases[] = {
        {0, "/proc/", DriveKind::Skipped},       {1, "/", DriveKind::Local},
        {2, "/home/my files/", DriveKind::Local}, {3, "/data/", DriveKind::Skipped},
        {4, "/mnt/nas/", DriveKind::Network},    {5, "/mnt/ssh/", DriveKind::Network},
        {6, "/snap/core/1/", DriveKind::Skipped}, {7, "/tmp/", DriveKind::Skipped},
        {8, "/media/stick/", DriveKind::Skipped}, {9, "/run/user/0/doc/", DriveKind::Skipped},
        {10, "/again/", DriveKind::Skipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountPoint);
        EXPECT_EQ(drives[c.index].mountPoint, c.mountPoint);
        EXPECT_EQ(drives[c.index].kind, c.kind);
    }
    EXPECT_FALSE(MountedDrives().empty()) << "this machine has a root file system";
}

TEST(Drives, PatternsOfTheSimpleAndExtendedSearch)
{
    const std::pair<const char*, const char*> extended[] = {
        {"MAIL.EXE", "MAIL*.EXE"}, {"mail", "mail*"}, {"mail.sh", "mail.sh*"}, {"a.b.cde", "a.b*.cde"}};
    for (auto [name, pattern] : extended)
        EXPECT_EQ(ExtendedSearchPattern(name), pattern) << name;
    EXPECT_TRUE(MatchesPattern("PROG*.EXE", "prog32.exe"));
    EXPECT_TRUE(MatchesPattern("prog*", "prog"));
    EXPECT_FALSE(MatchesPattern("prog", "prog32"));
    EXPECT_TRUE(MatchesPattern("a*b*c", "axxbyyc"));
    EXPECT_FALSE(MatchesPattern("a*b*c", "axxbyy"));
}

TEST(Drives, SearchFindsExecutableFilesOnlyAndSkipsHiddenAndLinkedFolders)
{
    testsupport::TempDir tree;
    makeProgram(tree.file("usr/bin/prog"));
    makeProgram(tree.file("opt/prog32"));
    makeProgram(tree.file("opt/prog"), 0644);         // not executable
    makeProgram(tree.file(".cache/prog"));            // hidden folder
    std::filesystem::create_directories(tree.file("usr/lib/prog"));   // a folder of that name
    std::filesystem::create_directory_symlink(tree.file("usr"), tree.file("loop"));
    std::filesystem::create_symlink(tree.file("usr/bin/prog"), tree.file("opt/prog-link"));

    SearchResult simple = SearchDrives("prog", {localDrive(tree.path())}, {});
    EXPECT_EQ(simple.paths, (std::vector<std::string>{tree.file("usr/bin/prog")}));
    SearchResult extended = SearchDrives(ExtendedSearchPattern("prog"), {localDrive(tree.path())}, {});
    std::sort(extended.paths.begin(), extended.paths.end());
    EXPECT_EQ(extended.paths, (std::vector<std::string>{tree.file("opt/prog-link"), tree.file("opt/prog32"),
                                                        tree.file("usr/bin/prog")}));
}

TEST(Drives, NetworkQuestionSkipsOnlyThatDriveAndCancelAndCapEndTheSearch)
{
    testsupport::TempDir a, b, c;
    for (auto* t : {&a, &b, &c})
        makeProgram(t->file("prog"));
    int asked = 0;
    SearchHooks hooks;
    hooks.searchNetworkDrive = [&](const Drive& d) {
        ++asked;
        EXPECT_NE(NetworkDriveQuestion(d, "prog").find("NO relevant copies of prog are on drive "), std::string::npos);
        return d.mountPoint == c.path();
    };
    const SearchResult r = SearchDrives("prog", {localDrive(a.path()), localDrive(b.path(), DriveKind::Network),
                                                 localDrive(c.path(), DriveKind::Network)}, hooks);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(r.paths, (std::vector<std::string>{a.file("prog"), c.file("prog")}));

    // Many files: the cap ends the search with the box; a "stop" from the window ends it quietly.
    testsupport::TempDir many;
    for (std::size_t i = 0; i <= kMaxFoundFiles; ++i)
        makeProgram(many.file("prog" + std::to_string(i)));
    const SearchResult capped = SearchDrives("prog*", {localDrive(many.path())}, {});
    EXPECT_TRUE(capped.capped);
    EXPECT_EQ(capped.paths.size(), kMaxFoundFiles);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].text, "Number of files exceeds list box capacity.");
    SearchHooks stop;
    stop.keepGoing = [] { return false; };
    const SearchResult cancelled = SearchDrives("prog*", {localDrive(many.path())}, stop);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(cancelled.paths.size(), kMaxFoundFiles);
}

class MailerPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Spit(dir_.file(base::kMailerDatabaseName), kDatabase);
        settings::Settings() = {};
        choice_.search = [this](const std::string& pattern) {
            patterns_.push_back(pattern);
            SearchResult r;
            r.paths = found_;
            return r;
        };
        choice_.browse = [this](const std::string& folder) -> std::optional<std::string> {
            browsed_.push_back(folder);
            return browseAnswer_;
        };
    }
    ProgramDirScope dir_;
    TMailerChoice choice_;
    std::vector<std::string> patterns_, browsed_, found_;
    std::optional<std::string> browseAnswer_;
};

TEST_F(MailerPage, ShowSelectsTheStoredChoiceWithItsStoredPath)
{
    settings::SaveMailerPath("Zeta Mail", "/usr/bin/zetamail");
    settings::Settings().mailerChoice = "Zeta Mail";
    choice_.Show();
    EXPECT_EQ(choice_.Names(), (std::vector<std::string>{"Alpha Mail", "Web Mail", "Zeta Mail"}));
    EXPECT_EQ(choice_.Name(), "Zeta Mail");
    EXPECT_EQ(choice_.Paths(), (std::vector<std::string>{"/usr/bin/zetamail"}));
    // A choice that is not listed selects the first name; its path list holds one empty entry.
    settings::Settings().mailerChoice = "Gone Mail";
    choice_.Show();
    EXPECT_EQ(choice_.Name(), "Alpha Mail");
    EXPECT_EQ(choice_.Paths(), (std::vector<std::string>{""}));
    EXPECT_FALSE(choice_.PathValid());
}

TEST_F(MailerPage, NothingFoundOffersTheNextMethodUpToTheManualBrowse)
{
    choice_.Show();
    Boxes().answers = {Button::Yes, Button::Yes};
    browseAnswer_ = dir_.file("alpha.desktop");
    choice_.Locate();
    EXPECT_EQ(patterns_, (std::vector<std::string>{"alpha", "alpha*"}));
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].text, "Nothing found. Try the Extended Search?");
    EXPECT_EQ(Boxes().shown[1].text, "Nothing found. Try the Manaul Search?");
    EXPECT_EQ(choice_.Method(), LocationMethod::ManualBrowse);
    EXPECT_EQ(browsed_, (std::vector<std::string>{settings::ShortcutFolder(settings::kStartMenuGroup)}));
    EXPECT_EQ(choice_.Path(), dir_.file("alpha.desktop"));

    // A refusal leaves the list empty.
    choice_.SelectMethod(LocationMethod::Simple);
    Boxes().answers = {Button::No};
    choice_.Locate();
    EXPECT_TRUE(choice_.Paths().empty());
    EXPECT_EQ(choice_.Method(), LocationMethod::Simple);
}

TEST_F(MailerPage, NextWarnsWithoutAValidPathAndStoresThePath)
{
    settings::Settings().mailerChoice = "Web Mail";
    settings::Settings().collectAfterwards = true;
    choice_.Show();
    EXPECT_FALSE(choice_.LocateEnabled()) << "EXEName none cannot be located";
    EXPECT_FALSE(settings::Settings().collectAfterwards) << "so the collect option goes off";

    settings::Settings().mailerChoice = "Alpha Mail";
    settings::Settings().collectAfterwards = true;
    choice_.Show();
    Boxes().answers = {Button::Retry};
    EXPECT_FALSE(choice_.Next()) << "Retry stays on the page";
    EXPECT_EQ(Boxes().shown[0].helpContext, kMailerPathWarningHelpContext);
    EXPECT_TRUE(Boxes().shown[0].buttons.has(Button::Ignore));
    Boxes().answers = {Button::Ignore};
    EXPECT_TRUE(choice_.Next());
    EXPECT_FALSE(settings::Settings().collectAfterwards);

    makeProgram(dir_.file("bin/alpha"));
    found_ = {dir_.file("bin/alpha")};
    choice_.Locate();
    EXPECT_TRUE(choice_.Next());
    EXPECT_EQ(settings::MailerPath("Alpha Mail"), dir_.file("bin/alpha"));
}
