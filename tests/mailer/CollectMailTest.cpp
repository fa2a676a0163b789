// The mail collection over a desktop held in memory: the window search by its rules, the menu
// walk, the dump, and CollectMail's whole sequence with the shell recorded.

#include "mailer/RunMailer.h"
#include "mailer/menuclck.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "platform/Desktop.h"
#include "platform/Shell.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace mailer;
using platform::InMemoryDesktop;
using testsupport::Boxes;
using testsupport::ProgramDirScope;
using testsupport::Slurp;
using testsupport::Spit;

namespace {

using Item = InMemoryDesktop::Item;
using Window = InMemoryDesktop::Window;

Item leaf(std::string text, std::int64_t id) { return Item{std::move(text), {}, false, id}; }
Item sub(std::string text, std::vector<Item> items, std::int64_t id) { return Item{std::move(text), std::move(items), true, id}; }

std::vector<Item> mailMenu()
{
    return {sub("File", {leaf("Get Messages\tCtrl+G", 11), leaf("", 12), leaf("Quit", 13)}, 10),
            sub("Message",
                {sub("Receive", {leaf("From All Accounts", 31), leaf("From alice at pop.example.test", 32)}, 21),
                 leaf("Compose", 22)},
                20),
            leaf("Send All", 40)};
}

Window mailWindow(platform::WindowHandle handle = 500)
{
    return Window{handle, "Inbox - Mail", "MailMain", false, true, mailMenu(), {}};
}

// Installs a fresh in-memory desktop for the life of the object and gives access to it.
class DesktopScope {
public:
    DesktopScope()
    {
        auto d = std::make_unique<InMemoryDesktop>();
        desktop_ = d.get();
        previous_ = platform::setDesktop(std::move(d));
    }
    ~DesktopScope() { platform::setDesktop(std::move(previous_)); }
    InMemoryDesktop& operator*() { return *desktop_; }
    InMemoryDesktop* operator->() { return desktop_; }

private:
    InMemoryDesktop* desktop_;
    std::unique_ptr<platform::Desktop> previous_;
};

void writeMailerSection(const ProgramDirScope& dir, const std::string& keys)
{
    Spit(dir.file(base::kMailerDatabaseName), "[Mail]\r\n" + keys);
}

} // namespace

TEST(FindMailerWindow, EachRuleKindFindsItsWindowInVisitingOrder)
{
    ProgramDirScope dir;
    DesktopScope desktop;
    Window tree{601, "Folder tree", "MailTree", false, false, {}, {{602, "Deep pane", "MailPane", false, false, {}, {}}}};
    Window main = mailWindow(600);
    main.children = {tree};
    desktop->windows = {
        {100, "Notes - Editor", "Editor", false, false, {}, {{101, "Folder tree", "MailTree", false, false, {}, {}}}},
        // A dialog of the program above its main window, of its class and with its words.
        {550, "Password for Inbox - Mail", "MailMain", false, false, {}, {}, true},
        main,
        mailWindow(700),
        {800, std::string(99, 'x') + "Late Mail", "Long", false, false, {}, {}},
    };
    const struct {
        const char* name;
        std::string rules;
        platform::WindowHandle expected;
    } cases[] = {
        {"class.exact takes the topmost of its class that is no dialog, before its own children", "class.exact=MailMain\r\n", 600},
        {"class.contains passes a part of the class name", "class.contains=Mail\r\n", 101},
        {"text.contains passes a part of the title", "text.contains=Inbox\r\n", 600},
        {"parent title picks the child of that parent", "class.exact=MailTree\r\nparent.text.exact=Inbox - Mail\r\n", 601},
        {"grandparent title", "parent.parent.text.exact=Inbox - Mail\r\n", 602},
        {"a top-level window has no parent to pass", "class.exact=MailMain\r\nparent.text.exact=Inbox - Mail\r\n", 0},
        {"comparisons are case-sensitive", "class.exact=mailmain\r\n", 0},
        {"titles are cut at 99 characters", "text.contains=Late\r\n", 0},
        {"either value of a pair passes", "class.exact=Long\r\nclass.contains=Nothing\r\n", 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeMailerSection(dir, c.rules);
        EXPECT_EQ(FindMailerWindow("Mail"), c.expected);
    }
    EXPECT_TRUE(Boxes().shown.empty());
}

TEST(FindMailerWindow, WindowsNestedNineLevelsDeepWarnOnceEach)
{
    ProgramDirScope dir;
    DesktopScope desktop;
    // A chain of top-level window and ten descendants: depths 9 and 10 warn.
    Window chain{1010, "level 10", "Deep", false, false, {}, {}};
    for (platform::WindowHandle h = 1009; h >= 1000; --h)
        chain = Window{h, "level " + std::to_string(h - 1000), "Deep", false, false, {}, {chain}};
    desktop->windows = {chain, mailWindow()};
    writeMailerSection(dir, "class.exact=MailMain\r\n");
    EXPECT_EQ(FindMailerWindow("Mail"), 500u);
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].text, "Too many/Too complex windows currently open. Try closing some Applications");
}

