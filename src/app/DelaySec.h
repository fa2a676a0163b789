#pragma once
// Waiting inside the message loop: timers, clicks and other handlers keep running while the
// caller waits, and the wait blocks in the event loop instead of spinning the processor.

#include <chrono>
#include <functional>

namespace app {

// Lets pending window messages run until `seconds` (fractions allowed) have passed.
void WaitSeconds(double seconds);

// Lets pending window messages run until `done` returns true or the deadline passes; returns
// the last value of `done`. `done` is checked before every round.
bool WaitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

} // namespace app
