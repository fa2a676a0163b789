#pragma once
// The desktop as another program's windows and menus: the windows on the screen in stacking
// order with their titles, classes and parents, the menu bar of a window with its items and
// submenus, and choosing a menu item as the user would. The mail collection finds the user's
// e-mail program and drives its menus through this interface.
//
// The session backend reads windows from the X11 server (xcb) and menus from the accessibility
// bus (AT-SPI over D-Bus). The in-memory backend holds windows and menus that a test builds.
//
// Handles. A window handle is the X window id (0: none). A menu handle names one menu: the
// number at the end of its accessible object's path on the accessibility bus (0: none). An item's
// command identifier is the same number of the item's own object. The numbers are those the
// accessibility bus shows, so the debug log can be compared with an accessibility browser.
//
// Item texts. An item's text is its name as the program's toolkit reports it: without the "&"
// (or "_") mnemonic markers and without the shortcut text. Separators have an empty text.
//
// Open menus. Some programs (those built on the Firefox engine) fill a menu only while it is
// shown: reading its items opens it on the screen, as the user's click would. Choosing an item
// closes the open menus; a reader that chooses nothing closes them with CloseMenus.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using WindowHandle = std::uint64_t;
using MenuHandle = std::int64_t;

class Desktop {
public:
    virtual ~Desktop() = default;

    // Why the windows of other programs cannot be reached (no X11 display, say); empty when
    // they can. The other calls answer with nothing while this is not empty.
    virtual std::string Unavailable() = 0;

    // The top-level windows shown on the desktop, topmost first.
    virtual std::vector<WindowHandle> TopLevelWindows() = 0;
    // The shown child windows of a window, topmost first.
    virtual std::vector<WindowHandle> ChildWindows(WindowHandle window) = 0;
    // The window's parent; 0 for a top-level window and for a window that no longer exists.
    virtual WindowHandle ParentWindow(WindowHandle window) = 0;
    // Title and class name (the class part of WM_CLASS); "" for a window that does not exist.
    virtual std::string WindowTitle(WindowHandle window) = 0;
    virtual std::string WindowClass(WindowHandle window) = 0;
    // True for an entry field that hides what is typed into it.
    virtual bool IsPasswordField(WindowHandle window) = 0;
    // True for a top-level window that belongs to another window of its program (a dialog,
    // a prompt, a progress box), never the program's main window.
    virtual bool IsDialog(WindowHandle window) = 0;

    // The menu bar of a top-level window; 0 when it has none or its menus cannot be reached.
    virtual MenuHandle MenuBar(WindowHandle window) = 0;
    // Why the last MenuBar call found none, in words for the debug log; empty after a success.
    virtual std::string MenuProblem() = 0;
    // The number of items of a menu; -1 when the menu does not exist.
    virtual int MenuItemCount(MenuHandle menu) = 0;
    // Item at a 0-based position.
    virtual std::string MenuItemText(MenuHandle menu, int position) = 0;
    // The submenu the item opens; 0 when it opens none.
    virtual MenuHandle SubMenu(MenuHandle menu, int position) = 0;
    virtual std::int64_t MenuItemId(MenuHandle menu, int position) = 0;
    // Chooses the item as the user would and returns when the program has carried the command
    // out (or has stopped answering). False when the item could not be chosen.
    virtual bool ChooseMenuItem(WindowHandle window, MenuHandle menu, int position) = 0;
    // Closes the menus that reading items opened since the last MenuBar, CloseMenus or choice.
    virtual void CloseMenus() {}
};

// The process-wide desktop. Until one is installed, a desktop with no windows answers.
Desktop& desktop();
// Installs a backend and returns the previous one (may be null).
std::unique_ptr<Desktop> setDesktop(std::unique_ptr<Desktop> backend);

// The user's desktop session: X11 windows of $DISPLAY, menus over the accessibility bus of the
// session bus. Connects on first use.
std::unique_ptr<Desktop> MakeSessionDesktop();

// A desktop held in memory, built by tests.
class InMemoryDesktop final : public Desktop {
public:
    struct Item {
        std::string text;
        std::vector<Item> submenu; // opens a submenu when hasSubmenu
        bool hasSubmenu = false;
        std::int64_t id = 0;
    };
    struct Window {
        WindowHandle handle = 0;
        std::string title;
        std::string className;
        bool password = false;
        bool hasMenu = false;
        std::vector<Item> menu;
        std::vector<Window> children; // topmost first
        bool dialog = false;
    };
    struct Choice {
        WindowHandle window;
        std::string text; // the chosen item's text
        std::int64_t id;
    };

    std::string unavailable;
    std::vector<Window> windows; // top-level windows, topmost first
    std::vector<Choice> chosen;
    int closings = 0; // CloseMenus calls
    // Called with each chosen item, after it is recorded.
    std::function<void(const Choice&)> onChoose;

    std::string Unavailable() override { return unavailable; }
    std::vector<WindowHandle> TopLevelWindows() override;
    std::vector<WindowHandle> ChildWindows(WindowHandle window) override;
    WindowHandle ParentWindow(WindowHandle window) override;
    std::string WindowTitle(WindowHandle window) override;
    std::string WindowClass(WindowHandle window) override;
    bool IsPasswordField(WindowHandle window) override;
    bool IsDialog(WindowHandle window) override;
    MenuHandle MenuBar(WindowHandle window) override;
    std::string MenuProblem() override { return {}; }
    int MenuItemCount(MenuHandle menu) override;
    std::string MenuItemText(MenuHandle menu, int position) override;
    MenuHandle SubMenu(MenuHandle menu, int position) override;
    std::int64_t MenuItemId(MenuHandle menu, int position) override;
    bool ChooseMenuItem(WindowHandle window, MenuHandle menu, int position) override;
    void CloseMenus() override { ++closings; }

private:
    // A menu is named by its window and the item positions leading to it; its handle is its
    // index in this table plus 1, so handles stay valid while tests add windows.
    struct MenuPath {
        WindowHandle window;
        std::vector<int> positions;
        friend bool operator==(const MenuPath&, const MenuPath&) = default;
    };
    std::vector<MenuPath> menus_;
    const Window* find(WindowHandle window, const std::vector<Window>& in, WindowHandle* parent) const;
    const std::vector<Item>* items(MenuHandle menu) const;
    MenuHandle handleOf(MenuPath path);
};

} // namespace platform
