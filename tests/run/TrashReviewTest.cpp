// The trash review window driven offscreen: the list and the message pane, the context menu's
// commands, the retained count and the close step, run mode, and damaged trash files. Boxes and
// the save dialog are scripted; opening a file with the desktop is recorded.

#include "run/perform.h"

#include "base/ParseField.h"
#include "base/ProgramState.h"
#include "detect/AddressLists.h"
#include "platform/FileDialogs.h"
#include "platform/ProfileFile.h"
#include "platform/Shell.h"

#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using namespace run;
using platform::BoxKind;
using platform::Button;
using testsupport::Boxes;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

std::string separator(char status) { return "X-Sorrelind-Inserted: 1/2/2026 10:00:00 Spam code: 5050 Status: " + std::string(1, status); }

std::string message(int i, const std::string& extraHeaders = "")
{
    return "From: Sender " + std::to_string(i) + " <spammer" + std::to_string(i) + "@example.com>\r\n" + extraHeaders +
           "Subject: offer " + std::to_string(i) + "\r\n\r\nbody of " + std::to_string(i) + "\r\n";
}

std::string record(int i, char status = '?', const std::string& extraHeaders = "")
{
    return separator(status) + "\r\n" + message(i, extraHeaders) + "\r\n";
}

std::string trashOf(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += record(i);
    return text;
}

// A program directory with its trash file, the scripted save dialog and the review window.
class Review : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousSaves_ = platform::setFileDialogs(std::make_unique<platform::ScriptedFileDialogs>());
        saves = dynamic_cast<platform::ScriptedFileDialogs*>(&platform::fileDialogs());
        platform::ClearShellRequests();
        detect::DropOwnAddresses();
        base::State().switches.run = false;
    }
    void TearDown() override
    {
        window.reset();
        platform::setFileDialogs(std::move(previousSaves_));
        detect::DropOwnAddresses();
        base::State().switches.run = false;
    }

    TfrmPerform& open(const std::string& trash)
    {
        Spit(dir.file("trash.dat"), trash);
        if (!window)
            window = std::make_unique<TfrmPerform>();
        window->ReviewTrash();
        return *window;
    }
    QString cell(int row, int column) const
    {
        const QAbstractItemModel* m = window->ListView1->model();
        return m->data(m->index(row, column)).toString();
    }
    int rows() const { return window->ListView1->model()->rowCount(); }
    std::string pane() const { return window->txtPerform->toPlainText().toStdString(); }
    std::string trash() const { return Slurp(dir.file("trash.dat")); }
    std::string log() const { return Slurp(dir.file("DebugLog.txt")); }

    testsupport::ProgramDirScope dir;
    platform::ScriptedFileDialogs* saves = nullptr;
    std::unique_ptr<TfrmPerform> window;

private:
    std::unique_ptr<platform::FileDialogs> previousSaves_;
};

// The entries the log holds after `from`, one per line, without their time stamps.
std::vector<std::string> logEntriesAfter(const std::string& log, std::size_t from)
{
    std::vector<std::string> entries;
    std::size_t pos = from;
    while (pos < log.size()) {
        std::size_t end = log.find("\r\n", pos);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(pos, end - pos);
        const std::size_t colon = line.find(": ");
        entries.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
        pos = end + 2;
    }
    return entries;
}

} // namespace

TEST_F(Review, ListsEveryRecordOldestFirstAndSelectingMarksItViewedInListAndFile)
{
    open(trashOf(1, 3) + record(4, 'V'));
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Sorrelind V1.01 - Trash Folder");
    ASSERT_EQ(rows(), 4);
    const QAbstractItemModel* m = window->ListView1->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Status");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "From");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Subject");
    EXPECT_EQ(cell(0, 0), "?");
    EXPECT_EQ(cell(0, 1), "Sender 1 <spammer1@example.com>");
    EXPECT_EQ(cell(2, 2), "offer 3");
    EXPECT_EQ(cell(3, 0), "V");

    window->ListView1->selectRow(1);
    EXPECT_EQ(cell(1, 0), "V");
    EXPECT_EQ(pane(), "body of 2\n"); // headers hidden by default
    window->btnClose->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(trash(), record(1) + record(2, 'V') + record(3) + record(4, 'V'));

    window->ReviewTrash();
    EXPECT_EQ(cell(1, 0), "V");
    EXPECT_EQ(cell(0, 0), "?");
}

