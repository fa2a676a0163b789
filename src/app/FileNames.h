#pragma once
// Names of the files the program keeps in its program directory. One home for each name.

namespace app {

inline constexpr const char* kRunningFlagName = "Running.flg";
inline constexpr const char* kTrayIconFlagName = "TrayIcon.FLG";

} // namespace app
