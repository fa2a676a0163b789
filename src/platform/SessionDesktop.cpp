// The desktop of the user's session: windows from the X11 server over xcb, menus from the
// accessibility bus (AT-SPI) over Qt's D-Bus module.
//
// Windows. The top-level windows in stacking order come from the window manager's
// _NET_CLIENT_LIST_STACKING (bottom to top, so read backwards); without a window manager that
// sets it, from the root window's children (also bottom to top), of which only the shown ones
// count: every toolkit keeps a few never-shown helper windows that carry the program's class.
// The title is _NET_WM_NAME, else WM_NAME; the class name is the second string of WM_CLASS.
// A window with WM_TRANSIENT_FOR belongs to another window: a dialog. Toolkits give a program's
// dialogs its class, and KDE programs end every title with the program's name, so only this
// tells a dialog from the main window.
//
// Menus. The program that owns a window is the application on the accessibility bus whose
// D-Bus connection belongs to the window's _NET_WM_PID; failing that, the one with a window of
// the same title. Its menu bar is the shallowest object with the menu-bar role under that
// window. GTK shows an item that opens a submenu as an object with the menu role whose children
// are the submenu's items; Qt shows it as a menu item whose one child is the menu: both are
// handled. Choosing an item calls its "click" action (Qt names it "Press").
// Firefox-engine programs give a menu its items only while it is open (their menu bar is on the
// bus even while it is hidden): a menu without items is opened by its own "click" action and
// its items are read once they appear. Clicking the outermost menu opened so again closes it
// with every submenu.
//
// Qt programs join the accessibility bus only while the session says accessibility is on (the
// bus's IsEnabled status, which screen readers set) and look at it only when they start; the
// first use turns it on, as a screen reader does. A program that started (or saw the switch) in
// the last seconds is given a few seconds to appear.
// A Qt program that was already running then has to be restarted before its menus are reached;
// GTK programs are always on the bus.

#include "platform/Desktop.h"

#include "platform/EventWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <map>
#include <set>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Accessible roles of the accessibility bus (its role enumeration).
constexpr unsigned kRoleFrame = 23;
constexpr unsigned kRoleMenu = 33;
constexpr unsigned kRoleMenuBar = 34;
constexpr unsigned kRolePopupMenu = 41;

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// A query of the accessibility bus is answered at once by a live program.
constexpr int kQueryTimeoutMs = 3000;
// A chosen item may run a command that takes a while (a mail check that dials up).
constexpr auto kChooseTimeout = std::chrono::seconds(60);
// How long a menu opened by its click action may take to show its items.
constexpr auto kOpenTimeout = std::chrono::milliseconds(2000);
constexpr auto kOpenPause = std::chrono::milliseconds(50);
// How long a program may take to appear on the accessibility bus once it is switched on.
constexpr auto kJoinTimeout = std::chrono::seconds(5);
constexpr auto kJoinPause = std::chrono::milliseconds(250);
// A container with more children than this is a list or a table, never the path to a menu bar.
constexpr int kMostChildrenSearched = 200;
constexpr int kMostObjectsSearched = 3000;

struct Node {
    QString service;
    QString path;
    bool valid() const { return !service.isEmpty() && !path.isEmpty(); }
};

std::string utf8(const QString& s) { return s.toLocal8Bit().toStdString(); }

// When the process started, on the steady clock; the distant past when that cannot be read.
std::chrono::steady_clock::time_point startOfProcess(long pid)
{
    if (pid <= 0)
        return {};
    // Field 22 of /proc/PID/stat is the start in clock ticks after boot; the command name before
    // it is in parentheses and may hold blanks, so count from the last ")".
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    double uptime = 0;
    if (!(fields >> ticks) || !(std::ifstream("/proc/uptime") >> uptime))
        return {};
    const double age = uptime - static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return std::chrono::steady_clock::now() -
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(age, 0.0)));
}

// ---------------------------------------------------------------------------------------------
// X11 windows

class X11Windows {
public:
    ~X11Windows()
    {
        if (conn_)
            xcb_disconnect(conn_);
    }