TEST_F(Review, TheListOpensScrolledToItsNewestRecords)
{
    open(trashOf(1, 40));
    const QScrollBar* bar = window->ListView1->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    window->btnClose->click();
}

TEST_F(Review, CloseKeepsTheRetainedNewestRecords)
{
    struct Case {
        const char* name;
        int records;
        const char* retained;
        int kept;
    } cases[] = {
        {"120 records, 50 retained", 120, "50", 50},
        {"count equal to the records", 50, "50", 50},
        {"count above the records", 30, "9999", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(dir.file("trash.dat"), trashOf(1, c.records));
        window = std::make_unique<TfrmPerform>();
        window->txtRetains->setText(c.retained);
        window->ReviewTrash();
        window->btnClose->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(trash(), trashOf(c.records - c.kept + 1, c.records));
    }
}

TEST_F(Review, RetainedCountOutsideTenTo9999KeepsTheWindowOpenWithARetryBox)
{
    struct Case {
        const char* text;
        int kept; // 0: refused
    } cases[] = {{"9", 0}, {"abc", 0}, {"", 0}, {"-50", 0}, {"10", 10}, {"9999", 60}, {"  50  ", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        open(trashOf(1, 60));
        Boxes().shown.clear();
        window->txtRetains->setText(c.text);
        window->btnClose->click();
        EXPECT_EQ(window->isVisible(), c.kept == 0);
        if (c.kept > 0) {
            EXPECT_TRUE(Boxes().shown.empty());
            EXPECT_EQ(trash(), trashOf(61 - c.kept, 60));
            EXPECT_EQ(platform::ProfileFile(dir.file("sorrlind.ini")).ReadString("Default", "Retains", ""),
                      base::TrimText(c.text));
            continue;
        }
        ASSERT_EQ(Boxes().shown.size(), 1u);
        EXPECT_EQ(Boxes().shown[0].kind, BoxKind::Error);
        EXPECT_EQ(Boxes().shown[0].buttons, platform::Buttons(Button::Retry));
        EXPECT_EQ(Boxes().shown[0].text, "The valid range for Number of messages to retain is 10 to 9999");
        EXPECT_TRUE(trash() == trashOf(1, 60)) << "an invalid count trims nothing";
        window->txtRetains->setText("50");
        window->btnClose->click();
    }
}

TEST_F(Review, LeavingTheRetainedCountFieldChecksItAndReturnsTheFocus)
{
    open(trashOf(1, 3));
    auto leave = [&](Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(window->txtRetains, &out);
    };
    window->txtRetains->setText("5");
    leave(Qt::TabFocusReason);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].buttons, platform::Buttons(Button::Retry));
    // A box or another window taking the focus is no reason to check.
    leave(Qt::ActiveWindowFocusReason);
    leave(Qt::PopupFocusReason);
    EXPECT_EQ(Boxes().shown.size(), 1u);

    window->txtRetains->setText("200");
    leave(Qt::MouseFocusReason);
    EXPECT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(platform::ProfileFile(dir.file("sorrlind.ini")).ReadString("Default", "Retains", ""), "200");
    // A new window starts with the stored count.
    window = std::make_unique<TfrmPerform>();
    EXPECT_EQ(window->txtRetains->text(), "200");
}

