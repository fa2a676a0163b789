#pragma once
// Names of the files the program keeps in its program directory. One home for each name.

namespace app {

inline constexpr const char* kRunningFlagName = "Running.flg";
inline constexpr const char* kTrayIconFlagName = "TrayIcon.FLG";
inline constexpr const char* kTrashFileName = "trash.dat";
// Where a message retrieved for the trash is staged before it is appended.
inline constexpr const char* kTrashStagingFileName = "tmp$2$_$.tmp";
// The user's address lists.
inline constexpr const char* kAlwaysRejectFileName = "Unwanted.dat";
inline constexpr const char* kAlwaysAcceptFileName = "wanted.dat";
inline constexpr const char* kOwnAddressesFileName = "MyAddresses.dat";

} // namespace app