TEST(WalkMenu, StepsFindTheItemOrNameTheStepThatFailed)
{
    ProgramDirScope dir;
    DesktopScope desktop;
    desktop->windows = {mailWindow(), {900, "No menus", "Plain", false, false, {}, {}}};
    const struct {
        const char* name;
        platform::WindowHandle window;
        std::string s1, s2, s3;
        std::string failed;
        std::string chosen; // "" when nothing may be chosen
    } cases[] = {
        {"one step: an item of the menu bar", 500, "Send All", "", "", "", "Send All"},
        {"two steps, with mnemonic markers", 500, "&File", "&Get Messages", "", "", "Get Messages\tCtrl+G"},
        {"three steps through a submenu", 500, "Message", "Receive", "alice at pop", "", "From alice at pop.example.test"},
        {"an empty step 1 looks in the menu bar", 500, "", "Send All", "", "", "Send All"},
        {"step 3 fails under a submenu", 500, "Message", "Receive", "Bob", "Bob", ""},
        {"step 2 fails", 500, "File", "Nothing", "", "Nothing", ""},
        {"step 1 fails and is named", 500, "Tools", "Send All", "", "Tools", ""},
        {"no menu bar: step 1 fails", 900, "File", "Get", "", "File", ""},
        {"all steps empty: nothing happens", 500, "", "", "", "", ""},
        {"comparison is case-sensitive", 500, "file", "", "", "file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->chosen.clear();
        desktop->closings = 0;
        EXPECT_EQ(WalkMenu(c.window, c.s1, c.s2, c.s3), c.failed);
        // Menus opened on the way to a failed step are closed again; a choice closes them itself.
        EXPECT_EQ(desktop->closings, c.failed.empty() ? 0 : 1);
        if (c.chosen.empty()) {
            EXPECT_TRUE(desktop->chosen.empty());
        } else {
            ASSERT_EQ(desktop->chosen.size(), 1u);
            EXPECT_EQ(desktop->chosen[0].text, c.chosen);
            EXPECT_EQ(desktop->chosen[0].window, c.window);
        }
    }
    EXPECT_EQ(StepAsItemText("Save && &Close"), "Save & Close");
}

TEST(WalkMenu, LogsHandlesPositionAndIdentifier)
{
    ProgramDirScope dir;
    DesktopScope desktop;
    desktop->windows = {mailWindow()};
    EXPECT_EQ(WalkMenu(500, "Message", "Receive", "All"), "");
    const std::string log = Slurp(base::DebugLogPath());
    // Menu bar 1, the Message menu 2, the Receive submenu 3, a leaf item -1; position 0, id 31.
    for (const char* entry : {": mc1 1\r\n", ": mc2 2\r\n", ": mc3 3\r\n", ": mc4 -1\r\n", ": mp 0\r\n", ": mc5 31\r\n"})
        EXPECT_NE(log.find(entry), std::string::npos) << entry << " in\n" << log;
}

TEST(DumpWindows, ListsWindowsByDepthWithTheMenusOfTopLevelWindows)
{
    ProgramDirScope dir;
    DesktopScope desktop;
    Window main{500, "Inbox - Mail", "MailMain", false, true,
                {sub("File", {leaf("Get Messages", 11), sub("Recent", {leaf("one", 15)}, 14)}, 10), leaf("Help", 30)},
                {{501, "Login", "MailLogin", false, false, {}, {{502, "secret", "Entry", true, false, {}, {}}}}}};
    desktop->windows = {main, {600, "Editor", "Edit", false, false, {}, {}}};
    EXPECT_EQ(DumpWindows(),
              "500 Inbox - Mail|MailMain\r\n"
              "MENU>\r\n"
              "File\r\n"
              "    Get Messages\r\n"
              "    Recent\r\n"
              "        one\r\n"
              "\r\n"
              "\r\n"
              "Help\r\n"
              "<MENU\r\n"
              "501     Login|MailLogin\r\n"
              "502         <Possible Password - not reported>|Entry\r\n"
              "600 Editor|Edit\r\n");
    // Each menu of the menu bar is closed before the next is read.
    EXPECT_EQ(desktop->closings, 2);
    desktop->unavailable = "no X11";
    EXPECT_EQ(DumpWindows(), "No windows: no X11\r\n");
}

namespace {

// A desktop with the mail program not yet running, a shell that "starts" it by adding its
// window, and the statuses CollectMail shows.
struct CollectFixture {
    ProgramDirScope dir;
    DesktopScope desktop;
    std::vector<std::string> statuses;

    CollectFixture()
    {
        settings::Settings() = settings::SettingsRecord{};
        settings::Settings().mailerChoice = "Mail";
        settings::Settings().login = "alice";
        settings::Settings().pop3ServerAddress = "pop.example.test";
        settings::SettingsProfile().WriteString("Mail", settings::kEXEPath, "/opt/mail/bin/mailprog");
        platform::ClearShellRequests();
        platform::SetShellHandler([this](const platform::ShellRequest& r) {
            recorded.push_back(r);
            desktop->windows.push_back(mailWindow());
            return platform::kShellOk;
        });
    }
    ~CollectFixture() { platform::SetShellHandler({}); }

    void collect(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        CollectMail([this](const std::string& s) { statuses.push_back(s); }, timeout);
    }

    std::vector<platform::ShellRequest> recorded;
};

} // namespace

TEST(CollectMail, StartsTheProgramInItsFolderWaitsTheDelayAndChoosesTheItem)
{
    CollectFixture f;
    writeMailerSection(f.dir, "class.exact=MailMain\r\nDelay=0\r\nCollectMenu1=&Message\r\n"
                              "CollectMenu2=Receive\r\nCollectMenu3=%Login% at %POP3Server%\r\n");
    f.collect();
    ASSERT_EQ(f.recorded.size(), 1u);
    EXPECT_EQ(f.recorded[0].file, "/opt/mail/bin/mailprog");
    EXPECT_EQ(f.recorded[0].parameters, "");
    EXPECT_EQ(f.recorded[0].directory, "/opt/mail/bin/");
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"Starting Mail", "Waiting for Mail to start", "Mail active",
                                                    "Allowing 0 seconds for settling",
                                                    "Sending &Message, Receive, alice at pop.example.test"}));
    ASSERT_EQ(f.desktop->chosen.size(), 1u);
    EXPECT_EQ(f.desktop->chosen[0].text, "From alice at pop.example.test");
    EXPECT_TRUE(Boxes().shown.empty());

    // Running now: neither started again nor given the delay.
    f.statuses.clear();
    f.collect();
    EXPECT_EQ(f.recorded.size(), 1u);
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"Mail active", "Sending &Message, Receive, alice at pop.example.test"}));
    EXPECT_EQ(f.desktop->chosen.size(), 2u);
}

