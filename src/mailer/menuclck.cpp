#include "mailer/menuclck.h"

#include "base/deblog.h"

namespace mailer {

std::string StepAsItemText(const std::string& step)
{
    std::string text;
    for (std::size_t i = 0; i < step.size(); ++i) {
        if (step[i] != '&') {
            text += step[i];
        } else if (i + 1 < step.size() && step[i + 1] == '&') {
            text += '&';
            ++i;
        }
    }
    return text;
}

platform::MenuHandle FindMenuItem(platform::MenuHandle menu, const std::string& step, MatchedItem& matched)
{
    const std::string wanted = StepAsItemText(step);
    if (wanted.empty())
        return 0;
    platform::Desktop& d = platform::desktop();
    const int count = d.MenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const std::string text = d.MenuItemText(menu, position).substr(0, kMenuTextLength);
        if (text.find(wanted) == std::string::npos)
            continue;
        matched = {menu, position};
        const platform::MenuHandle sub = d.SubMenu(menu, position);
        return sub != 0 ? sub : kLeafMark;
    }
    return 0;
}

std::string WalkMenu(platform::WindowHandle window, const std::string& step1, const std::string& step2,
                     const std::string& step3)
{
    platform::Desktop& d = platform::desktop();
    std::string failed;
    MatchedItem matched;
    bool anyMatched = false;
    std::string lastMatchedStep;

    const platform::MenuHandle bar = d.MenuBar(window);
    base::WriteLog("mc1 " + std::to_string(bar));
    if (bar == 0)
        base::WriteLog("mc1: " + d.MenuProblem());

    const platform::MenuHandle r1 = FindMenuItem(bar, step1, matched);
    base::WriteLog("mc2 " + std::to_string(r1));
    platform::MenuHandle current = r1;
    if (r1 == 0) {
        failed = step1;
        current = bar;
    } else {
        anyMatched = true;
        lastMatchedStep = step1;
    }

    if (current > 0 && !step2.empty()) {
        const platform::MenuHandle r2 = FindMenuItem(current, step2, matched);
        base::WriteLog("mc3 " + std::to_string(r2));
        if (r2 != 0) {
            anyMatched = true;
            lastMatchedStep = step2;
        }
        if (r2 > 0 && !step3.empty()) {
            const platform::MenuHandle r3 = FindMenuItem(r2, step3, matched);
            base::WriteLog("mc4 " + std::to_string(r3));
            if (r3 == 0)
                failed = step3;
            else
                lastMatchedStep = step3;
        }
        if (r2 == 0 && failed.empty())
            failed = step2;
    }

    base::WriteLog("mp " + std::to_string(matched.position));
    base::WriteLog("mc5 " + std::to_string(d.MenuItemId(matched.menu, matched.position)));

    if (failed.empty() && anyMatched && !d.ChooseMenuItem(window, matched.menu, matched.position)) {
        base::WriteLog("mc6 the item could not be chosen");
        failed = lastMatchedStep;
    }
    // Menus the walk opened on its way stay open on the screen unless an item was chosen.
    if (!failed.empty())
        d.CloseMenus();
    return failed;
}

} // namespace mailer
