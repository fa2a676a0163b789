#include "mailer/filefind.h"

#include "base/ParseField.h"
#include "base/readastr.h"
#include "platform/Dialogs.h"
#include "platform/TextLines.h"

#include <array>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mailer {

namespace {

bool oneOf(std::string_view value, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (value == n)
            return true;
    return false;
}

// Loop devices carry file system images; their major number is fixed.
constexpr unsigned kLoopMajor = 7;

// Mount points in mountinfo escape blanks, tabs, new lines and backslashes as "\ooo".
std::string unescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            auto [end, ec] = std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8);
            if (ec == std::errc() && end == field.data() + i + 4) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> splitBlanks(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

bool deviceIsRemovable(unsigned major, unsigned minor)
{
    // A partition's own directory has no "removable" file; its disk (the parent) has.
    const std::string base = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    std::error_code ec;
    for (const std::string& candidate : {base + "/removable", base + "/../removable"}) {
        if (!std::filesystem::exists(candidate, ec))
            continue;
        try {
            return base::TrimText(base::ReadFileString(candidate)) == "1";
        } catch (const base::FileError&) {
            return false;
        }
    }
    return false;
}

struct Searcher {
    const std::string& pattern;
    const SearchHooks& hooks;
    SearchResult result;
    dev_t device = 0;
    bool stop = false;

    // How often the search lets the window run: often enough to repaint at once, rarely enough to
    // cost nothing next to reading the directories.
    static constexpr std::size_t kEntriesPerBreath = 256;

    void breathe()
    {
        if (++result.entriesSeen % kEntriesPerBreath == 0 && hooks.keepGoing && !hooks.keepGoing()) {
            result.cancelled = true;
            stop = true;
        }
    }

    void addFile(const std::string& path)
    {
        if (result.paths.size() >= kMaxFoundFiles) {
            platform::ShowBox(platform::BoxKind::Information, "Number of files exceeds list box capacity.");
            result.capped = true;
            stop = true;
            return;
        }
        result.paths.push_back(path);
    }

    void searchDirectory(const std::string& dir)
    {
        DIR* handle = ::opendir(dir.c_str());
        if (!handle)
            return;
        const int fd = ::dirfd(handle);
        std::vector<std::string> subdirectories;
        while (!stop) {
            const dirent* entry = ::readdir(handle);
            if (!entry)
                break;
            breathe();
            const std::string_view name(entry->d_name);
            if (name.empty() || name.front() == '.')
                continue; // ".", ".." and hidden entries
            struct stat own {};
            if (::fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(own.st_mode)) {
                if (own.st_dev == device)
                    subdirectories.emplace_back(name);
                continue;
            }
            if (!MatchesPattern(pattern, name))
                continue;
            // A link to a program counts as the program; the link is what is listed.
            struct stat target = own;
            if (S_ISLNK(own.st_mode) && ::fstatat(fd, entry->d_name, &target, 0) != 0)
                continue;
            if (S_ISREG(target.st_mode) && (target.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
                addFile(dir + std::string(name));
        }
        ::closedir(handle);
        for (const std::string& sub : subdirectories) {
            if (stop)
                return;
            searchDirectory(dir + sub + "/");
        }
    }
};

} // namespace

DriveKind ClassifyDrive(std::string_view fsType, unsigned major, bool removable)
{
    if (fsType.starts_with("fuse.")) {
        const std::string_view sub = fsType.substr(5);
        if (oneOf(sub, {"sshfs", "rclone", "s3fs", "gcsfuse", "davfs", "curlftpfs", "smbnetfs", "glusterfs",
                        "gvfsd-fuse", "cephfs", "ceph-fuse", "moosefs", "lizardfs", "juicefs"}))
            return DriveKind::Network;
        return DriveKind::Skipped; // other user-space file systems (archives, portals ...) are no disks
    }
    if (oneOf(fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "ceph", "glusterfs", "9p",
                       "davfs", "lustre", "gfs2", "ocfs2", "virtiofs"}))
        return DriveKind::Network;
    if (oneOf(fsType, {"squashfs", "iso9660", "udf", "erofs", "cramfs", "romfs"}) || major == kLoopMajor)
        return DriveKind::Skipped;
    if (oneOf(fsType, {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs", "vfat", "msdos", "exfat",
                       "ntfs", "ntfs3", "fuseblk", "zfs", "bcachefs", "hfsplus", "nilfs2", "overlay"}))
        return removable ? DriveKind::Skipped : DriveKind::Local;
    return DriveKind::Skipped; // proc, sysfs, tmpfs, devtmpfs, cgroup ... and anything unknown
}

std::vector<Drive> ParseMountInfo(std::string_view text, const std::function<bool(unsigned, unsigned)>& removable)
{
    std::vector<Drive> drives;
    std::set<std::pair<unsigned, unsigned>> seen;
    for (const std::string& line : platform::SplitLines(text)) {
        const std::vector<std::string_view> f = splitBlanks(line);
        // id parent major:minor root mount-point options [optional fields] - type source options
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        if (f.size() < 7 || dash + 2 >= f.size())
            continue;
        Drive d;
        const std::string_view numbers = f[2];
        const std::size_t colon = numbers.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::from_chars(numbers.data(), numbers.data() + colon, d.major);
        std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), d.minor);
        d.mountPoint = unescapeMountField(f[4]);
        if (d.mountPoint.empty() || d.mountPoint.back() != '/')
            d.mountPoint += '/';
        d.fsType = std::string(f[dash + 1]);
        d.source = unescapeMountField(f[dash + 2]);
        const bool isRemovable = d.major != 0 && removable && removable(d.major, d.minor);
        d.kind = ClassifyDrive(d.fsType, d.major, isRemovable);
        if (d.kind != DriveKind::Skipped && (f[3] != "/" || !seen.insert({d.major, d.minor}).second))
            d.kind = DriveKind::Skipped;
        drives.push_back(std::move(d));
    }
    return drives;
}

