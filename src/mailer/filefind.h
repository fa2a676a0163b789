#pragma once
// Finding the e-mail program's file on the machine's disks.
//
// The drives of this platform are the mounted file systems of /proc/self/mountinfo. Local disk
// file systems are searched; network file systems (nfs, cifs, sshfs and other network mounts)
// only after the user has agreed; pseudo file systems, RAM disks, read-only images (squashfs,
// iso9660, loop devices ...) and removable media are skipped. A search stays inside the file
// system it started in (a mount below it is a drive of its own), skips hidden entries (names
// beginning with "."), never follows a symbolic link to a directory, and adds every executable
// regular file whose name matches the pattern.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mailer {

enum class DriveKind {
    Local,   // a disk file system: searched
    Network, // searched only after the question
    Skipped, // pseudo, RAM, image or removable
};

struct Drive {
    std::string mountPoint; // with a trailing "/"
    std::string fsType;
    std::string source;
    unsigned major = 0, minor = 0;
    DriveKind kind = DriveKind::Skipped;
};

// The kind of a file system by its type name, the device numbers and whether the block device
// is removable media.
DriveKind ClassifyDrive(std::string_view fsType, unsigned major, bool removable);

// The drives of a mountinfo text, in mount order. A mount that shows only part of a file system
// (a bind mount: its root field is not "/") and a second mount of the same file system are
// left out, so no tree is searched twice. `removable` answers for a block device's numbers.
std::vector<Drive> ParseMountInfo(std::string_view text,
                                  const std::function<bool(unsigned major, unsigned minor)>& removable = {});

// The drives of this machine (/proc/self/mountinfo, removable media from /sys/dev/block).
std::vector<Drive> MountedDrives();

// A wildcard match of a file name, "*" for any run of characters and "?" for one, A to Z
// compared without regard to case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The pattern of the extended search: "*" before the last four characters when the name ends in
// a three-letter extension (MAIL.EXE gives MAIL*.EXE), otherwise "*" at the end (mail gives
// mail*).
std::string ExtendedSearchPattern(std::string_view exeName);

// The most paths one search collects; a search that reaches it ends with what it has and the
// information box "Number of files exceeds list box capacity.".
inline constexpr std::size_t kMaxFoundFiles = 2000;

struct SearchHooks {
    // Asked before a network drive is searched; true searches it. Empty: network drives skipped.
    std::function<bool(const Drive&)> searchNetworkDrive;
    // Called every so many directory entries: let the window repaint and Cancel run. Returning
    // false stops the search with what it has found.
    std::function<bool()> keepGoing;
};

struct SearchResult {
    std::vector<std::string> paths;
    bool capped = false;    // the cap was reached (the box has been shown)
    bool cancelled = false; // keepGoing said stop
    std::size_t entriesSeen = 0;
};

// Searches the drives, in order, for the pattern. Directories that cannot be read are passed
// over. Never throws for file system errors.
SearchResult SearchDrives(const std::string& pattern, const std::vector<Drive>& drives, const SearchHooks& hooks);

// The question asked before a network drive is searched.
std::string NetworkDriveQuestion(const Drive& drive, const std::string& pattern);

} // namespace mailer
