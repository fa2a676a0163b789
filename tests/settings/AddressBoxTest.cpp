#include "settings/AddressBox.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace settings;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

TEST(WizardLists, AddButtonNeedsAtAndDot)
{
    EXPECT_TRUE(CanAddEntry("a@b.c"));
    EXPECT_FALSE(CanAddEntry("a@bc"));
    EXPECT_FALSE(CanAddEntry(""));
    EXPECT_FALSE(CanAddEntry("a.b"));
}

TEST(WizardLists, RejectBoxSortsIgnoringCaseOthersKeepOrderDuplicatesStay)
{
    AddressBox reject;
    reject.sorted = true;
    for (const char* e : {"b@x.org", "A@x.org", "c@x.org", "a@x.org", "b@x.org"})
        AddEntry(reject, e);
    EXPECT_EQ(reject.items, (std::vector<std::string>{"A@x.org", "a@x.org", "b@x.org", "b@x.org", "c@x.org"}));

    AddressBox accept;
    for (const char* e : {"z@x.org", "a@x.org", "z@x.org"})
        AddEntry(accept, e);
    EXPECT_EQ(accept.items, (std::vector<std::string>{"z@x.org", "a@x.org", "z@x.org"}));

    ProgramDirScope dir;
    SaveAddressBox(accept, dir.file("wanted.dat"));
    EXPECT_EQ(Slurp(dir.file("wanted.dat")), "z@x.org\r\na@x.org\r\nz@x.org\r\n");
}

TEST(WizardLists, RemoveHandsTheSelectedItemBackForCorrection)
{
    AddressBox box;
    AddEntry(box, "a@x.org");
    AddEntry(box, "typo@x,org");
    EXPECT_FALSE(CanRemoveEntry(box));
    SelectEntry("typo@x,org", box);
    ASSERT_TRUE(CanRemoveEntry(box));
    EXPECT_EQ(RemoveSelectedEntry(box), "typo@x,org");
    EXPECT_EQ(box.items, std::vector<std::string>{"a@x.org"});
    EXPECT_FALSE(CanRemoveEntry(box));
    EXPECT_EQ(RemoveSelectedEntry(box), "");
}

TEST(WizardLists, EntryLookupIsExactAndSelectsTheLastEqualItem)
{
    AddressBox box;
    for (const char* e : {"a@x.org", "b@x.org", "a@x.org"})
        AddEntry(box, e);
    EXPECT_TRUE(ListHasEntry("a@x.org", box));
    EXPECT_FALSE(ListHasEntry("A@x.org", box));
    EXPECT_FALSE(ListHasEntry("x.org", box));
    SelectEntry("a@x.org", box);
    EXPECT_EQ(box.selected, 2);
    SelectEntry("missing", box);
    EXPECT_EQ(box.selected, 2);
}

TEST(WizardLists, ConflictsAreReportedPerEntryAndSelectedInBothBoxes)
{
    AddressBox reject, accept;
    reject.sorted = true;
    for (const char* e : {"both@x.org", "only@x.org", "Case@x.org", "two@x.org"})
        AddEntry(reject, e);
    for (const char* e : {"two@x.org", "case@x.org", "both@x.org", "else@x.org"})
        AddEntry(accept, e);
    EXPECT_TRUE(CheckBothLists(reject, accept));
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(Boxes().shown[0].text, "The address both@x.org is in both lists");
    EXPECT_EQ(Boxes().shown[1].text, "The address two@x.org is in both lists");
    EXPECT_EQ(reject.items[reject.selected], "two@x.org"); // the last conflict stays selected
    EXPECT_EQ(accept.items[accept.selected], "two@x.org");

    Boxes().shown.clear();
    AddressBox noConflict;
    AddEntry(noConflict, "CASE@x.org");
    EXPECT_FALSE(CheckBothLists(noConflict, accept)); // different capitals are no conflict
    EXPECT_TRUE(Boxes().shown.empty());
}

TEST(WizardLists, LoadReplacesItemsWithTheFileLinesOnlyWhenTheFileExists)
{
    ProgramDirScope dir;
    AddressBox box;
    box.sorted = true;
    AddEntry(box, "old@x.org");
    LoadAddressBox(box, dir.file("missing.dat"));
    EXPECT_EQ(box.items, std::vector<std::string>{"old@x.org"});
    Spit(dir.file("Unwanted.dat"), "b@x.org\r\nA@x.org\nc@x.org");
    LoadAddressBox(box, dir.file("Unwanted.dat"));
    EXPECT_EQ(box.items, (std::vector<std::string>{"A@x.org", "b@x.org", "c@x.org"}));
}
