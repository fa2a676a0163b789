// The trash journal read back after the states a crash or another mailbox can leave it in.

#include "run/trashjournal.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Slurp;
using testsupport::Spit;

TEST(TrashJournalTest, ReadsOnlyCompleteLinesOfItsOwnMailbox)
{
    struct Case {
        const char* name;
        std::string file;
        bool holdsA, holdsB;
    } cases[] = {
        {"own mailbox", "pop.example.org alice\r\nA\r\nB\r\n", true, true},
        {"another mailbox", "pop.example.org bob\r\nA\r\nB\r\n", false, false},
        {"last line torn", "pop.example.org alice\r\nA\r\nB", true, false},
        {"header only", "pop.example.org alice\r\n", false, false},
        {"empty file", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ProgramDirScope dir;
        Spit(dir.file("trash.jnl"), c.file);
        run::TrashJournal journal;
        journal.Load("pop.example.org alice");
        EXPECT_EQ(journal.Holds("A"), c.holdsA);
        EXPECT_EQ(journal.Holds("B"), c.holdsB);
        EXPECT_FALSE(journal.Holds(""));

        // What is added afterwards starts a line of its own, under this mailbox's name.
        journal.Add("C");
        run::TrashJournal reread;
        reread.Load("pop.example.org alice");
        EXPECT_TRUE(reread.Holds("C")) << Slurp(dir.file("trash.jnl"));
        EXPECT_EQ(reread.Holds("A"), c.holdsA);
        EXPECT_EQ(reread.Holds("B"), c.holdsB);

        journal.Clear();
        reread.Load("pop.example.org alice");
        EXPECT_FALSE(reread.Holds("C"));
    }
}
