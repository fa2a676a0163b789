#pragma once
// Names of the files the program keeps in its program directory. One home for each name.

namespace base {

inline constexpr const char* kRunningFlagName = "Running.flg";
inline constexpr const char* kTrayIconFlagName = "TrayIcon.FLG";
inline constexpr const char* kTrashFileName = "trash.dat";
// Locked for the whole of a clearing run, so that two programs (a resident one and one started
// by a timer) never clear the same program directory at once.
inline constexpr const char* kRunLockFileName = "Clearing.lck";
// The unique ids of the messages whose complete trash record is written while their deletion
// on the server is not yet confirmed by a completed run.
inline constexpr const char* kTrashJournalFileName = "trash.jnl";
// The attachment of a database update message, saved under this name before it is applied.
inline constexpr const char* kUpdateAttachmentFileName = "update$_$.tmp";
// The folder of messages the trash review exports or proposes for saving (created on first use).
inline constexpr const char* kExportFolderName = "Exported Messages";
// The user's address lists.
inline constexpr const char* kAlwaysRejectFileName = "Unwanted.dat";
inline constexpr const char* kAlwaysAcceptFileName = "wanted.dat";
inline constexpr const char* kOwnAddressesFileName = "MyAddresses.dat";

// The mailer database: the known e-mail programs and how to drive them.
inline constexpr const char* kMailerDatabaseName = "MAILER.DAT";
// While this file exists, importing a mailer data file ends without a message (installers
// import silently).
inline constexpr const char* kInstallerMailerFlagName = "Installer Mailer Data Copying.Flg";

} // namespace base
