#include "base/FileNames.h"
#include "base/readastr.h"
#include "detect/AddressLists.h"
#include "detect/IsSpam.h"
#include "settings/AddressBox.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace detect;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

TEST(AddressLists, BareDomainRejectsEveryAddressAtItUnlessAcceptedFirst)
{
    ProgramDirScope dir;
    Spit(dir.file(base::kAlwaysRejectFileName), "pushy.example\r\n");
    Spit(dir.file(base::kAlwaysAcceptFileName), "boss@pushy.example\r\n");
    DropAddressLists();
    EXPECT_EQ(IsSpam("From: anyone@pushy.example\r\n"), 555);
    EXPECT_EQ(IsSpam("From: sales@mail.pushy.example\r\n"), 555);
    EXPECT_EQ(IsSpam("From: Boss@Pushy.example\r\n"), 0); // values are lower-cased before matching
    DropAddressLists();
}

TEST(AddressLists, EmptyAndMissingRejectFilesBehaveAlike)
{
    ProgramDirScope dir;
    const std::string h = "From: a@b.org\r\nTo: c@d.org\r\n";
    DropAddressLists();
    const int missing = IsSpam(h);
    Spit(dir.file(base::kAlwaysRejectFileName), "");
    DropAddressLists();
    EXPECT_EQ(IsSpam(h), missing);
    EXPECT_EQ(missing, 0);
    DropAddressLists();
}

TEST(AddressLists, UnreadableListFileFailsTheCall)
{
    ProgramDirScope dir;
    std::filesystem::create_directory(dir.file(base::kAlwaysAcceptFileName));
    DropAddressLists();
    EXPECT_THROW(IsSpam("From: a@b.org\r\n"), base::FileError);
    DropAddressLists();
}

TEST(AddressLists, TwoAddressLineFromTheTrashReviewMatchesOnlyThatText)
{
    ProgramDirScope dir;
    Spit(dir.file(base::kAlwaysRejectFileName), "example.org\r\n");
    DropAddressLists();
    IsSpam("From: x@y.z\r\n"); // holds the accept list (missing: empty)
    AddAlwaysAccept("a@example.org b@example.org");
    EXPECT_EQ(Slurp(dir.file(base::kAlwaysAcceptFileName)), "a@example.org b@example.org\r\n");
    // The held accept list was dropped, so the appended line counts at once.
    EXPECT_EQ(IsSpam("To: a@example.org b@example.org\r\n"), 0);
    EXPECT_EQ(IsSpam("To: a@example.org\r\n"), 555);
    DropAddressLists();
}

TEST(AddressLists, AddAlwaysAcceptReportsAWriteFailureAndStillDrops)
{
    ProgramDirScope dir;
    const std::string wanted = dir.file(base::kAlwaysAcceptFileName);
    const std::string h = "From: keep@x.org\r\nMessage-ID: bad\r\n";
    Spit(wanted, "keep@x.org\r\n");
    DropAddressLists();
    EXPECT_EQ(IsSpam(h), 0);
    std::filesystem::remove(wanted);
    std::filesystem::create_directory(wanted); // cannot be appended to
    AddAlwaysAccept("new@x.org");
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_NE(Boxes().shown[0].text.find("AddToFile"), std::string::npos);
    std::filesystem::remove(wanted);
    EXPECT_EQ(IsSpam(h), 52); // the held list was dropped: the (now missing) file decides
    DropAddressLists();
}

TEST(AddressLists, OwnAddressesAreReadOnceForTheWholeRun)
{
    ProgramDirScope dir;
    DropOwnAddresses();
    LoadOwnAddresses();
    EXPECT_FALSE(IsOwnAddress("me@home.org"));
    Spit(dir.file(base::kOwnAddressesFileName), "me@home.org\r\nMe@Work.org\r\n");
    LoadOwnAddresses();
    EXPECT_TRUE(IsOwnAddress("me@home.org"));
    EXPECT_TRUE(IsOwnAddress("home.org"));     // a substring of the held text
    EXPECT_FALSE(IsOwnAddress("me@work.org")); // case is compared
    // Edited later (by the wizard): counts only from the next program start.
    Spit(dir.file(base::kOwnAddressesFileName), "other@new.org\r\n");
    LoadOwnAddresses();
    EXPECT_FALSE(IsOwnAddress("other@new.org"));
    DropOwnAddresses();
}

TEST(AddressLists, ListFilesBeyondTheLimitsAreRefusedByEveryReader)
{
    // A 20 MB line would build an automaton of hundreds of MB: it is refused before that, by
    // the classifier, the own address list and the wizard's boxes alike.
    ProgramDirScope dir;
    const std::string oversized[] = {
        std::string(20u << 20, 'a'),                                           // one 20 MB line
        "ok@example.org\r\n" + std::string(base::kAddressListLimits.lineBytes + 1, 'b') + "\r\n",
    };
    for (const std::string& content : oversized) {
        SCOPED_TRACE(content.size());
        for (const char* name : {base::kAlwaysAcceptFileName, base::kAlwaysRejectFileName})
            Spit(dir.file(name), content);
        Spit(dir.file(base::kOwnAddressesFileName), content);
        DropAddressLists();
        EXPECT_THROW(IsSpam("From: a@b.org\r\n"), base::FileTooLargeError);
        DropOwnAddresses();
        EXPECT_THROW(LoadOwnAddresses(), base::FileTooLargeError);
        settings::AddressBox box{{"kept@example.org"}, -1, false};
        EXPECT_THROW(settings::LoadAddressBox(box, dir.file(base::kAlwaysAcceptFileName)), base::FileTooLargeError);
        EXPECT_EQ(box.items, std::vector<std::string>{"kept@example.org"});
    }
    // A line at the limit is still an entry; a longer one is never appended by the review.
    const std::string longest(base::kAddressListLimits.lineBytes, 'c');
    Spit(dir.file(base::kAlwaysAcceptFileName), longest + "\r\n");
    Spit(dir.file(base::kAlwaysRejectFileName), "");
    DropAddressLists();
    EXPECT_EQ(IsSpam("From: x@y.org\r\n"), 0);
    AddAlwaysAccept(longest + "c");
    EXPECT_EQ(Slurp(dir.file(base::kAlwaysAcceptFileName)), longest + "\r\n");
    DropAddressLists();
    DropOwnAddresses();
}
