#include "platform/QtDialogs.h"

#include "platform/Services.h"

#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace platform {

namespace {
QMessageBox::Icon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Error: return QMessageBox::Critical;
    case BoxKind::Information: return QMessageBox::Information;
    case BoxKind::Confirm: return QMessageBox::Question;
    case BoxKind::Plain: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Button QtDialogs::show(const Box& box)
{
    QMessageBox mb;
    mb.setIcon(iconOf(box.kind));
    mb.setWindowTitle(QString::fromLocal8Bit(box.title.empty() ? DefaultTitle(box.kind) : box.title));
    mb.setText(QString::fromLocal8Bit(box.text));

    static const std::pair<Button, QMessageBox::StandardButton> table[] = {
        {Button::Ok, QMessageBox::Ok},         {Button::Yes, QMessageBox::Yes},
        {Button::No, QMessageBox::No},         {Button::Retry, QMessageBox::Retry},
        {Button::Ignore, QMessageBox::Ignore}, {Button::Cancel, QMessageBox::Cancel},
        {Button::Help, QMessageBox::Help}};
    std::map<QAbstractButton*, Button> ours;
    for (const auto& [b, sb] : table)
        if (box.buttons.has(b))
            ours[mb.addButton(sb)] = b;
    for (const auto& [b, sb] : table)
        if (b == DefaultButton(box.buttons) && mb.button(sb))
            mb.setDefaultButton(sb);

    // The Help button opens the topic and leaves the box up, as help buttons do: it is taken
    // off the box's own closing signal, so the help window opens while the box is still modal
    // (and belongs to it, so it can be read while the box waits).
    if (QAbstractButton* help = mb.button(QMessageBox::Help)) {
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(help, &QAbstractButton::clicked, &mb, [context = box.helpContext] { ShowHelp(context); });
    }
    mb.exec();
    auto it = ours.find(mb.clickedButton());
    Button answer = it == ours.end() || it->second == Button::Help ? DefaultButton(box.buttons) : it->second;
    // Closed without a button: Cancel where there is one, and never Yes. A box whose loop
    // returns at once (the program is ending) has asked nobody.
    const bool noButton = it == ours.end() || it->second == Button::Help;
    if (noButton && box.buttons.has(Button::Cancel))
        answer = Button::Cancel;
    else if (noButton && box.buttons.has(Button::No))
        answer = Button::No;
    return answer;
}

} // namespace platform
