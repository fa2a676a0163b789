#include "run/trashstore.h"

#include "base/deblog.h"

#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace run;
using testsupport::Boxes;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

std::string record(const std::string& status, const std::string& message)
{
    return "X-Sorrelind-Inserted: 1/2/2026 10:00:00 Spam code: 5050 Status: " + status + "\r\n" + message + "\r\n";
}

std::string message(int i)
{
    return "From: spammer" + std::to_string(i) + "@example.com\r\nSubject: offer " + std::to_string(i) +
           "\r\n\r\nbody\r\n";
}

} // namespace

TEST(TrashAppend, SpamIsAppendedWithSeparatorAndLoggedOthersAreNot)
{
    testsupport::ProgramDirScope dir;
    const mode_t previousUmask = ::umask(022);
    AppendTrashRecord("From: a@b.c\r\nSubject: hi\r\n\r\nbody\r\n", 555);
    AppendTrashRecord("From: ok@b.c\r\n\r\nkeep\r\n", 0);
    const std::string trash = Slurp(dir.file("trash.dat"));
    const std::string prefix = "X-Sorrelind-Inserted: ";
    ASSERT_EQ(trash.rfind(prefix, 0), 0u);
    const size_t lineEnd = trash.find("\r\n");
    const std::string line = trash.substr(0, lineEnd);
    EXPECT_NE(line.find(" Spam code: User's \"Always reject\" list Status: ?"), std::string::npos) << line;
    EXPECT_EQ(line.substr(prefix.size(), base::LocalDateTimeText().size() - 3),
              base::LocalDateTimeText().substr(0, base::LocalDateTimeText().size() - 3));
    EXPECT_EQ(trash.substr(lineEnd), "\r\nFrom: a@b.c\r\nSubject: hi\r\n\r\nbody\r\n\r\n");
    EXPECT_NE(Slurp(dir.file("DebugLog.txt")).find("Spam detect code: 555\r\nFrom: a@b.c"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tmp$2$_$.tmp")));
    // The trash holds whole messages, real mail among them: the owner's alone, whatever the umask.
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("trash.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(previousUmask);
}

TEST(TrashAppend, ARecordCutShortByACrashDoesNotSwallowTheNextOne)
{
    // The ways a trash file can end: cut inside a line, after a CR alone, after one byte, intact.
    for (const std::string& torn : {record("?", message(1)).substr(0, 40), record("?", message(1)) + "\r",
                                    std::string("X"), record("?", message(1))}) {
        SCOPED_TRACE(torn);
        testsupport::ProgramDirScope dir;
        Spit(dir.file("trash.dat"), torn);
        AppendTrashRecord(message(2), 5050);
        TrashStore trash;
        trash.LoadTrash();
        const std::string last = trash.RecordText(trash.recordCount());
        EXPECT_EQ(last.substr(last.find("\r\n") + 2), message(2)) << "the new record is whole and found";
        const std::string file = Slurp(dir.file("trash.dat"));
        EXPECT_EQ(file.rfind(torn, 0), 0u) << "the torn bytes stay";
        const bool intact = torn.size() >= 2 && torn.compare(torn.size() - 2, 2, "\r\n") == 0;
        EXPECT_EQ(file.substr(torn.size()).rfind(intact ? "X-Sorrelind-Inserted: " : "\r\nX-Sorrelind-Inserted: ", 0), 0u)
            << "a line end is added only where one is missing";
    }
}

TEST(TrashAppend, UnwritableTrashThrowsAndLeavesTheFileAsItWas)
{
    if (::geteuid() == 0) {
        // root ignores permission bits: make trash.dat a directory instead
        testsupport::ProgramDirScope dir;
        std::filesystem::create_directory(dir.file("trash.dat"));
        EXPECT_THROW(AppendTrashRecord(message(1), 5050), TrashWriteError);
        return;
    }
    testsupport::ProgramDirScope dir;
    Spit(dir.file("trash.dat"), record("?", message(1)));
    ::chmod(dir.file("trash.dat").c_str(), 0444);
    EXPECT_THROW(AppendTrashRecord(message(2), 5050), TrashWriteError);
    EXPECT_EQ(Slurp(dir.file("trash.dat")), record("?", message(1)));
}

TEST(TrashAppend, FullDiskLeavesNoHalfRecord)
{
    // /dev/full accepts the open and fails every write with "No space left on device".
    testsupport::ProgramDirScope dir;
    std::error_code ec;
    std::filesystem::create_symlink("/dev/full", dir.file("trash.dat"), ec);
    if (ec || ::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full not available";
    try {
        AppendTrashRecord(message(1), 5050);
        FAIL() << "append to a full disk reported success";
    } catch (const TrashWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("trash.dat"), std::string::npos);
    }
}

TEST(TrashStore, MissingAndEmptyFilesHaveNoRecords)
{
    testsupport::ProgramDirScope dir;
    TrashStore store;
    store.LoadTrash();
    EXPECT_EQ(store.recordCount(), 0);
    Spit(dir.file("trash.dat"), "");
    store.LoadTrash();
    EXPECT_EQ(store.recordCount(), 0);
    EXPECT_TRUE(store.ParseTrash().empty());
    store.SaveTrash();
    EXPECT_EQ(Slurp(dir.file("trash.dat")), "");
}

TEST(TrashStore, ParsesRowsAndRecordTextsAndSavesUnchangedByteForByte)
{
    testsupport::ProgramDirScope dir;
    const std::string file = record("?", message(1)) + record("V", message(2)) +
                             // a status that is a digit shows as "?"
                             "X-Sorrelind-Inserted: 1/2/2026 10:00:00 Spam code: 2 Status: 7\r\n"
                             "Received: x\r\n\r\nSubject: in the body\r\n\r\n";
    Spit(dir.file("trash.dat"), file);
    TrashStore store;
    store.LoadTrash();
    ASSERT_EQ(store.recordCount(), 3);
    auto rows = store.ParseTrash();
    EXPECT_EQ(rows[0].status, '?');
    EXPECT_EQ(rows[0].from, "spammer1@example.com");
    EXPECT_EQ(rows[1].status, 'V');
    EXPECT_EQ(rows[1].subject, "offer 2");
    EXPECT_EQ(rows[2].status, '?');
    EXPECT_EQ(rows[2].from, "");
    EXPECT_EQ(rows[2].subject, "in the body");
    EXPECT_EQ(store.RecordText(1), record("?", message(1)).substr(0, record("?", message(1)).size() - 2));
    store.SaveTrash();
    EXPECT_EQ(Slurp(dir.file("trash.dat")), file);
    EXPECT_NE(Slurp(dir.file("DebugLog.txt")).find("Read " + std::to_string(file.size()) + " bytes from "),
              std::string::npos);
}

TEST(TrashStore, SeparatorInsideAMessageStartsANewRecordInAnyCase)
{
    testsupport::ProgramDirScope dir;
    Spit(dir.file("trash.dat"), record("?", "Subject: a\r\n\r\nx-SORRELIND-inserted: quoted\r\nmore"));
    TrashStore store;
    store.LoadTrash();
    EXPECT_EQ(store.recordCount(), 2);
}

TEST(TrashStore, MarkViewedChangesOnlyAQuestionMarkOnce)
{
    testsupport::ProgramDirScope dir;
    Spit(dir.file("trash.dat"), record("?", message(1)) + record("V", message(2)));
    TrashStore store;
    store.LoadTrash();
    const std::string before = store.text();
    store.MarkViewed(1);
    store.MarkViewed(1);
    store.MarkViewed(2);
    EXPECT_EQ(store.ParseTrash()[0].status, 'V');
    EXPECT_EQ(store.text().size(), before.size());
    EXPECT_EQ(store.text(), record("V", message(1)) + record("V", message(2)));
}

TEST(TrashStore, LoadKeepsTheNewest9999RecordsAndLogsTheCut)
{
    testsupport::ProgramDirScope dir;
    std::string file;
    for (int i = 1; i <= 12000; ++i)
        file += record("?", message(i));
    Spit(dir.file("trash.dat"), file);
    TrashStore store;
    store.LoadTrash();
    EXPECT_EQ(store.recordCount(), 9999);
    EXPECT_EQ(store.ParseTrash().front().from, "spammer2002@example.com");
    EXPECT_NE(Slurp(dir.file("DebugLog.txt"))
                  .find("Removing 2001 early messages from " + std::to_string(file.size()) + "bytes of trash"),
              std::string::npos);
}

TEST(TrashStore, DropEarliestThenSaveKeepsRecordsAppendedMeanwhile)
{
    testsupport::ProgramDirScope dir;
    Spit(dir.file("trash.dat"), record("?", message(1)) + record("?", message(2)) + record("?", message(3)));
    TrashStore store;
    store.LoadTrash();
    store.DropEarliest(2);
    EXPECT_EQ(store.recordCount(), 1);
    AppendTrashRecord(message(4), 5050); // a run trashes a message while the review is open
    store.SaveTrash();
    TrashStore reread;
    reread.LoadTrash();
    ASSERT_EQ(reread.recordCount(), 2);
    EXPECT_EQ(reread.ParseTrash()[0].from, "spammer3@example.com");
    EXPECT_EQ(reread.ParseTrash()[1].from, "spammer4@example.com");
}
