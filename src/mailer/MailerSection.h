#pragma once
// What the mail collection reads from one section of the mailer database MAILER.DAT: the rules
// that recognise the e-mail program's main window, its menu path to collect mail, the settling
// delay, and the command line that makes it collect by itself. One home for these key names.
//
// Menu steps: the item texts as the program shows them. An "&" before a letter marks its
// mnemonic and is ignored when items are compared (the desktop reports item names without
// markers); "&&" stands for one "&".

#include <string>

namespace mailer {

inline constexpr const char* kKeyEXEName = "EXEName";
inline constexpr const char* kKeyTriggering = "Triggering";
inline constexpr const char* kKeyTextContains = "text.contains";
inline constexpr const char* kKeyClassExact = "class.exact";
inline constexpr const char* kKeyClassContains = "class.contains";
inline constexpr const char* kKeyParentTextExact = "parent.text.exact";
inline constexpr const char* kKeyParentParentTextExact = "parent.parent.text.exact";
inline constexpr const char* kKeyDelay = "Delay";
inline constexpr int kDelayDefault = 5;
inline constexpr const char* kKeyCollectMenu[3] = {"CollectMenu1", "CollectMenu2", "CollectMenu3"};
// A command line that makes the program collect mail by itself; used instead of the menus.
inline constexpr const char* kKeyCollectCommand = "CollectCommand";

// The five window rules; each empty when absent.
struct WindowRules {
    std::string textContains;
    std::string classExact;
    std::string classContains;
    std::string parentTextExact;
    std::string parentParentTextExact;

    bool empty() const
    {
        return textContains.empty() && classExact.empty() && classContains.empty() && parentTextExact.empty() &&
               parentParentTextExact.empty();
    }
};

struct CollectionEntry {
    WindowRules rules;
    int delay = kDelayDefault;
    std::string menu[3];
    std::string collectCommand;
    bool triggering = true;
};

// Full path of MAILER.DAT in the program directory.
std::string MailerDatabasePath();

// The window rules of the named section, read afresh from MAILER.DAT.
WindowRules ReadWindowRules(const std::string& name);

// The whole entry of the named section; a missing file or section gives the defaults.
// Never throws.
CollectionEntry ReadCollectionEntry(const std::string& name);

} // namespace mailer