TEST_F(Review, CloseButtonAndCloseBoxRunTheCloseStepOnceWithTheirCheckpoints)
{
    struct Case {
        const char* name;
        std::function<void(TfrmPerform&)> close;
        std::vector<std::string> checkpoints;
    } cases[] = {
        {"Close button", [](TfrmPerform& w) { w.btnClose->click(); }, {"87", "90", "91", "92", "88"}},
        {"close box", [](TfrmPerform& w) { w.close(); }, {"xxx", "@TfrmPerform", "85", "90", "91", "92", "86", "287"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(trashOf(1, 120));
        window->txtRetains->setText("50");
        const std::size_t before = log().size();
        c.close(*window);
        EXPECT_FALSE(window->isVisible());
        std::vector<std::string> checkpoints;
        int cuts = 0;
        for (const std::string& e : logEntriesAfter(log(), before)) {
            if (e.rfind("Removing 70 early messages from ", 0) == 0)
                ++cuts;
            else if (e.rfind("Wrote ", 0) != 0)
                checkpoints.push_back(e);
        }
        EXPECT_EQ(checkpoints, c.checkpoints);
        EXPECT_EQ(cuts, 1);
        EXPECT_EQ(trash(), trashOf(71, 120));
    }
}

TEST_F(Review, EmptyMissingOrUnreadableTrashShowsTheNoSpamBoxAndLeavesTheFileAlone)
{
    const std::string noSpam = "No spam is stored. This may be because you havn't received any. Another reason "
                               "could be a damaged " + dir.path() + "trash.dat file.";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool reported;
    } cases[] = {
        {"missing", [&] { std::filesystem::remove_all(dir.file("trash.dat")); }, false},
        {"empty", [&] { Spit(dir.file("trash.dat"), ""); }, false},
        {"damaged: no separator", [&] { Spit(dir.file("trash.dat"), "garbage\r\nFrom: x@y.z\r\n"); }, false},
        {"unreadable", [&] { std::filesystem::remove_all(dir.file("trash.dat")); std::filesystem::create_directory(dir.file("trash.dat")); }, true},
    };
    window = std::make_unique<TfrmPerform>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes().shown.clear();
        c.prepare();
        const bool wasFile = std::filesystem::is_regular_file(dir.file("trash.dat"));
        const std::string before = wasFile ? trash() : std::string();
        window->ReviewTrash();
        ASSERT_FALSE(Boxes().shown.empty());
        const platform::Box& last = Boxes().shown.back();
        EXPECT_EQ(last.kind, BoxKind::Information);
        EXPECT_EQ(last.text, noSpam);
        EXPECT_EQ(Boxes().shown.size(), c.reported ? 2u : 1u);
        EXPECT_FALSE(window->isVisible()) << "the close step ran";
        EXPECT_EQ(rows(), 0);
        if (wasFile)
            EXPECT_EQ(trash(), before);
        else
            EXPECT_FALSE(std::filesystem::is_regular_file(dir.file("trash.dat")));
    }
}

TEST_F(Review, ALineLikeTheSeparatorInsideAMessageListsAsASecondRecord)
{
    open(separator('?') + "\r\n" + message(1) + "x-sorrelind-inserted: 1/2/2026 10:00:00\r\nmore\r\n\r\n" + record(2));
    ASSERT_EQ(rows(), 3);
    window->ListView1->selectRow(1);
    EXPECT_EQ(cell(1, 0), "?") << "a separator line without a status letter shows ?";
    window->btnClose->click();
}

TEST_F(Review, ShowHeadersResetsToItsDefaultOnASelectionChangeOnly)
{
    open(trashOf(1, 3));
    const std::string whole2 = separator('V') + "\n" + "From: Sender 2 <spammer2@example.com>\nSubject: offer 2\n\nbody of 2\n";
    window->ListView1->selectRow(1);
    EXPECT_EQ(pane(), "body of 2\n");
    window->mnuShowHeaders->trigger();
    EXPECT_TRUE(window->mnuShowHeaders->isChecked());
    EXPECT_EQ(pane(), whole2);
    // A click on the selected row keeps the toggled state.
    emit window->ListView1->clicked(window->ListView1->model()->index(1, 1));
    EXPECT_EQ(pane(), whole2);
    // Another row: back to the default.
    window->ListView1->selectRow(2);
    EXPECT_FALSE(window->mnuShowHeaders->isChecked());
    EXPECT_EQ(pane(), "body of 3\n");

    // The default is stored at once and read by the next review.
    window->mnuShowHeadersIsDefault->trigger();
    EXPECT_TRUE(platform::ProfileFile(dir.file("sorrlind.ini")).ReadBool("Default", "ShowHeadersisDefault", false));
    window->ListView1->selectRow(0);
    EXPECT_NE(pane().find("X-Sorrelind-Inserted: "), std::string::npos);
    window->btnClose->click();
    window = std::make_unique<TfrmPerform>();
    window->ReviewTrash();
    EXPECT_TRUE(window->mnuShowHeaders->isChecked());
    EXPECT_TRUE(window->mnuShowHeadersIsDefault->isChecked());
}

