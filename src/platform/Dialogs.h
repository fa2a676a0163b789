#pragma once
// Modal message boxes. Every box the program shows goes through the process-wide Dialogs
// service, so the same code runs with real windows, on a console without a display, and under
// a test script that records each box and answers from a queue.

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The four kinds of box, titled "Warning", "Error", "Information" and "Confirm", plus the plain
// box that carries the program title and no icon.
enum class BoxKind { Warning, Error, Information, Confirm, Plain };

enum class Button : unsigned {
    None = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Retry = 1u << 4,
    Ignore = 1u << 5,
    Help = 1u << 6,
};

class Buttons {
public:
    constexpr Buttons() = default;
    constexpr Buttons(Button b) : bits_(static_cast<unsigned>(b)) {}
    constexpr bool has(Button b) const { return (bits_ & static_cast<unsigned>(b)) != 0; }
    constexpr unsigned bits() const { return bits_; }
    friend constexpr Buttons operator|(Buttons a, Buttons b) { return Buttons(a.bits_ | b.bits_); }
    friend constexpr bool operator==(Buttons, Buttons) = default;

private:
    constexpr explicit Buttons(unsigned bits) : bits_(bits) {}
    unsigned bits_ = 0;
};
constexpr Buttons operator|(Button a, Button b) { return Buttons(a) | Buttons(b); }

struct Box {
    BoxKind kind = BoxKind::Information;
    std::string text;           // byte string in the local code page
    Buttons buttons = Button::Ok;
    int helpContext = 0;        // topic opened by the Help button; 0 = none
    std::string title;          // empty: the kind's own title ("Warning", ...)
};

// The title a box of this kind carries when Box::title is empty.
std::string DefaultTitle(BoxKind kind);

// The button a box answers with when nobody can press one: the first of OK, Yes, Retry,
// Ignore, Cancel, No that the box has. Help never closes a box, so it is never the answer.
Button DefaultButton(Buttons buttons);

// The text a box shows on a console: "<title>: <text>" with the buttons in brackets.
std::string ConsoleText(const Box& box);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the box modally and returns the button that closed it. Help buttons open the
    // help topic and leave the box open.
    virtual Button show(const Box& box) = 0;
};

// Writes every box to stderr and answers with DefaultButton; used without a display.
class ConsoleDialogs final : public Dialogs {
public:
    Button show(const Box& box) override;
};

// Records every box and answers from a queue; an empty queue answers with DefaultButton.
class ScriptedDialogs final : public Dialogs {
public:
    Button show(const Box& box) override;
    std::vector<Box> shown;
    std::deque<Button> answers;
};

// The process-wide service. Until a backend is installed the console backend answers.
Dialogs& dialogs();
// Installs a backend and returns the previous one (may be null).
std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> backend);

// Shorthand for the common case.
Button ShowBox(BoxKind kind, const std::string& text, Buttons buttons = Button::Ok,
               int helpContext = 0);

} // namespace platform
