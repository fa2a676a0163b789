#pragma once
// Waiting inside the message loop. Timers, clicks, socket notifications and other handlers keep
// running while the caller waits, and the wait blocks in the event loop between events instead
// of spinning the processor.

#include <chrono>
#include <functional>

namespace platform {

// Lets pending events run until `done` returns true or the deadline passes; returns the last
// value of `done`, which is checked before every round. A wake-up is armed for the deadline on
// every round, so the wait never sleeps past it.
bool WaitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

// The same without a deadline: `done` must become true through an event.
void WaitUntil(const std::function<bool()>& done);

} // namespace platform