TEST_F(Review, OpenInTextEditorExportsTheRecordUnderItsDigestNameAndOpensIt)
{
    open(trashOf(1, 2));
    window->mnuOpenInTextEditor->trigger();
    EXPECT_TRUE(platform::RecordedShellRequests().empty()) << "no row selected: nothing happens";

    window->ListView1->selectRow(0);
    window->mnuOpenInTextEditor->trigger();
    window->mnuOpenInTextEditor->trigger();
    const std::string viewed = separator('V') + "\r\n" + message(1);
    const std::string name = ExportFileName(viewed);
    EXPECT_EQ(name.rfind(dir.path() + "Exported Messages/", 0), 0u);
    EXPECT_EQ(name.size(), dir.path().size() + std::string("Exported Messages/").size() + 12);
    EXPECT_EQ(Slurp(name), viewed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("Exported Messages")), {}), 1);
    const auto& requests = platform::RecordedShellRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.file, name);
        EXPECT_EQ(r.parameters, "");
        EXPECT_EQ(r.directory, dir.path() + "Exported Messages/");
        EXPECT_EQ(r.show, platform::ShowMode::Normal);
    }
    window->btnClose->click();
}

TEST_F(Review, SaveMessageAsWritesTheRecordOrTheBareMessageAndNothingWhenCancelled)
{
    open(trashOf(1, 2));
    window->ListView1->selectRow(1);
    const std::string viewed = separator('V') + "\r\n" + message(2);

    window->mnuSaveMessageAs->trigger(); // the empty script cancels
    ASSERT_EQ(saves->requests.size(), 1u);
    const platform::SaveRequest& asked = saves->requests[0];
    EXPECT_EQ(asked.title, "Save Message As");
    EXPECT_EQ(asked.proposedPath, ExportFileName(viewed));
    EXPECT_EQ(asked.defaultExtension, "TXT");
    EXPECT_TRUE(asked.confirmOverwrite);
    ASSERT_EQ(asked.filters.size(), 3u);
    EXPECT_EQ(asked.filters[0].name, "Text Files");
    EXPECT_EQ(asked.filters[1].name, "All Files");
    EXPECT_EQ(asked.filters[2].name, "Mail message");
    EXPECT_EQ(asked.filters[2].patterns, std::vector<std::string>{"*.eml"});
    EXPECT_FALSE(std::filesystem::exists(ExportFileName(viewed)));

    saves->answers.push_back(platform::SaveChoice{dir.file("kept"), 0});
    saves->answers.push_back(platform::SaveChoice{dir.file("rescued"), 2});
    saves->answers.push_back(platform::SaveChoice{dir.file("any.eml"), 1});
    window->mnuSaveMessageAs->trigger();
    window->mnuSaveMessageAs->trigger();
    window->mnuSaveMessageAs->trigger();
    EXPECT_EQ(Slurp(dir.file("kept.TXT")), viewed);
    EXPECT_EQ(Slurp(dir.file("rescued.eml")), message(2));
    EXPECT_EQ(Slurp(dir.file("any.eml")), message(2));
    window->btnClose->click();
}