    // Connects on first use; returns why it cannot, or "".
    std::string open()
    {
        if (conn_)
            return {};
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            if (wayland && *wayland)
                return "Mail collection through the menus needs an X11 session; this desktop runs "
                       "Wayland without X11";
            return "There is no X11 display (DISPLAY is not set)";
        }
        int screenNumber = 0;
        xcb_connection_t* conn = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            return std::string("Cannot connect to the X11 display ") + display;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        conn_ = conn;
        root_ = it.data->root;
        clientListStacking_ = atom("_NET_CLIENT_LIST_STACKING");
        netWmName_ = atom("_NET_WM_NAME");
        utf8String_ = atom("UTF8_STRING");
        netWmPid_ = atom("_NET_WM_PID");
        return {};
    }

    std::vector<WindowHandle> topLevels()
    {
        std::vector<WindowHandle> result;
        const std::string stacking = property(root_, clientListStacking_, XCB_ATOM_WINDOW);
        if (stacking.size() >= 4) {
            const std::size_t n = stacking.size() / 4;
            for (std::size_t i = n; i-- > 0;)
                result.push_back(windowAt(stacking, i));
        } else {
            for (WindowHandle w : children(root_))
                result.push_back(w);
        }
        topLevels_ = std::set<WindowHandle>(result.begin(), result.end());
        return result;
    }

    // Shown children, topmost first.
    std::vector<WindowHandle> children(WindowHandle window)
    {
        std::vector<WindowHandle> result;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, xid(window)), nullptr);
        if (!tree)
            return result;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        const int n = xcb_query_tree_children_length(tree);
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (int i = 0; i < n; ++i)
            cookies.push_back(xcb_get_window_attributes(conn_, kids[i]));
        std::vector<WindowHandle> shown;
        for (int i = 0; i < n; ++i) {
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(conn_, cookies[static_cast<std::size_t>(i)], nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                shown.push_back(kids[i]);
            std::free(a);
        }
        std::free(tree);
        result.assign(shown.rbegin(), shown.rend());
        return result;
    }

    WindowHandle parent(WindowHandle window)
    {
        if (topLevels_.count(window))
            return 0;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, xid(window)), nullptr);
        if (!tree)
            return 0;
        const WindowHandle p = tree->parent == root_ ? 0 : tree->parent;
        std::free(tree);
        return p;
    }

    std::string title(WindowHandle window)
    {
        std::string t = property(xid(window), netWmName_, utf8String_);
        if (!t.empty())
            return t;
        xcb_atom_t type = XCB_ATOM_NONE;
        t = property(xid(window), XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, &type);
        if (type == XCB_ATOM_STRING) // Latin-1 by the X conventions
            return utf8(QString::fromLatin1(t.data(), static_cast<int>(t.size())));
        return t;
    }

    std::string className(WindowHandle window)
    {
        // WM_CLASS holds the instance name and the class name, each ended by a NUL.
        const std::string both = property(xid(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const std::size_t nul = both.find('\0');
        if (nul == std::string::npos)
            return {};
        std::string cls = both.substr(nul + 1);
        if (const std::size_t end = cls.find('\0'); end != std::string::npos)
            cls.resize(end);
        return cls;
    }

    bool transient(WindowHandle window)
    {
        return property(xid(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).size() >= 4;
    }

    long pid(WindowHandle window)
    {
        const std::string p = property(xid(window), netWmPid_, XCB_ATOM_CARDINAL);
        if (p.size() < 4)
            return 0;
        std::uint32_t v;
        std::memcpy(&v, p.data(), 4);
        return static_cast<long>(v);
    }

private:
    static xcb_window_t xid(WindowHandle w) { return static_cast<xcb_window_t>(w); }

    static WindowHandle windowAt(const std::string& data, std::size_t i)
    {
        std::uint32_t v;
        std::memcpy(&v, data.data() + i * 4, 4);
        return v;
    }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // The property's bytes, whole; "" when it is missing or of another type.
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, xcb_atom_t* typeFound = nullptr)
    {
        if (name == XCB_ATOM_NONE)
            return {};
        // Lengths are in 32-bit units; titles and client lists fit well within this.
        constexpr std::uint32_t kLongest = 1 << 16;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, type, 0, kLongest), nullptr);
        if (!r)
            return {};
        std::string value;
        if (r->type != XCB_ATOM_NONE) {
            const int len = xcb_get_property_value_length(r);
            value.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<std::size_t>(len));
            if (typeFound)
                *typeFound = r->type;
        }
        std::free(r);
        return value;
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientListStacking_ = XCB_ATOM_NONE, netWmName_ = XCB_ATOM_NONE, utf8String_ = XCB_ATOM_NONE,
               netWmPid_ = XCB_ATOM_NONE;
    std::set<WindowHandle> topLevels_;
};

// ---------------------------------------------------------------------------------------------
// The accessibility bus

