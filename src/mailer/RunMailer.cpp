#include "mailer/RunMailer.h"

#include "base/deblog.h"
#include "base/PathOfF.h"
#include "base/replace.h"
#include "mailer/menuclck.h"
#include "platform/DelaySec.h"
#include "platform/DesktopEntry.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/Shell.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

namespace mailer {

namespace {

constexpr const char* kTooComplex = "Too many/Too complex windows currently open. Try closing some Applications";
constexpr const char* kPasswordStandIn = "<Possible Password - not reported>";

std::string cut(std::string text)
{
    if (text.size() > kWindowTextLength)
        text.resize(kWindowTextLength);
    return text;
}

std::string titleOf(platform::WindowHandle w) { return w ? cut(platform::desktop().WindowTitle(w)) : std::string(); }
std::string classOf(platform::WindowHandle w) { return w ? cut(platform::desktop().WindowClass(w)) : std::string(); }

// A pair passes when its contained value occurs in the text, or the text is not empty and equals
// its exact value, or neither value is set.
bool pairPasses(const std::string& text, const std::string& exact, const std::string& contained)
{
    if (!contained.empty() && text.find(contained) != std::string::npos)
        return true;
    if (!text.empty() && text == exact)
        return true;
    return exact.empty() && contained.empty();
}

void warnTooComplex() { platform::ShowBox(platform::BoxKind::Error, kTooComplex, platform::Button::Ok); }

// Visits the window and its descendants depth first; `visit` returns false to stop testing
// (the visit still goes through the rest of this top-level window, as the warnings need).
void visitTree(platform::WindowHandle window, int depth, const std::function<void(platform::WindowHandle, int)>& visit)
{
    visit(window, depth);
    for (platform::WindowHandle child : platform::desktop().ChildWindows(window))
        visitTree(child, depth + 1, visit);
    if (depth >= kDeepestQuietNesting)
        warnTooComplex();
}

void appendMenuLines(platform::MenuHandle menu, int depth, std::string& out)
{
    // Menus nest a few levels; a deeper chain is a loop in what the program reports.
    constexpr int kDeepestMenu = 8;
    platform::Desktop& d = platform::desktop();
    const int count = d.MenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        out += std::string(4 * static_cast<std::size_t>(depth), ' ') + d.MenuItemText(menu, i).substr(0, kMenuTextLength);
        const platform::MenuHandle sub = d.SubMenu(menu, i);
        if (sub != 0 && depth < kDeepestMenu) {
            out += "\r\n";
            appendMenuLines(sub, depth + 1, out);
        }
        out += "\r\n";
        // Reading a menu may have opened it on the screen: close it before the next one.
        if (depth == 0)
            d.CloseMenus();
    }
}

std::string replacePlaceholders(std::string step, const settings::SettingsRecord& s)
{
    step = base::ReplaceAll("%POP3Server%", step, s.pop3ServerAddress);
    step = base::ReplaceAll("%Login%", step, s.login);
    return base::ReplaceAll("%DialUpConnection%", step, s.connection);
}

// Starts the program at the path: a desktop entry by its Exec line, a program file in its own
// folder. Returns the shell's result (above 32 is success).
int startProgram(const std::string& path)
{
    if (platform::IsDesktopEntry(path)) {
        const platform::EntryCommand c = platform::DesktopEntryCommand(path);
        if (c.program.empty())
            return platform::kShellFileNotFound;
        return platform::OpenWithShell(c.program, c.parameters, c.directory, platform::ShowMode::Normal);
    }
    return platform::OpenWithShell(path, "", base::FileDirectory(path), platform::ShowMode::Normal);
}

void fail(const std::string& text)
{
    base::WriteLog("Failed: " + text);
    platform::ShowBox(platform::BoxKind::Error, text, platform::Button::Ok);
}

} // namespace

bool WindowMatches(const WindowRules& rules, platform::WindowHandle window)
{
    platform::Desktop& d = platform::desktop();
    // The menus to drive are those of the main window; a dialog of the program often shares
    // its class and words of its title.
    if (d.IsDialog(window))
        return false;
    const platform::WindowHandle parent = d.ParentWindow(window);
    const platform::WindowHandle grandparent = parent ? d.ParentWindow(parent) : 0;
    return pairPasses(titleOf(window), "", rules.textContains) &&
           pairPasses(classOf(window), rules.classExact, rules.classContains) &&
           pairPasses(titleOf(parent), rules.parentTextExact, "") &&
           pairPasses(titleOf(grandparent), rules.parentParentTextExact, "");
}

