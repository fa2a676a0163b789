#include "base/ProgramState.h"

namespace base {

ProgramState& State()
{
    static ProgramState state;
    return state;
}

} // namespace base