TEST(CollectMail, PlaceholdersAreAllReplacedAndAFailedStepIsReported)
{
    CollectFixture f;
    f.desktop->windows = {mailWindow()};
    writeMailerSection(f.dir, "class.exact=MailMain\r\nCollectMenu1=%Login%/%Login% via %DialUpConnection%\r\n");
    f.collect();
    EXPECT_TRUE(f.recorded.empty());
    ASSERT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(Boxes().shown[0].text, "The menu step alice/alice via  failed");
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Error);
    EXPECT_NE(Slurp(base::DebugLogPath()).find(": Failed: alice/alice via \r\n"), std::string::npos);
    EXPECT_TRUE(f.desktop->chosen.empty());

    Boxes().shown.clear();
    writeMailerSection(f.dir, "class.exact=MailMain\r\n");
    f.collect();
    EXPECT_TRUE(Boxes().shown.empty()) << "all steps empty: nothing sent, nothing reported";
    EXPECT_TRUE(f.desktop->chosen.empty());
}

TEST(CollectMail, DesktopEntriesStartByTheirExecLine)
{
    CollectFixture f;
    Spit(f.dir.file("mail.desktop"), "[Desktop Entry]\nName=Mail\nExec=\"/opt/my mail/mailprog\" --online %U\nPath=/srv\n");
    settings::SettingsProfile().WriteString("Mail", settings::kEXEPath, f.dir.file("mail.desktop"));
    writeMailerSection(f.dir, "class.exact=MailMain\r\nDelay=0\r\nCollectMenu1=Send All\r\n");
    f.collect();
    ASSERT_EQ(f.recorded.size(), 1u);
    EXPECT_EQ(f.recorded[0].file, "/opt/my mail/mailprog");
    EXPECT_EQ(f.recorded[0].parameters, "--online");
    EXPECT_EQ(f.recorded[0].directory, "/srv");
    EXPECT_EQ(f.desktop->chosen.size(), 1u);
}

