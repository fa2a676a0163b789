#pragma once
// The mail collection: after a clearing run, find the user's e-mail program on the desktop
// (starting it when it does not run), and make it collect the remaining mail, either through
// its menus (the menu path of MAILER.DAT) or through its own command line (CollectCommand).
// Also the dump of all windows and menus that "/m" writes into the debug log.

#include "mailer/MailerSection.h"
#include "platform/Desktop.h"

#include <chrono>
#include <functional>
#include <string>

namespace mailer {

// Titles and class names are compared and dumped over at most this many characters.
inline constexpr std::size_t kWindowTextLength = 99;
// Windows nested this many levels below their top-level window draw a warning.
inline constexpr int kDeepestQuietNesting = 9;
// How long CollectMail waits for a started program's window, and the pause between looks.
inline constexpr auto kStartTimeout = std::chrono::seconds(60);
inline constexpr auto kStartPause = std::chrono::milliseconds(500);

// Shows a step on the run window's status line (which also logs it).
using StatusLine = std::function<void(const std::string&)>;

// True when the rules recognise the window: its title, class name, parent's title and
// grandparent's title each pass their rule pair, and it is not a dialog.
bool WindowMatches(const WindowRules& rules, platform::WindowHandle window);

// The first window in visiting order (top-level windows topmost first, each followed by its
// descendants depth first) that the named program's rules recognise; 0 when none does.
platform::WindowHandle FindMailerWindow(const std::string& name);

// Every window in visiting order, one line each (handle, 4 blanks per nesting level, a blank,
// title, "|", class name, CR LF), each top-level window's menu between "MENU>" and "<MENU".
std::string DumpWindows();

// The whole collection for the chosen program (MailerChoice of the settings record). Reports
// its own failures in boxes and the debug log; returns nothing. `status` defaults to the log;
// `startTimeout` limits the wait for a started program's window (tests shorten it).
void CollectMail(const StatusLine& status = {},
                 std::chrono::milliseconds startTimeout = std::chrono::milliseconds(kStartTimeout));

} // namespace mailer
