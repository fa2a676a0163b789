// The preview against a real POP3 server: it lists what a clearing run would trash, leaves the
// server and every file but the debug log as they were, and a clearing run that follows trashes
// exactly the messages it listed.

#include "run/preview.h"

#include "base/ParseField.h"
#include "base/ProgramState.h"
#include "detect/SpamDatabase.h"
#include "run/ClearingRun.h"
#include "run/trashstore.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include "DovecotServer.h"
#include "TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

using testsupport::DovecotServer;
using testsupport::Slurp;

namespace {

std::string fixture(const std::string& name) { return Slurp(std::string(SORRELIND_FIXTURES) + "/run/" + name); }

const std::string kHam = "From: Friend <friend@example.org>\r\nTo: alice@example.org\r\nSubject: lunch on friday\r\n"
                         "Message-ID: <lunch.1@example.org>\r\n\r\nSee you there.\r\n";
const std::string kSpam = "From: Seller <seller@example.net>\r\nTo: alice@example.org\r\nSubject: artificialspam offer\r\n"
                          "Message-ID: <offer.1@example.net>\r\n\r\nBuy now.\r\n";

// Every file of the directory but the debug log, with its content.
std::map<std::string, std::string> filesOf(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != "DebugLog.txt")
            files[e.path().string()] = Slurp(e.path().string());
    return files;
}

std::string readAll(std::FILE* f)
{
    std::rewind(f);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    return text;
}

// A Maildir message's name without the empty flag list the server adds when it has seen the
// mailbox; a flag ("S" after a retrieval) stays in the name.
std::string maildirName(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ":2,") == 0)
        name.resize(name.size() - 3);
    return name;
}

struct Printed {
    int status;
    std::string out, err;
};

Printed preview()
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Printed p{run::RunPreview(out, err), readAll(out), readAll(err)};
    std::fclose(out);
    std::fclose(err);
    return p;
}

} // namespace

TEST(Preview, ListsWhatTheNextRunTrashesAndChangesNothing)
{
    if (auto reason = DovecotServer::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    testsupport::ProgramDirScope dir;
    std::filesystem::copy_file(std::string(SORRELIND_BINARY_DIR) + "/spambase.dat", dir.file("spambase.dat"));
    detect::ClearHeldDatabaseSequence();
    const std::vector<std::string> mailbox = {kHam, fixture("spam-personals-webcam.eml"), kSpam,
                                              fixture("ham-list-discussion.eml"), fixture("spam-lenders-subject-tag.eml"),
                                              fixture("ham-rss-feed.eml")};
    DovecotServer server({{"alice", "secret", mailbox}});
    auto ini = settings::SettingsProfile();
    ini.WriteString(settings::kDefaultSection, settings::kPOP3ServerAddress, "127.0.0.1:" + std::to_string(server.Pop3Port()));
    ini.WriteString(settings::kDefaultSection, settings::kLogin, "alice");
    // Readable, as a hand-written settings file has it: a run would convert it, the preview not.
    ini.WriteString(settings::kDefaultSection, settings::kPassword, "secret");
    ini.WriteString(settings::kDefaultSection, settings::kConnection, settings::kNoDialUpConnection);
    ini.WriteString(settings::kDefaultSection, settings::kCAFile, server.CAFile());

    std::map<std::string, std::string> serverBefore;
    for (const auto& path : server.MessageFiles("alice"))
        serverBefore[maildirName(path)] = Slurp(path);
    const auto filesBefore = filesOf(dir.path());

    const Printed p = preview();
    ASSERT_EQ(p.status, base::kExitSuccess) << p.err;
    EXPECT_EQ(p.err, "");
    std::map<std::string, std::string> serverAfter;
    for (const auto& path : server.MessageFiles("alice"))
        serverAfter[maildirName(path)] = Slurp(path);
    EXPECT_EQ(serverAfter, serverBefore) << "no message removed, changed or marked as read";
    EXPECT_EQ(filesOf(dir.path()), filesBefore) << "no file written but the debug log";

    // One line per message to trash, then the summary.
    std::vector<std::string> lines;
    for (size_t pos = 0, end; (end = p.out.find('\n', pos)) != std::string::npos; pos = end + 1)
        lines.push_back(p.out.substr(pos, end - pos));
    ASSERT_GE(lines.size(), 2u);
    const std::string summary = lines.back();
    lines.pop_back();
    EXPECT_EQ(summary, "6 messages on the server, " + std::to_string(lines.size()) +
                           " would be moved to the trash; nothing was changed on the server.");
    const std::string crafted = "\tSeller <seller@example.net>\tartificialspam offer";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind("3\t", 0) == 0 && l.size() > crafted.size() && l.substr(l.size() - crafted.size()) == crafted;
    })) << p.out;

    // The run that follows trashes exactly these messages, with these codes.
    base::State().switches.run = true;
    run::Hooks() = {};
    run::ClearingRun clearing;
    clearing.ErrorShowSeconds = clearing.RetryWaitSeconds = 0.01;
    settings::LoadSettings();
    clearing.Perform();
    base::State().switches = {};
    ASSERT_EQ(clearing.Outcome(), run::RunOutcome::Completed);
    run::TrashStore trash;
    trash.LoadTrash();
    std::vector<std::string> trashed;
    const auto rows = trash.ParseTrash();
    for (int k = 1; k <= trash.recordCount(); ++k) {
        const std::string record = trash.RecordText(k);
        const std::string separator = record.substr(0, record.find("\r\n"));
        const size_t code = separator.find(" Spam code: ") + 12;
        trashed.push_back(separator.substr(code, separator.find(" Status: ") - code) + "\t" +
                          std::string(base::TrimText(rows[static_cast<size_t>(k - 1)].from)) + "\t" +
                          std::string(base::TrimText(rows[static_cast<size_t>(k - 1)].subject)));
    }
    std::vector<std::string> listed;
    for (const std::string& line : lines)
        listed.push_back(line.substr(line.find('\t') + 1));
    EXPECT_EQ(trashed, listed);
    EXPECT_EQ(server.MessageFiles("alice").size(), mailbox.size() - listed.size());
}

TEST(Preview, IncompleteSettingsAndARefusedLoginAreReportedWithTheirStatus)
{
    testsupport::ProgramDirScope dir;
    const Printed incomplete = preview();
    EXPECT_EQ(incomplete.status, base::kExitSettingsIncomplete);
    EXPECT_EQ(incomplete.out, "");
    EXPECT_NE(incomplete.err.find("not complete"), std::string::npos);

    if (auto reason = DovecotServer::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    std::filesystem::copy_file(std::string(SORRELIND_BINARY_DIR) + "/spambase.dat", dir.file("spambase.dat"));
    DovecotServer server({{"alice", "secret", {kSpam}}});
    auto ini = settings::SettingsProfile();
    ini.WriteString(settings::kDefaultSection, settings::kPOP3ServerAddress, "127.0.0.1:" + std::to_string(server.Pop3Port()));
    ini.WriteString(settings::kDefaultSection, settings::kLogin, "alice");
    ini.WriteString(settings::kDefaultSection, settings::kEPassword, settings::EncodePassword("wrong"));
    ini.WriteString(settings::kDefaultSection, settings::kConnection, settings::kNoDialUpConnection);
    ini.WriteString(settings::kDefaultSection, settings::kCAFile, server.CAFile());
    const Printed refused = preview();
    EXPECT_EQ(refused.status, base::kExitLoginRefused) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(server.MessageFiles("alice").size(), 1u);
}
