#include "platform/Dialogs.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Dialogs, UnattendedAnswerIsTheFirstClosingButton)
{
    struct Case {
        const char* name;
        Buttons buttons;
        Button answer;
    } cases[] = {
        {"ok with help", Button::Ok | Button::Help, Button::Ok},
        {"yes no", Button::Yes | Button::No, Button::Yes},
        {"ok cancel", Button::Ok | Button::Cancel, Button::Ok},
        {"retry ignore help", Button::Retry | Button::Ignore | Button::Help, Button::Retry},
        {"help alone never closes", Button::Help, Button::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultButton(c.buttons), c.answer);
    }
}

TEST(Dialogs, ConsoleTextCarriesTitleTextAndButtons)
{
    Box box;
    box.kind = BoxKind::Confirm;
    box.text = "Add x@y.z?";
    box.buttons = Button::Yes | Button::No;
    EXPECT_EQ(ConsoleText(box), "Confirm: Add x@y.z? [Yes No]");
    box.title = "Error";
    box.buttons = Button::Ok | Button::Help;
    EXPECT_EQ(ConsoleText(box), "Error: Add x@y.z? [OK Help]");
}

TEST(Dialogs, ScriptedBackendRecordsAndAnswersFromItsQueue)
{
    ScriptedDialogs scripted;
    scripted.answers.push_back(Button::No);
    Box box;
    box.buttons = Button::Yes | Button::No;
    EXPECT_EQ(scripted.show(box), Button::No);
    EXPECT_EQ(scripted.show(box), Button::Yes); // queue empty: the default answer
    EXPECT_EQ(scripted.shown.size(), 2u);
}
