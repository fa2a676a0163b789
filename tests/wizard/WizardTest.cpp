// The properties wizard driven page by page on the offscreen platform, with scripted message
// boxes: navigation and page lifetimes, the checks of each page, Cancel and Finish, and a walk
// from Welcome to Finish whose settings then clear a real mailbox.

#include "wizard/MailBox.h"
#include "wizard/MiscOpt.h"
#include "wizard/Unwanted.h"
#include "wizard/Wizard.h"
#include "wizard/AddressListView.h"
#include "wizard/clearng.h"
#include "wizard/selmailr.h"
#include "wizard/welcome.h"

#include "DovecotServer.h"
#include "TestSupport.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "detect/SpamDatabase.h"
#include "platform/Autostart.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "run/ClearingRun.h"
#include "run/trashstore.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using platform::Button;
using testsupport::Boxes;
using testsupport::DovecotServer;
using testsupport::Slurp;
using testsupport::Spit;
using wizard::TWizard;

namespace {

const char* const kDatabase = "[Alpha Mail]\r\nEXEName=alpha\r\n[Web Mail]\r\nEXEName=none\r\n"
                              "[Quiet Mail]\r\nEXEName=quiet\r\nTriggering=no\r\n";

class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        base::State() = {};
        settings::Settings() = {};
        Spit(dir_.file(base::kMailerDatabaseName), kDatabase);
        run::Hooks() = {};
        run::Hooks().finishActivity = [this] {
            ++finished_;
            // As the program does in tray mode: the record goes back to the file's values.
            base::State().wizardLoaded = false;
            settings::LoadSettings();
        };
        run::Hooks().reviewTrash = [this] { ++reviews_; };
        run::Hooks().endProgram = [] {};
        run::Hooks().collectMail = [](const run::StatusLine&) {};
    }
    void TearDown() override
    {
        TWizard::Reset();
        run::Hooks() = {};
        base::State() = {};
    }
    static TWizard& w() { return TWizard::Instance(); }
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        b->click();
    }
    // Opens the wizard and goes forward to page n (1 to 6) with valid values.
    void walkTo(int n)
    {
        w().Open("Version: 0.1.0");
        if (n == 1)
            return;
        click(w().Welcome()->btnNext);
        if (n == 2)
            return;
        Boxes().answers.push_back(Button::Ignore); // no program file located
        click(w().SelectMailer()->btnNext);
        if (n == 3)
            return;
        w().MailBox()->txtPOP3ServerAddress->setText("pop.test.example");
        w().MailBox()->txtLogin->setText("alice");
        click(w().MailBox()->btnNext);
        if (n == 4)
            return;
        click(w().Clearing()->btnNext);
        if (n == 5)
            return;
        click(w().MiscOpts()->btnNext);
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : Boxes().shown)
            texts.push_back(b.text);
        return texts;
    }

    testsupport::ProgramDirScope dir_;
    int finished_ = 0, reviews_ = 0;
};

std::vector<std::string> items(QComboBox* c)
{
    std::vector<std::string> v;
    for (int i = 0; i < c->count(); ++i)
        v.push_back(c->itemText(i).toStdString());
    return v;
}

} // namespace