TEST(CollectMail, RefusesWhatItCannotDoSafely)
{
    const struct {
        const char* name;
        std::string section;
        std::string unavailable;
        bool shellFails;
        std::string box; // "" for no box
    } cases[] = {
        {"without window rules no window is driven", "CollectMenu1=Send All\r\n", "", false,
         "The e-mail program Mail has no window rules in MAILER.DAT, so its window cannot be found"},
        {"a desktop without X11", "class.exact=MailMain\r\nCollectMenu1=Send All\r\n", "needs X11", false,
         "needs X11, so Mail cannot be made to collect mail"},
        {"a program that cannot be started", "class.exact=MailMain\r\nCollectMenu1=Send All\r\n", "", true,
         "Mail could not be started from \"/opt/mail/bin/mailprog\". Locate it on the e-mail program page of the properties"},
        {"a window that never appears", "class.exact=Other\r\nCollectMenu1=Send All\r\n", "", false,
         "Mail did not show its window within 0 seconds. Check its location on the e-mail program page of the properties"},
        {"a program that cannot be driven", "Triggering=no\r\nclass.exact=MailMain\r\nCollectMenu1=Send All\r\n", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectFixture f;
        Boxes().shown.clear();
        f.desktop->unavailable = c.unavailable;
        if (c.shellFails)
            platform::SetShellHandler([](const platform::ShellRequest&) { return platform::kShellFileNotFound; });
        writeMailerSection(f.dir, c.section);
        f.collect(std::chrono::milliseconds(300));
        if (c.box.empty()) {
            EXPECT_TRUE(Boxes().shown.empty());
        } else {
            ASSERT_EQ(Boxes().shown.size(), 1u);
            EXPECT_EQ(Boxes().shown[0].text, c.box);
        }
        EXPECT_TRUE(f.desktop->chosen.empty());
    }
}

TEST(CollectMail, ACollectCommandIsRunInsteadOfTheMenus)
{
    CollectFixture f;
    f.desktop->unavailable = "Wayland only";
    writeMailerSection(f.dir, "CollectCommand=claws-mail --receive-all\r\nCollectMenu1=Send All\r\n");
    f.collect();
    ASSERT_EQ(f.recorded.size(), 1u);
    EXPECT_EQ(f.recorded[0].file, "claws-mail");
    EXPECT_EQ(f.recorded[0].parameters, "--receive-all");
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"Sending claws-mail --receive-all"}));
    EXPECT_TRUE(Boxes().shown.empty());
    EXPECT_TRUE(f.desktop->chosen.empty());
}