class AccessibilityBus {
public:
    ~AccessibilityBus()
    {
        if (connected_)
            QDBusConnection::disconnectFromBus(kConnectionName);
    }

    // Connects on first use; returns why it cannot, or "".
    std::string open()
    {
        if (connected_)
            return {};
        QDBusConnection session = QDBusConnection::sessionBus();
        QString address = QString::fromLocal8Bit(qgetenv("AT_SPI_BUS_ADDRESS"));
        if (address.isEmpty()) {
            if (!session.isConnected())
                return "the session's D-Bus cannot be reached";
            switchAccessibilityOn(session);
            QDBusMessage reply = session.call(
                QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                QDBus::Block, kQueryTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return "the accessibility bus is not running (" + utf8(reply.errorMessage()) + ")";
            address = reply.arguments().at(0).toString();
        }
        QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
        if (!bus.isConnected())
            return "the accessibility bus " + utf8(address) + " cannot be reached";
        connected_ = true;
        return {};
    }

    // When this connection switched accessibility on; programs then need a moment to join.
    std::chrono::steady_clock::time_point switchedOnAt() const { return switchedOnAt_; }

    QDBusMessage call(const Node& node, const char* iface, const char* method, const QVariantList& args = {},
                      int timeoutMs = kQueryTimeoutMs)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, iface, method);
        m.setArguments(args);
        return bus().call(m, QDBus::Block, timeoutMs);
    }

    QVariant property(const Node& node, const char* iface, const char* name)
    {
        QDBusMessage r = call(node, kProperties, "Get", {QString(iface), QString(name)});
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return {};
        return r.arguments().at(0).value<QDBusVariant>().variant();
    }

    unsigned role(const Node& node)
    {
        QDBusMessage r = call(node, kAccessible, "GetRole");
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() ? r.arguments().at(0).toUInt() : 0;
    }

    std::string name(const Node& node) { return utf8(property(node, kAccessible, "Name").toString()); }

    int childCount(const Node& node)
    {
        const QVariant v = property(node, kAccessible, "ChildCount");
        return v.isValid() ? v.toInt() : -1;
    }

    std::vector<Node> children(const Node& node)
    {
        std::vector<Node> result;
        QDBusMessage r = call(node, kAccessible, "GetChildren");
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return result;
        const QDBusArgument arg = r.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            result.push_back({service, path.path()});
        }
        arg.endArray();
        return result;
    }

    long pidOf(const QString& service)
    {
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        m.setArguments({service});
        QDBusMessage r = bus().call(m, QDBus::Block, kQueryTimeoutMs);
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() ? static_cast<long>(r.arguments().at(0).toUInt()) : 0;
    }

    std::vector<Node> applications() { return children({kRegistry, kRootPath}); }

    // The index of the object's click action; -1 when it has no action.
    int clickAction(const Node& item)
    {
        const int actions = property(item, kAction, "NActions").toInt();
        for (int i = 0; i < actions; ++i) {
            QDBusMessage r = call(item, kAction, "GetName", {i});
            const QString action = r.arguments().isEmpty() ? QString() : r.arguments().at(0).toString().toLower();
            if (action == "click" || action == "press" || action == "activate")
                return i;
        }
        return actions > 0 ? 0 : -1;
    }

    // Runs the item's click action and waits, in the event loop, for the program's answer.
    bool click(const Node& item)
    {
        const int chosen = std::max(clickAction(item), 0);
        QDBusMessage m = QDBusMessage::createMethodCall(item.service, item.path, kAction, "DoAction");
        m.setArguments({chosen});
        QDBusPendingCall pending = bus().asyncCall(m, static_cast<int>(std::chrono::milliseconds(kChooseTimeout).count()));
        QDBusPendingCallWatcher watcher(pending);
        WaitUntil(std::chrono::steady_clock::now() + kChooseTimeout + std::chrono::seconds(1),
                  [&] { return watcher.isFinished(); });
        const QDBusMessage reply = watcher.reply();
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
    }