TEST_F(Wizard, PagesFollowEachOtherAndTheirLifetimes)
{
    settings::SettingsProfile().WriteString(settings::kDefaultSection, settings::kLogin, "from-the-file");
    w().Open("Version: 0.1.0");
    wizard::TfrmWelcome* welcome = w().Welcome();
    EXPECT_EQ(w().Current(), welcome);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->windowTitle().toStdString(), base::kProductTitle);
    EXPECT_FALSE(welcome->btnBack->isEnabled());
    EXPECT_FALSE(welcome->btnUnload->isEnabled()) << "unload only in tray mode";
    EXPECT_EQ(settings::Settings().login, "from-the-file") << "page 1 loads the settings";

    click(welcome->btnNext);
    wizard::TfrmSelectMailer* page2 = w().SelectMailer();
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_EQ(items(page2->cboMailerName), (std::vector<std::string>{"Alpha Mail", "Quiet Mail", "Web Mail"}));
    // Back to page 1 and forward again: the settings are not loaded a second time, page 2 is new.
    settings::Settings().login = "edited";
    click(page2->btnBack);
    EXPECT_EQ(w().Current(), welcome);
    click(welcome->btnNext);
    EXPECT_EQ(settings::Settings().login, "edited");
    EXPECT_NE(w().SelectMailer(), nullptr);

    Boxes().answers = {Button::Ignore};
    click(w().SelectMailer()->btnNext);
    wizard::TfrmMailBox* page3 = w().MailBox();
    EXPECT_EQ(w().Current(), page3);
    EXPECT_EQ(page3->txtLogin->text().toStdString(), "edited");
    EXPECT_EQ(page3->txtPOP3ServerAddress->text().toStdString(), wizard::kExampleServer);
    // With no dial-up entries on this system the list holds only the "none" entry.
    EXPECT_EQ(items(page3->cboConnection), (std::vector<std::string>{settings::kNoDialUpConnection}));
    page3->txtLogin->clear();
    EXPECT_FALSE(page3->btnNext->isEnabled()) << "Next needs both server and login";
    page3->txtLogin->setText("alice");
    EXPECT_TRUE(page3->btnNext->isEnabled());
    EXPECT_TRUE(page3->txtPassword->echoMode() == QLineEdit::Password);

    // The help buttons open their pages' topics; page 5 has none.
    click(page3->btnHelp);
    EXPECT_EQ(platform::LastHelpContext(), wizard::kMailBoxHelpContext);
    // F1 opens the focused control's own topic.
    page3->activateWindow();
    page3->txtPassword->setFocus();
    EXPECT_EQ(page3->FocusHelpContext(), wizard::kPasswordHelpContext);
    click(page3->btnNext);
    click(w().Clearing()->btnNext);
    EXPECT_FALSE(w().MiscOpts()->btnHelp->isEnabled());
    // Page 5's close box cancels like the others.
    w().MiscOpts()->close();
    EXPECT_EQ(finished_, 1);
    EXPECT_FALSE(w().MiscOpts()->isVisible());
    EXPECT_EQ(w().Current(), nullptr);
}

TEST_F(Wizard, SpecialGroupAboutBoxAndReviewTrash)
{
    base::State().switches.tray = true;
    w().Open("Version: 0.1.0");
    wizard::TfrmWelcome* welcome = w().Welcome();
    EXPECT_TRUE(welcome->btnUnload->isEnabled());
    click(welcome->btnReviewTrash);
    EXPECT_EQ(reviews_, 1);
    click(welcome->btnAbout);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].text.rfind("Version: 0.1.0\r\n", 0), 0u) << Boxes().shown[0].text;
    EXPECT_NE(Boxes().shown[0].text.find("\r\nGrand total: "), std::string::npos);
    TWizard::Reset();

    base::State().switches.noSpecial = true;
    w().Open("Version: 0.1.0");
    EXPECT_FALSE(w().Welcome()->grpSpecial->isVisible()) << "/i hides the group";
}

TEST_F(Wizard, ScheduleChecksOnNext)
{
    walkTo(4);
    wizard::TfrmClearing* page = w().Clearing();
    Boxes().shown.clear();
    page->optDaily->click();
    page->txtEvery->setText("00:00");
    page->btnNext->click();
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{"The \"Every\" field must be set to 1 minute (00:01) or more"}));
    EXPECT_EQ(w().Current(), page) << "00:00 blocks Next even with Daily chosen";

    Boxes().shown.clear();
    page->txtEvery->setText("24:00");
    page->btnNext->click();
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].text.rfind("Error in TfrmClearing.btnNextClick.", 0), 0u) << Boxes().shown[0].text;
    EXPECT_NE(Boxes().shown[0].text.find("'24:00:00' is not a valid time"), std::string::npos);
    EXPECT_EQ(w().Current(), page);

    // The fields follow the options; Stay connected with a schedule warns.
    EXPECT_TRUE(page->txtDailyTime->isEnabled());
    EXPECT_FALSE(page->txtEvery->isEnabled());
    Boxes().shown.clear();
    page->chkStayConnected->click();
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].helpContext, wizard::kStayConnectedWarningHelpContext);
    page->optOnDemand->click();
    EXPECT_EQ(Boxes().shown.size(), 1u) << "no warning on demand";
    EXPECT_FALSE(page->txtDailyTime->isEnabled());

    page->txtEvery->setText("0:30");
    page->btnNext->click();
    EXPECT_EQ(w().Current(), w().MiscOpts());
    EXPECT_EQ(settings::Settings().schedule, settings::Schedule::OnDemand);
    EXPECT_TRUE(settings::Settings().stayConnected);
    EXPECT_EQ(settings::Settings().frequency, "0:30");
}