TEST_F(Review, AlwaysAcceptAsksOncePerAddressAndNeverOffersAnOwnAddress)
{
    Spit(dir.file("MyAddresses.dat"), "me@home.example\r\n");
    detect::LoadOwnAddresses();
    const std::string sameThrice = "Reply-To: spammer1@example.com\r\nTo: <SPAMMER1@example.com>\r\n";
    const std::string several = "Reply-To: back@relay.example\r\nTo: me@home.example, friend@pals.example\r\n";
    open(record(1, '?', sameThrice) + record(2, '?', several));

    window->ListView1->selectRow(0);
    Boxes().answers = {Button::Yes};
    window->mnuAddToAlwaysAccept->trigger();
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].kind, BoxKind::Confirm);
    EXPECT_EQ(Boxes().shown[0].buttons, Button::Yes | Button::No);
    EXPECT_EQ(Boxes().shown[0].text,
              "Add spammer1@example.com to the \"Always Accept\" list? CAUTION: Do NOT add your own address as this "
              "will allow through a lot of spam addressed TO you.");

    Boxes().shown.clear();
    window->ListView1->selectRow(1);
    Boxes().answers = {Button::No, Button::Yes, Button::Yes};
    window->mnuAddToAlwaysAccept->trigger();
    std::vector<std::string> asked;
    for (const auto& box : Boxes().shown)
        asked.push_back(box.text.substr(4, box.text.find(" to the") - 4));
    EXPECT_EQ(asked, (std::vector<std::string>{"spammer2@example.com", "back@relay.example", "friend@pals.example"}));
    EXPECT_EQ(Slurp(dir.file("wanted.dat")), "spammer1@example.com\r\nback@relay.example\r\nfriend@pals.example\r\n");
    window->btnClose->click();
}

TEST_F(Review, RecordsARunAppendsWhileTheWindowIsOpenSurviveAndShowOnTheNextReview)
{
    open(trashOf(1, 20));
    window->ListView1->selectRow(0);
    AppendTrashRecord(message(21), 5050);
    // The run's end opens the review again while it is shown: the mark stays, the record shows.
    window->ReviewTrash();
    ASSERT_EQ(rows(), 21);
    EXPECT_EQ(cell(0, 0), "V");
    EXPECT_EQ(cell(20, 2), "offer 21");
    AppendTrashRecord(message(22), 5050);
    window->txtRetains->setText("10");
    window->btnClose->click();
    const std::string after = trash();
    EXPECT_EQ(after.find(record(12)), 0u) << "trimmed to the 10 newest of the 21 it held";
    EXPECT_NE(after.find(message(21)), std::string::npos);
    EXPECT_NE(after.find(message(22)), std::string::npos) << "appended after the last review";
}

TEST_F(Review, RunModeReturnsOnlyAfterTheCloseStep)
{
    base::State().switches.run = true;
    Spit(dir.file("trash.dat"), trashOf(1, 3));
    window = std::make_unique<TfrmPerform>();
    bool waitedWhileOpen = false;
    QTimer::singleShot(200, window.get(), [&] {
        waitedWhileOpen = window->isVisible() && window->WaitingForClose();
        window->txtRetains->setText("5");
        window->btnClose->click(); // refused: still waiting
        window->txtRetains->setText("10");
        QTimer::singleShot(50, window.get(), [&] { window->close(); });
    });
    window->ReviewTrash();
    EXPECT_TRUE(waitedWhileOpen);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->WaitingForClose());
    EXPECT_EQ(Boxes().shown.size(), 1u);
}

TEST_F(Review, ACloseRequestWhileHiddenEndsTheApplicationWithoutAnotherCloseStep)
{
    open(trashOf(1, 3));
    window->btnClose->click();
    int ended = 0;
    window->EndApplication = [&] { ++ended; };
    const std::size_t before = log().size();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(log().size(), before) << "no checkpoint, no save";
}

TEST(ReviewRules, SavePathTakesTheFilterExtensionOnlyWhenNoneIsTyped)
{
    EXPECT_EQ(SavePath("/t/a", SaveFilter::Text), "/t/a.TXT");
    EXPECT_EQ(SavePath("/t/a", SaveFilter::All), "/t/a.TXT");
    EXPECT_EQ(SavePath("/t/a", SaveFilter::MailMessage), "/t/a.eml");
    EXPECT_EQ(SavePath("/t/a.txt", SaveFilter::MailMessage), "/t/a.txt");
    EXPECT_EQ(SavePath("/t.d/a", SaveFilter::Text), "/t.d/a.TXT");
    EXPECT_EQ(SavePath("/t/.hidden", SaveFilter::Text), "/t/.hidden.TXT");
}
