#include "platform/Desktop.h"

#include <utility>

namespace platform {

namespace {

// The desktop of a process that has installed none: no windows, no menus.
class EmptyDesktop final : public Desktop {
public:
    std::string Unavailable() override { return {}; }
    std::vector<WindowHandle> TopLevelWindows() override { return {}; }
    std::vector<WindowHandle> ChildWindows(WindowHandle) override { return {}; }
    WindowHandle ParentWindow(WindowHandle) override { return 0; }
    std::string WindowTitle(WindowHandle) override { return {}; }
    std::string WindowClass(WindowHandle) override { return {}; }
    bool IsPasswordField(WindowHandle) override { return false; }
    bool IsDialog(WindowHandle) override { return false; }
    MenuHandle MenuBar(WindowHandle) override { return 0; }
    std::string MenuProblem() override { return "no desktop is installed"; }
    int MenuItemCount(MenuHandle) override { return -1; }
    std::string MenuItemText(MenuHandle, int) override { return {}; }
    MenuHandle SubMenu(MenuHandle, int) override { return 0; }
    std::int64_t MenuItemId(MenuHandle, int) override { return 0; }
    bool ChooseMenuItem(WindowHandle, MenuHandle, int) override { return false; }
};

std::unique_ptr<Desktop>& current()
{
    static std::unique_ptr<Desktop> backend = std::make_unique<EmptyDesktop>();
    return backend;
}

} // namespace

Desktop& desktop() { return *current(); }

std::unique_ptr<Desktop> setDesktop(std::unique_ptr<Desktop> backend)
{
    if (!backend)
        backend = std::make_unique<EmptyDesktop>();
    return std::exchange(current(), std::move(backend));
}

// --- InMemoryDesktop

const InMemoryDesktop::Window* InMemoryDesktop::find(WindowHandle window, const std::vector<Window>& in,
                                                     WindowHandle* parent) const
{
    for (const Window& w : in) {
        if (w.handle == window)
            return &w;
        if (const Window* found = find(window, w.children, parent)) {
            if (parent && *parent == 0)
                *parent = w.handle;
            return found;
        }
    }
    return nullptr;
}

std::vector<WindowHandle> InMemoryDesktop::TopLevelWindows()
{
    std::vector<WindowHandle> result;
    for (const Window& w : windows)
        result.push_back(w.handle);
    return result;
}

std::vector<WindowHandle> InMemoryDesktop::ChildWindows(WindowHandle window)
{
    std::vector<WindowHandle> result;
    if (const Window* w = find(window, windows, nullptr))
        for (const Window& child : w->children)
            result.push_back(child.handle);
    return result;
}

WindowHandle InMemoryDesktop::ParentWindow(WindowHandle window)
{
    WindowHandle parent = 0;
    find(window, windows, &parent);
    return parent;
}

std::string InMemoryDesktop::WindowTitle(WindowHandle window)
{
    const Window* w = find(window, windows, nullptr);
    return w ? w->title : std::string();
}

std::string InMemoryDesktop::WindowClass(WindowHandle window)
{
    const Window* w = find(window, windows, nullptr);
    return w ? w->className : std::string();
}

bool InMemoryDesktop::IsDialog(WindowHandle window)
{
    const Window* w = find(window, windows, nullptr);
    return w && w->dialog;
}

bool InMemoryDesktop::IsPasswordField(WindowHandle window)
{
    const Window* w = find(window, windows, nullptr);
    return w && w->password;
}

MenuHandle InMemoryDesktop::handleOf(MenuPath path)
{
    for (std::size_t i = 0; i < menus_.size(); ++i)
        if (menus_[i] == path)
            return static_cast<MenuHandle>(i + 1);
    menus_.push_back(std::move(path));
    return static_cast<MenuHandle>(menus_.size());
}

const std::vector<InMemoryDesktop::Item>* InMemoryDesktop::items(MenuHandle menu) const
{
    if (menu <= 0 || static_cast<std::size_t>(menu) > menus_.size())
        return nullptr;
    const MenuPath& path = menus_[static_cast<std::size_t>(menu - 1)];
    const Window* w = find(path.window, windows, nullptr);
    if (!w || !w->hasMenu)
        return nullptr;
    const std::vector<Item>* list = &w->menu;
    for (int position : path.positions) {
        if (position < 0 || static_cast<std::size_t>(position) >= list->size())
            return nullptr;
        const Item& item = (*list)[static_cast<std::size_t>(position)];
        if (!item.hasSubmenu)
            return nullptr;
        list = &item.submenu;
    }
    return list;
}

MenuHandle InMemoryDesktop::MenuBar(WindowHandle window)
{
    const Window* w = find(window, windows, nullptr);
    if (!w || !w->hasMenu)
        return 0;
    return handleOf({window, {}});
}

int InMemoryDesktop::MenuItemCount(MenuHandle menu)
{
    const std::vector<Item>* list = items(menu);
    return list ? static_cast<int>(list->size()) : -1;
}

std::string InMemoryDesktop::MenuItemText(MenuHandle menu, int position)
{
    const std::vector<Item>* list = items(menu);
    if (!list || position < 0 || static_cast<std::size_t>(position) >= list->size())
        return {};
    return (*list)[static_cast<std::size_t>(position)].text;
}

MenuHandle InMemoryDesktop::SubMenu(MenuHandle menu, int position)
{
    const std::vector<Item>* list = items(menu);
    if (!list || position < 0 || static_cast<std::size_t>(position) >= list->size() ||
        !(*list)[static_cast<std::size_t>(position)].hasSubmenu)
        return 0;
    MenuPath path = menus_[static_cast<std::size_t>(menu - 1)];
    path.positions.push_back(position);
    return handleOf(std::move(path));
}

std::int64_t InMemoryDesktop::MenuItemId(MenuHandle menu, int position)
{
    const std::vector<Item>* list = items(menu);
    if (!list || position < 0 || static_cast<std::size_t>(position) >= list->size())
        return 0;
    return (*list)[static_cast<std::size_t>(position)].id;
}

bool InMemoryDesktop::ChooseMenuItem(WindowHandle window, MenuHandle menu, int position)
{
    const std::vector<Item>* list = items(menu);
    if (!list || position < 0 || static_cast<std::size_t>(position) >= list->size())
        return false;
    const Item& item = (*list)[static_cast<std::size_t>(position)];
    chosen.push_back({window, item.text, item.id});
    if (onChoose)
        onChoose(chosen.back());
    return true;
}

} // namespace platform
