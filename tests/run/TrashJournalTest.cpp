// The trash journal read back after the states a crash or another mailbox can leave it in.

#include "run/trashjournal.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Slurp;
using testsupport::Spit;

namespace {

// A journal line for a record of trash.dat, as the run writes it.
std::string line(const std::string& id, const run::TrashRecordPlace& p)
{
    return id + " " + std::to_string(p.offset) + " " + std::to_string(p.length) + " " + std::to_string(p.hash) + "\r\n";
}

run::TrashRecordPlace place(const std::string& trash, const std::string& record)
{
    const auto at = trash.find(record);
    return {at, record.size(), run::TrashHash(record)};
}

} // namespace

TEST(TrashJournalTest, NamesOnlyMessagesWhoseRecordTheTrashHoldsWhole)
{
    const std::string recordA = "X-Sorrelind-Inserted: 1/2/2026 10:00:00 Spam code: 1 Status: ?\r\nSubject: a\r\n\r\n";
    const std::string recordB = "X-Sorrelind-Inserted: 1/2/2026 10:00:01 Spam code: 1 Status: ?\r\nSubject: b\r\n\r\n";
    const std::string trash = recordA + recordB;
    const std::string header = "pop.example.org alice\r\n";
    const std::string a = line("A", place(trash, recordA));
    const std::string b = line("B", place(trash, recordB));
    struct Case {
        const char* name;
        std::string trash, journal;
        bool holdsA, holdsB;
    } cases[] = {
        {"own mailbox", trash, header + a + b, true, true},
        {"another mailbox", trash, "pop.example.org bob\r\n" + a + b, false, false},
        {"last line torn", trash, header + a + b.substr(0, b.size() - 3), true, false},
        {"record B not on disk", recordA, header + a + b, true, false},
        {"record B torn", trash.substr(0, trash.size() - 4), header + a + b, true, false},
        {"trash rewritten since", recordB + recordA, header + a + b, false, false},
        {"line without its place", trash, header + "A\r\n" + b, false, true},
        {"header only", trash, header, false, false},
        {"empty file", trash, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ProgramDirScope dir;
        Spit(dir.file("trash.dat"), c.trash);
        Spit(dir.file("trash.jnl"), c.journal);
        run::TrashJournal journal;
        journal.Load("pop.example.org alice");
        EXPECT_EQ(journal.Holds("A"), c.holdsA);
        EXPECT_EQ(journal.Holds("B"), c.holdsB);
        EXPECT_FALSE(journal.Holds(""));

        // What is added afterwards starts a line of its own, under this mailbox's name.
        const std::string recordC = "X-Sorrelind-Inserted: 1/2/2026 10:00:02 Spam code: 1 Status: ?\r\nSubject: c\r\n\r\n";
        Spit(dir.file("trash.dat"), Slurp(dir.file("trash.dat")) + recordC);
        journal.Add("C", place(Slurp(dir.file("trash.dat")), recordC));
        journal.Sync();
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