private:
    static constexpr const char* kConnectionName = "sorrelind-accessibility";

    static QDBusConnection bus() { return QDBusConnection(kConnectionName); }

    void switchAccessibilityOn(QDBusConnection& session)
    {
        QDBusMessage get = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", kProperties, "Get");
        get.setArguments({QString("org.a11y.Status"), QString("IsEnabled")});
        QDBusMessage r = session.call(get, QDBus::Block, kQueryTimeoutMs);
        if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() &&
            r.arguments().at(0).value<QDBusVariant>().variant().toBool())
            return;
        QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", kProperties, "Set");
        set.setArguments({QString("org.a11y.Status"), QString("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
        session.call(set, QDBus::Block, kQueryTimeoutMs);
        switchedOnAt_ = std::chrono::steady_clock::now();
    }

    bool connected_ = false;
    std::chrono::steady_clock::time_point switchedOnAt_{};
};

// ---------------------------------------------------------------------------------------------

class SessionDesktop final : public Desktop {
public:
    // The first use also switches accessibility on, so that the mail program, when it has to be
    // started, joins the accessibility bus: Qt programs look at the switch only when they start.
    std::string Unavailable() override
    {
        std::string why = x_.open();
        if (why.empty() && !busTried_) {
            busTried_ = true;
            busProblem_ = a11y_.open();
        }
        return why;
    }

    std::vector<WindowHandle> TopLevelWindows() override { return Unavailable().empty() ? x_.topLevels() : std::vector<WindowHandle>{}; }
    std::vector<WindowHandle> ChildWindows(WindowHandle w) override { return Unavailable().empty() ? x_.children(w) : std::vector<WindowHandle>{}; }
    WindowHandle ParentWindow(WindowHandle w) override { return Unavailable().empty() ? x_.parent(w) : 0; }
    std::string WindowTitle(WindowHandle w) override { return Unavailable().empty() ? x_.title(w) : std::string(); }
    std::string WindowClass(WindowHandle w) override { return Unavailable().empty() ? x_.className(w) : std::string(); }
    // X11 windows carry no such style; toolkits draw their entry fields inside one window.
    bool IsPasswordField(WindowHandle) override { return false; }
    bool IsDialog(WindowHandle w) override { return Unavailable().empty() && x_.transient(w); }

    MenuHandle MenuBar(WindowHandle window) override
    {
        CloseMenus();
        menus_.clear();
        items_.clear();
        problem_.clear();
        if (!Unavailable().empty()) {
            problem_ = Unavailable();
            return 0;
        }
        if (!busProblem_.empty() && !(busProblem_ = a11y_.open()).empty()) {
            problem_ = busProblem_;
            return 0;
        }
        const std::string title = x_.title(window);
        const long pid = x_.pid(window);
        Node frame = findFrame(pid, title);
        // A program that started or was switched over only just now may not have joined yet.
        const auto deadline = std::max(a11y_.switchedOnAt(), startOfProcess(pid)) + kJoinTimeout;
        while (!frame.valid() && std::chrono::steady_clock::now() < deadline) {
            WaitUntil(std::chrono::steady_clock::now() + kJoinPause, nullptr);
            frame = findFrame(pid, title);
        }
        if (!frame.valid()) {
            problem_ = "the program of window " + std::to_string(window) + " (process " + std::to_string(pid) +
                       ") is not on the accessibility bus";
            return 0;
        }
        const Node bar = findMenuBar(frame);
        if (!bar.valid()) {
            problem_ = "the window " + std::to_string(window) + " has no menu bar on the accessibility bus";
            return 0;
        }
        return handleOf(bar);
    }

    std::string MenuProblem() override { return problem_; }

    int MenuItemCount(MenuHandle menu) override
    {
        const std::vector<Node>* list = items(menu);
        return list ? static_cast<int>(list->size()) : -1;
    }

    std::string MenuItemText(MenuHandle menu, int position) override
    {
        const Node item = itemAt(menu, position);
        return item.valid() ? a11y_.name(item) : std::string();
    }

    MenuHandle SubMenu(MenuHandle menu, int position) override
    {
        const Node item = itemAt(menu, position);
        if (!item.valid())
            return 0;
        if (a11y_.role(item) == kRoleMenu)
            return handleOf(item);
        // Qt: a menu item whose one child is the menu it opens.
        for (const Node& child : a11y_.children(item)) {
            const unsigned r = a11y_.role(child);
            if (r == kRoleMenu || r == kRolePopupMenu)
                return handleOf(child);
        }
        return 0;
    }

    std::int64_t MenuItemId(MenuHandle menu, int position) override
    {
        const Node item = itemAt(menu, position);
        return item.valid() ? pathNumber(item.path) : 0;
    }

    bool ChooseMenuItem(WindowHandle, MenuHandle menu, int position) override
    {
        const Node item = itemAt(menu, position);
        const bool chosen = item.valid() && a11y_.click(item);
        // The chosen command closed the menus; read again, an opened menu must be opened anew.
        if (chosen)
            forgetOpened();
        else
            CloseMenus();
        return chosen;
    }

    void CloseMenus() override
    {
        if (!opened_.empty())
            a11y_.click(opened_.front());
        forgetOpened();
    }

private:
    Node findFrame(long pid, const std::string& title)
    {
        const std::vector<Node> apps = a11y_.applications();
        Node app;
        if (pid > 0)
            for (const Node& candidate : apps)
                if (a11y_.pidOf(candidate.service) == pid) {
                    app = candidate;
                    break;
                }
        // Without a process id (or from another machine), the program with a window of that title.
        for (std::size_t i = 0; !app.valid() && i < apps.size(); ++i)
            for (const Node& w : a11y_.children(apps[i]))
                if (a11y_.name(w) == title) {
                    app = apps[i];
                    break;
                }
        if (!app.valid())
            return {};
        const std::vector<Node> windows = a11y_.children(app);
        for (const Node& w : windows)
            if (a11y_.name(w) == title)
                return w;
        for (const Node& w : windows)
            if (a11y_.role(w) == kRoleFrame)
                return w;
        return windows.empty() ? Node{} : windows.front();
    }

    // The shallowest menu bar under the window, breadth first.
    Node findMenuBar(const Node& frame)
    {
        std::deque<Node> queue{frame};
        int seen = 0;
        while (!queue.empty() && seen++ < kMostObjectsSearched) {
            const Node node = queue.front();
            queue.pop_front();
            if (a11y_.role(node) == kRoleMenuBar)
                return node;
            const int count = a11y_.childCount(node);
            if (count <= 0 || count > kMostChildrenSearched)
                continue;
            for (const Node& child : a11y_.children(node))
                queue.push_back(child);
        }
        return {};
    }

    // The number at the end of an object path; a path without one gets a number of its own.
    std::int64_t pathNumber(const QString& path)
    {
        bool ok = false;
        const qlonglong n = path.section('/', -1).toLongLong(&ok);
        if (ok && n > 0)
            return n;
        auto [it, added] = otherPaths_.emplace(path, kFirstOtherNumber + static_cast<std::int64_t>(otherPaths_.size()));
        return it->second;
    }

    MenuHandle handleOf(const Node& node)
    {
        const MenuHandle h = pathNumber(node.path);
        menus_[h] = node;
        return h;
    }

    const std::vector<Node>* items(MenuHandle menu)
    {
        auto it = items_.find(menu);
        if (it != items_.end())
            return &it->second;
        auto m = menus_.find(menu);
        if (m == menus_.end())
            return nullptr;
        std::vector<Node> list = a11y_.children(m->second);
        if (list.empty() && a11y_.role(m->second) == kRoleMenu && a11y_.clickAction(m->second) >= 0) {
            // A menu that is filled only while it is open: open it as the user would.
            a11y_.click(m->second);
            opened_.push_back(m->second);
            const auto deadline = std::chrono::steady_clock::now() + kOpenTimeout;
            while ((list = a11y_.children(m->second)).empty() && std::chrono::steady_clock::now() < deadline)
                WaitUntil(std::chrono::steady_clock::now() + kOpenPause, nullptr);
        }
        return &(items_[menu] = std::move(list));
    }

    // Forgets the opened menus and their items, which the program drops when it closes them.
    void forgetOpened()
    {
        for (const Node& menu : opened_)
            items_.erase(pathNumber(menu.path));
        opened_.clear();
    }

    Node itemAt(MenuHandle menu, int position)
    {
        const std::vector<Node>* list = items(menu);
        if (!list || position < 0 || static_cast<std::size_t>(position) >= list->size())
            return {};
        return (*list)[static_cast<std::size_t>(position)];
    }

    static constexpr std::int64_t kFirstOtherNumber = std::int64_t(1) << 40;

    X11Windows x_;
    AccessibilityBus a11y_;
    bool busTried_ = false;
    std::string busProblem_; // why the accessibility bus could not be reached at the last try
    std::string problem_;
    std::map<MenuHandle, Node> menus_;             // the menus met since the last MenuBar
    std::map<MenuHandle, std::vector<Node>> items_; // their items, read once per walk
    std::vector<Node> opened_;                      // the menus opened to read them, outermost first
    std::map<QString, std::int64_t> otherPaths_;
};

} // namespace

std::unique_ptr<Desktop> MakeSessionDesktop() { return std::make_unique<SessionDesktop>(); }

} // namespace platform