TEST_F(Wizard, CollectOptionNeedsADrivableLocatedProgram)
{
    struct Case {
        const char* mailer;
        bool located;
        const char* error;
    };
    const Case cases[] = {
        {"Web Mail", false, "This cannot be checked because the e-mail program selected is Unlisted or not capable of being triggered to collect mail."},
        {"Quiet Mail", false, "This cannot be checked because the e-mail program selected is Unlisted or not capable of being triggered to collect mail."},
        {"Alpha Mail", false, "This cannot be checked because you did not select and/or locate an e-mail program. Press \"Back\" a couple of times if you want to resolve this."},
        {"Alpha Mail", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mailer) + (c.located ? " located" : ""));
        const std::string program = dir_.file("alpha");
        if (c.located) {
            Spit(program, "#!/bin/sh\n");
            settings::SaveMailerPath("Alpha Mail", program);
        }
        settings::SettingsProfile().WriteString(settings::kDefaultSection, settings::kMailerChoice, c.mailer);
        settings::SettingsProfile().WriteBool(settings::kDefaultSection, settings::kCollectMailAfterwards, false);
        walkTo(4);
        wizard::TfrmClearing* page = w().Clearing();
        Boxes().shown.clear();
        page->chkCollect->click();
        if (c.error) {
            ASSERT_EQ(boxTexts(), (std::vector<std::string>{c.error}));
            EXPECT_FALSE(page->chkCollect->isChecked());
        } else {
            EXPECT_TRUE(Boxes().shown.empty());
            EXPECT_TRUE(page->chkCollect->isChecked());
        }
        TWizard::Reset();
    }
}

TEST_F(Wizard, OwnAddressesAddedThenBackAndNextAreGone)
{
    Spit(dir_.file(base::kOwnAddressesFileName), "me@home.example\r\n");
    walkTo(5);
    wizard::TfrmMiscOpts* page = w().MiscOpts();
    page->txtAddress->setText("no-at-sign.example");
    EXPECT_FALSE(page->btnAdd->isEnabled()) << "an address without @ cannot be added";
    page->txtAddress->setText("me@work.example");
    click(page->btnAdd);
    EXPECT_EQ(page->lstMyAddresses->count(), 2);
    EXPECT_TRUE(page->txtAddress->text().isEmpty());
    // A double click removes and puts the entry back into the field.
    page->lstMyAddresses->setCurrentRow(0);
    emit page->lstMyAddresses->itemDoubleClicked(page->lstMyAddresses->item(0));
    EXPECT_EQ(page->txtAddress->text().toStdString(), "me@home.example");

    click(page->btnBack);
    click(w().Clearing()->btnNext);
    EXPECT_NE(w().MiscOpts(), page);
    ASSERT_EQ(w().MiscOpts()->lstMyAddresses->count(), 1);
    EXPECT_EQ(w().MiscOpts()->lstMyAddresses->item(0)->text().toStdString(), "me@home.example");
}