platform::WindowHandle FindMailerWindow(const std::string& name)
{
    const WindowRules rules = ReadWindowRules(name);
    platform::WindowHandle found = 0;
    for (platform::WindowHandle top : platform::desktop().TopLevelWindows()) {
        visitTree(top, 0, [&](platform::WindowHandle w, int) {
            if (!found && WindowMatches(rules, w))
                found = w;
        });
        if (found)
            break;
    }
    return found;
}

std::string DumpWindows()
{
    platform::Desktop& d = platform::desktop();
    if (const std::string why = d.Unavailable(); !why.empty())
        return "No windows: " + why + "\r\n";
    std::string out;
    for (platform::WindowHandle top : d.TopLevelWindows()) {
        visitTree(top, 0, [&](platform::WindowHandle w, int depth) {
            const std::string title = d.IsPasswordField(w) ? kPasswordStandIn : titleOf(w);
            out += std::to_string(w) + std::string(4 * static_cast<std::size_t>(depth), ' ') + " " + title + "|" +
                   classOf(w) + "\r\n";
            if (depth != 0)
                return;
            if (const platform::MenuHandle bar = d.MenuBar(w); bar != 0) {
                out += "MENU>\r\n";
                appendMenuLines(bar, 0, out);
                out += "<MENU\r\n";
            }
        });
    }
    return out;
}

void CollectMail(const StatusLine& status, std::chrono::milliseconds startTimeout)
{
    const StatusLine show = status ? status : StatusLine([](const std::string& s) { base::WriteLog(s); });
    const settings::SettingsRecord& s = settings::Settings();
    const std::string name = s.mailerChoice;
    const CollectionEntry entry = ReadCollectionEntry(name);

    if (!entry.triggering) {
        base::WriteLog(name + " cannot be driven to collect mail");
        return;
    }

    // The program's own command line needs no window and works on any desktop.
    if (!entry.collectCommand.empty()) {
        const platform::EntryCommand c = platform::SplitCommandLine(replacePlaceholders(entry.collectCommand, s));
        show("Sending " + c.program + " " + c.parameters);
        if (platform::OpenWithShell(c.program, c.parameters, "", platform::ShowMode::Normal) <= 32)
            fail("The command " + entry.collectCommand + " of " + name + " could not be started");
        return;
    }
    if (const std::string why = platform::desktop().Unavailable(); !why.empty()) {
        fail(why + ", so " + name + " cannot be made to collect mail");
        return;
    }
    // Without a rule every window would match: another program's menus must never be driven.
    if (entry.rules.empty()) {
        fail("The e-mail program " + name + " has no window rules in MAILER.DAT, so its window cannot be found");
        return;
    }

    platform::WindowHandle window = FindMailerWindow(name);
    const bool started = window == 0;
    if (started) {
        const std::string path = settings::SettingsProfile().ReadString(name, settings::kEXEPath, "");
        show("Starting " + name);
        if (startProgram(path) <= 32) {
            fail(name + " could not be started from \"" + path + "\". Locate it on the e-mail program page of the properties");
            return;
        }
        show("Waiting for " + name + " to start");
        const auto deadline = std::chrono::steady_clock::now() + startTimeout;
        while ((window = FindMailerWindow(name)) == 0 && std::chrono::steady_clock::now() < deadline)
            platform::WaitUntil(std::chrono::steady_clock::now() + kStartPause, nullptr);
        if (window == 0) {
            fail(name + " did not show its window within " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(startTimeout).count()) +
                 " seconds. Check its location on the e-mail program page of the properties");
            return;
        }
    }
    show(name + " active");
    if (started) {
        show("Allowing " + std::to_string(entry.delay) + " seconds for settling");
        platform::WaitSeconds(entry.delay);
    }

    std::string steps[3];
    for (int i = 0; i < 3; ++i)
        steps[i] = replacePlaceholders(entry.menu[i], s);
    show("Sending " + steps[0] + ", " + steps[1] + ", " + steps[2]);
    const std::string failed = WalkMenu(window, steps[0], steps[1], steps[2]);
    if (!failed.empty()) {
        base::WriteLog("Failed: " + failed);
        platform::ShowBox(platform::BoxKind::Error, "The menu step " + failed + " failed", platform::Button::Ok);
    }
}

} // namespace mailer
