#pragma once
// Small platform services that stand where the desktop system gave them: the help viewer and
// the system beep. Each has a default (recording) behaviour so logic and tests run without a
// display; the windowed program installs the real ones at start.

#include <functional>

namespace platform {

// Opens the program's help at the numbered topic.
void ShowHelp(int context);
// The system's default sound.
void Beep();

// Backends. Passing an empty function restores the default, which only counts calls.
void SetHelpHandler(std::function<void(int)> handler);
void SetBeepHandler(std::function<void()> handler);

// Calls seen by the default backends (for tests and headless runs).
int BeepCount();
int LastHelpContext();

} // namespace platform
