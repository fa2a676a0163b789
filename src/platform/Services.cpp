#include "platform/Services.h"

#include <utility>

namespace platform {

namespace {
struct State {
    std::function<void(int)> help;
    std::function<void()> beep;
    int beeps = 0;
    int lastHelp = 0;
};
State& state()
{
    static State s;
    return s;
}
} // namespace

void ShowHelp(int context)
{
    state().lastHelp = context;
    if (state().help)
        state().help(context);
}

void Beep()
{
    ++state().beeps;
    if (state().beep)
        state().beep();
}

void SetHelpHandler(std::function<void(int)> handler) { state().help = std::move(handler); }
void SetBeepHandler(std::function<void()> handler) { state().beep = std::move(handler); }
int BeepCount() { return state().beeps; }
int LastHelpContext() { return state().lastHelp; }

} // namespace platform
