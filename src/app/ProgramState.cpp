#include "app/ProgramState.h"

namespace app {

ProgramState& State()
{
    static ProgramState state;
    return state;
}

} // namespace app
