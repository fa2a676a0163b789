#pragma once
// Waiting a number of seconds inside the message loop (platform::WaitUntil with only a deadline):
// timers, clicks and other handlers keep running while the caller waits.

namespace platform {

// Lets pending window messages run until `seconds` (fractions allowed) have passed.
void WaitSeconds(double seconds);

} // namespace platform
