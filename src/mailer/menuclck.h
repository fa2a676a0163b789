#pragma once
// Walking another program's menu bar by the texts of up to three menu steps and choosing the
// item found, as the user would. The menus are those of the desktop (platform::desktop()).
//
// Debug log entries of a walk: "mc1 " + the menu bar's handle, "mc2 "/"mc3 "/"mc4 " + what
// steps 1 to 3 found, "mp " + the position of the last item matched, "mc5 " + its command
// identifier. A menu handle and a command identifier are the numbers that end the object paths
// of the menu and of the item on the accessibility bus; 0 means none and -1 an item that opens
// no submenu (the leaf mark); a position counts the menu's items from 0, separators included.

#include "platform/Desktop.h"

#include <string>

namespace mailer {

// FindMenuItem's answer for an item that opens no submenu.
inline constexpr platform::MenuHandle kLeafMark = -1;
// Item texts are compared over at most this many characters.
inline constexpr std::size_t kMenuTextLength = 127;

// The item a walk matched last: the menu that holds it and its position there.
struct MatchedItem {
    platform::MenuHandle menu = 0;
    int position = -1;
};

// A menu step as the desktop reports item names: "&" markers removed, "&&" made one "&".
std::string StepAsItemText(const std::string& step);

// The first item of the menu whose text contains the step (case-sensitive; an empty step matches
// nothing): records it in `matched` and returns its submenu, or kLeafMark when it opens none.
// Returns 0 when nothing matches or the menu does not exist; `matched` then stays as it was.
platform::MenuHandle FindMenuItem(platform::MenuHandle menu, const std::string& step, MatchedItem& matched);

// Walks the window's menu bar by the steps and chooses the item found. Returns the text of the
// step that failed, or "" (then the item was chosen, or all steps were empty). Step 1 names a
// menu of the menu bar, step 2 an item in it (or a submenu for step 3); an empty step 1 makes the
// walk look for step 2 in the menu bar itself. An item the desktop cannot choose fails with the
// last step that matched.
std::string WalkMenu(platform::WindowHandle window, const std::string& step1, const std::string& step2,
                     const std::string& step3);

} // namespace mailer