TEST_F(Wizard, AddressInBothListsBlocksFinishAndCancelWritesNothing)
{
    base::State().switches.tray = true;
    walkTo(6);
    wizard::TfrmUnwanted* page = w().Unwanted();
    page->txtAddress->setText("zed@spam.example");
    click(page->btnAddReject);
    page->txtAddress->setText("able@spam.example");
    click(page->btnAddReject);
    EXPECT_EQ(page->lstAlwaysReject->item(0)->text().toStdString(), "able@spam.example") << "kept sorted";
    Boxes().shown.clear();
    page->txtAddress->setText("zed@spam.example");
    click(page->btnAddAccept);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"The address zed@spam.example is in both lists"}));
    EXPECT_EQ(page->lstAlwaysReject->currentRow(), 1);
    EXPECT_EQ(page->lstAlwaysAccept->currentRow(), 0);

    Boxes().shown.clear();
    click(page->btnNext); // Finish
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"The address zed@spam.example is in both lists"}));
    EXPECT_EQ(w().Current(), page);
    EXPECT_FALSE(std::filesystem::exists(dir_.file(base::kAlwaysRejectFileName)));
    EXPECT_EQ(settings::SettingsProfile().ReadString(settings::kDefaultSection, settings::kLogin, "none"), "none");

    settings::Settings().login = "typed but cancelled";
    click(page->btnExit);
    EXPECT_EQ(finished_, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file(base::kAlwaysRejectFileName)));
    EXPECT_EQ(settings::SettingsProfile().ReadString(settings::kDefaultSection, settings::kLogin, "none"), "none");
    w().Open("Version: 0.1.0");
    click(w().Welcome()->btnNext);
    Boxes().answers = {Button::Ignore};
    click(w().SelectMailer()->btnNext);
    EXPECT_TRUE(w().MailBox()->txtLogin->text().isEmpty() ||
                w().MailBox()->txtLogin->text().toStdString() == wizard::kExampleLogin)
        << "the file's (empty) login, not the cancelled edit";
}

TEST_F(Wizard, AListThatCannotBeWrittenKeepsTheWizardOnPage6)
{
    walkTo(6);
    std::filesystem::create_directory(dir_.file(base::kAlwaysAcceptFileName)); // a folder in its place
    Boxes().shown.clear();
    click(w().Unwanted()->btnNext);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].text.rfind("Error in TfrmUnwanted.btnFinishClick.", 0), 0u) << Boxes().shown[0].text;
    EXPECT_EQ(w().Current(), w().Unwanted());
    EXPECT_TRUE(w().Unwanted()->isVisible());
    EXPECT_EQ(finished_, 0);
}

TEST_F(Wizard, EveryHelpContextOpensItsOwnTopic)
{
    std::filesystem::create_directory_symlink(std::string(SORRELIND_SOURCE_DIR) + "/data/help", dir_.file("help"));
    // Every numbered topic the program's boxes and pages name.
    const int contexts[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 18, 19, 21, 22, 25, 26, 27, 32, 33, 36, 40,
                            1999, 9100, 9900, 9902, 9903, 9904, 9905, 9907};
    for (int c : contexts)
        EXPECT_EQ(platform::HelpTopicFile(c), dir_.file("help/topic-" + std::to_string(c) + ".html")) << c;
    EXPECT_EQ(platform::HelpTopicFile(12345), dir_.file("help/index.html")) << "a missing topic opens the contents";
}

