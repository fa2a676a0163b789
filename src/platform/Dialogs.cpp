#include "platform/Dialogs.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {
std::unique_ptr<Dialogs>& installed()
{
    static std::unique_ptr<Dialogs> backend;
    return backend;
}
} // namespace

std::string DefaultTitle(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning: return "Warning";
    case BoxKind::Error: return "Error";
    case BoxKind::Information: return "Information";
    case BoxKind::Confirm: return "Confirm";
    case BoxKind::Plain: return "Sorrelind";
    }
    return {};
}

Button DefaultButton(Buttons buttons)
{
    for (Button b : {Button::Ok, Button::Yes, Button::Retry, Button::Ignore, Button::Cancel, Button::No})
        if (buttons.has(b))
            return b;
    return Button::Ok;
}

std::string ConsoleText(const Box& box)
{
    std::string out = box.title.empty() ? DefaultTitle(box.kind) : box.title;
    out += ": ";
    out += box.text;
    static const std::pair<Button, const char*> names[] = {
        {Button::Ok, "OK"}, {Button::Yes, "Yes"}, {Button::No, "No"}, {Button::Retry, "Retry"},
        {Button::Ignore, "Ignore"}, {Button::Cancel, "Cancel"}, {Button::Help, "Help"}};
    out += " [";
    bool first = true;
    for (const auto& [b, name] : names) {
        if (!box.buttons.has(b))
            continue;
        if (!first)
            out += ' ';
        out += name;
        first = false;
    }
    out += ']';
    return out;
}

Button ConsoleDialogs::show(const Box& box)
{
    std::string line = ConsoleText(box);
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return DefaultButton(box.buttons);
}

Button ScriptedDialogs::show(const Box& box)
{
    shown.push_back(box);
    if (answers.empty())
        return DefaultButton(box.buttons);
    Button b = answers.front();
    answers.pop_front();
    return b;
}

Dialogs& dialogs()
{
    auto& backend = installed();
    if (!backend)
        backend = std::make_unique<ConsoleDialogs>();
    return *backend;
}

std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> backend)
{
    return std::exchange(installed(), std::move(backend));
}

Button ShowBox(BoxKind kind, const std::string& text, Buttons buttons, int helpContext)
{
    Box box;
    box.kind = kind;
    box.text = text;
    box.buttons = buttons;
    box.helpContext = helpContext;
    return dialogs().show(box);
}

} // namespace platform