std::vector<Drive> MountedDrives()
{
    try {
        return ParseMountInfo(base::ReadFileString("/proc/self/mountinfo"), deviceIsRemovable);
    } catch (const base::FileError&) {
        return {};
    }
}

bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    // Iterative wildcard match: remember the last "*" and retry from one character further.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string ExtendedSearchPattern(std::string_view exeName)
{
    const std::string name(exeName);
    if (name.size() > 4 && name[name.size() - 4] == '.' && name.find('.', name.size() - 3) == std::string::npos)
        return name.substr(0, name.size() - 4) + "*" + name.substr(name.size() - 4);
    return name + "*";
}

std::string NetworkDriveQuestion(const Drive& drive, const std::string& pattern)
{
    std::string x = drive.mountPoint;
    if (x.size() > 1)
        x.pop_back();
    return "Drive " + x + " appears to be a Network drive. Scanning it may take some time. If you believe that NO "
           "relevant copies of " + pattern + " are on drive " + x + ", press No. If in doubt, press Yes and the drive "
           "will be scanned";
}

SearchResult SearchDrives(const std::string& pattern, const std::vector<Drive>& drives, const SearchHooks& hooks)
{
    Searcher s{pattern, hooks, {}, 0, false};
    for (const Drive& drive : drives) {
        if (s.stop)
            break;
        if (drive.kind == DriveKind::Skipped)
            continue;
        if (drive.kind == DriveKind::Network && !(hooks.searchNetworkDrive && hooks.searchNetworkDrive(drive)))
            continue;
        struct stat root {};
        if (::stat(drive.mountPoint.c_str(), &root) != 0)
            continue;
        s.device = root.st_dev;
        s.searchDirectory(drive.mountPoint);
    }
    return std::move(s.result);
}

} // namespace mailer
