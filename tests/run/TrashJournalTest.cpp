// The trash journal read back after the states a crash, a failed append or another mailbox can
// leave it and the trash file in: an entry counts only when the trash shows its record whole.

#include "run/trashjournal.h"

#include "TestSupport.h"
#include "run/trashstore.h"

#include <filesystem>
#include <gtest/gtest.h>

using testsupport::Slurp;
using testsupport::Spit;

namespace {

const std::string kMailbox = "pop.example.org alice";

// Appends a record for each message in turn and returns their journal lines.
std::string trashed(const std::string& id, const std::string& message)
{
    std::string line;
    run::AppendTrashRecord(message, 51, [&](std::uint64_t offset, std::uint64_t length) {
        line = id + " " + std::to_string(offset) + " " + std::to_string(length) + "\r\n";
    });
    return line;
}

} // namespace

TEST(TrashJournalTest, CountsOnlyEntriesWhoseRecordTheTrashShowsWhole)
{
    const std::string a = "Subject: a\r\n\r\nfirst\r\n", b = "Subject: b\r\n\r\nsecond, longer\r\n";
    struct Case {
        const char* name;
        std::string expected; // the ids that must count, in order
        std::function<std::string(testsupport::ProgramDirScope&)> make; // writes trash.dat, returns the journal
    } cases[] = {
        {"both records whole", "AB", [&](auto&) {
             std::string journal = kMailbox + "\r\n" + trashed("A", a);
             return journal + trashed("B", b);
         }},
        {"another mailbox", "", [&](auto&) {
             std::string journal = "pop.example.org bob\r\n" + trashed("A", a);
             return journal + trashed("B", b);
         }},
        {"journal line torn before its record was begun", "A",
         [&](auto&) {
             const std::string line = trashed("A", a);
             return kMailbox + "\r\n" + line + "B 9";
         }},
        {"record cut short by a crash", "A",
         [&](auto& dir) {
             std::string journal = kMailbox + "\r\n" + trashed("A", a);
             journal += trashed("B", b);
             std::filesystem::resize_file(dir.file("trash.dat"), std::filesystem::file_size(dir.file("trash.dat")) - 3);
             return journal;
         }},
        {"failed append cut back, a longer record in its place", "AC",
         [&](auto& dir) {
             // C's record begins with B's, so that B's place shows a separator at its start and
             // CR LF at its end: only the later entry inside it tells that B was cut back.
             const std::string journal = kMailbox + "\r\n" + trashed("A", a);
             const auto before = std::filesystem::file_size(dir.file("trash.dat"));
             const std::string failed = trashed("B", b);
             std::filesystem::resize_file(dir.file("trash.dat"), before);
             return journal + failed + trashed("C", b + "\r\nand more\r\n"); // C's line is made after the cut
         }},
        {"no trash file", "",
         [&](auto& dir) {
             const std::string journal = kMailbox + "\r\n" + trashed("A", a);
             std::filesystem::remove(dir.file("trash.dat"));
             return journal;
         }},
        {"lines that are no entries", "A",
         [&](auto&) { return kMailbox + "\r\nB\r\nB -1 40\r\nB 0 x\r\n" + trashed("A", a); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::ProgramDirScope dir;
        Spit(dir.file("trash.jnl"), k.make(dir));
        run::TrashJournal journal;
        journal.Load(kMailbox);
        std::string held;
        for (const char* id : {"A", "B", "C"})
            if (journal.Holds(id))
                held += id;
        EXPECT_EQ(held, k.expected) << Slurp(dir.file("trash.jnl"));
        EXPECT_FALSE(journal.Holds(""));

        // What is added afterwards starts a line of its own, under this mailbox's name, and the
        // entries that did not count are gone.
        run::AppendTrashRecord("Subject: d\r\n\r\nfourth\r\n", 51, [&](std::uint64_t offset, std::uint64_t length) {
            journal.Announce("D", offset, length);
        });
        journal.Confirm("D");
        EXPECT_TRUE(journal.Holds("D"));
        run::TrashJournal reread;
        reread.Load(kMailbox);
        EXPECT_TRUE(reread.Holds("D")) << Slurp(dir.file("trash.jnl"));
        for (const char* id : {"A", "B", "C"})
            EXPECT_EQ(reread.Holds(id), k.expected.find(id) != std::string::npos) << id;

        journal.Clear();
        reread.Load(kMailbox);
        EXPECT_FALSE(reread.Holds("D"));
    }
}