TEST_F(Wizard, WalkToFinishThenClearTheMailboxWithWhatTheWizardWrote)
{
    if (auto reason = DovecotServer::SkipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    std::filesystem::copy_file(std::string(SORRELIND_BINARY_DIR) + "/spambase.dat", dir_.file("spambase.dat"));
    detect::ClearHeldDatabaseSequence();
    const std::string friendly = "From: Friend <friend@example.org>\r\nTo: alice@example.org\r\nSubject: lunch\r\n"
                                 "Message-ID: <l.1@example.org>\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\nSee you.\r\n";
    const std::string pest = "From: Pest <pest@nuisance.example>\r\nTo: alice@example.org\r\nSubject: hello again\r\n"
                             "Message-ID: <p.1@nuisance.example>\r\nDate: Fri, 11 Dec 2026 10:00:00 +0000\r\n\r\nHi.\r\n";
    DovecotServer server({{"alice", "secret", {friendly, pest}}});

    walkTo(3);
    wizard::TfrmMailBox* box = w().MailBox();
    box->txtPOP3ServerAddress->setText("127.0.0.1");
    box->txtPort->setText(QString::number(server.Pop3Port()));
    box->cboSecurity->setCurrentIndex(box->cboSecurity->findData("starttls"));
    box->txtCAFile->setText(QString::fromStdString(server.CAFile()));
    box->txtLogin->setText("alice");
    box->txtPassword->setText("wrong");
    Boxes().shown.clear();
    click(box->btnTestConnection);
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Error);
    EXPECT_NE(Boxes().shown[0].text.find("-ERR"), std::string::npos) << Boxes().shown[0].text;
    box->txtPassword->setText("secret");
    click(box->btnTestConnection);
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[1].text, "Logged in to 127.0.0.1:" + std::to_string(server.Pop3Port()) +
                                         " as alice. 2 messages are waiting.");
    EXPECT_EQ(server.MessageFiles("alice").size(), 2u) << "the test changes nothing on the server";
    click(box->btnNext);

    w().Clearing()->optOnDemand->click();
    w().Clearing()->chkReviewTrash->setChecked(false);
    click(w().Clearing()->btnNext);
    w().MiscOpts()->txtAddress->setText("alice@example.org");
    click(w().MiscOpts()->btnAdd);
    click(w().MiscOpts()->btnNext);
    w().Unwanted()->txtAddress->setText("pest@nuisance.example");
    click(w().Unwanted()->btnAddReject);
    click(w().Unwanted()->btnNext); // Finish
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(w().Current(), nullptr);
    EXPECT_EQ(Slurp(dir_.file(base::kAlwaysRejectFileName)), "pest@nuisance.example\r\n");
    EXPECT_EQ(Slurp(dir_.file(base::kOwnAddressesFileName)), "alice@example.org\r\n");

    // A run with nothing but the files the wizard wrote: the settings read afresh from the file.
    settings::Settings() = {};
    settings::LoadSettings();
    base::State().switches.run = true;
    run::ClearingRun clearing;
    clearing.ErrorShowSeconds = clearing.RetryWaitSeconds = 0.01;
    clearing.Perform();
    EXPECT_EQ(clearing.Outcome(), run::RunOutcome::Completed) << Slurp(dir_.file("DebugLog.txt"));
    const auto left = server.MessageFiles("alice");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Slurp(left[0]), friendly);
    run::TrashStore trash;
    trash.LoadTrash();
    EXPECT_EQ(trash.recordCount(), 1);
}

TEST_F(Wizard, CancelDuringAWholeDiskSearchStopsTheSearchAndKeepsTheWizard)
{
    Spit(dir_.file(base::kMailerDatabaseName), "[Nowhere Mail]\r\nEXEName=no-such-mail-program-xyzzy\r\n");
    walkTo(2);
    wizard::TfrmSelectMailer* page = w().SelectMailer();
    bool waitShown = false, navigationOff = false;
    // The window keeps running during the search: a timer fires inside it and presses Cancel.
    QTimer::singleShot(30, page, [&] {
        waitShown = page->lblPleaseWait->isVisible() && !page->cboMailerPaths->isVisible();
        navigationOff = !page->btnNext->isEnabled() && !page->btnBack->isEnabled() && !page->btnScan->isEnabled();
        page->btnExit->click();
    });
    Boxes().shown.clear();
    click(page->btnScan);
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(navigationOff);
    EXPECT_TRUE(Boxes().shown.empty()) << "a stopped search offers no other method";
    EXPECT_EQ(finished_, 0) << "Cancel stopped the search, not the wizard";
    EXPECT_EQ(w().Current(), page);
    EXPECT_TRUE(page->btnNext->isEnabled());
    EXPECT_TRUE(page->cboMailerPaths->isVisible());
    EXPECT_FALSE(page->lblPleaseWait->isVisible());
}

TEST_F(Wizard, StartWithTheDesktopSessionIsWrittenByFinishOnly)
{
    testsupport::TempDir config;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The template sits where a build tree keeps the shipped data: beside the program.
    std::filesystem::copy_file(std::string(SORRELIND_SOURCE_DIR) + "/data/desktop/" + platform::kAutostartTemplateName,
                               platform::ExecutableDirectory() + platform::kAutostartTemplateName,
                               std::filesystem::copy_options::overwrite_existing);
    walkTo(4);
    EXPECT_FALSE(w().Clearing()->chkStartWithSession->isChecked());
    w().Clearing()->chkStartWithSession->click();
    click(w().Clearing()->btnExit);
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath())) << "Cancel writes nothing";

    walkTo(4);
    w().Clearing()->chkStartWithSession->click();
    click(w().Clearing()->btnNext);
    click(w().MiscOpts()->btnNext);
    click(w().Unwanted()->btnNext);
    EXPECT_TRUE(platform::StartsWithSession());
    std::filesystem::remove(platform::ExecutableDirectory() + platform::kAutostartTemplateName);
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
