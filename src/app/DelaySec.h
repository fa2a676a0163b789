#pragma once
// Waiting inside the message loop: timers, clicks and other handlers keep running while the
// caller waits, and the wait blocks in the event loop instead of spinning the processor.

#include "platform/EventWait.h"

namespace app {

// Lets pending window messages run until `seconds` (fractions allowed) have passed.
void WaitSeconds(double seconds);

using platform::WaitUntil;

} // namespace app
