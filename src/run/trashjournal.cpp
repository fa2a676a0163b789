#include "run/trashjournal.h"

#include "base/FileNames.h"
#include "base/deblog.h"
#include "base/readastr.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"
#include "run/trashstore.h"

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace run {

namespace {

std::string journalPath() { return platform::ProgramDirectory() + base::kTrashJournalFileName; }

// Appends the text; false when any step fails. Not forced to disk: a journal line lost with a
// power failure only means that message is trashed once more, never that it is lost.
bool appendText(const std::string& path, const std::string& text, bool replace)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    return ok;
}

struct Entry {
    std::string id;
    std::uint64_t offset = 0, length = 0;
};

// "<id> <offset> <length>"; false for anything else.
bool parseEntry(const std::string& line, Entry& entry)
{
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (a == 0 || b == std::string::npos)
        return false;
    try {
        std::size_t used = 0;
        const std::string offset = line.substr(a + 1, b - a - 1), length = line.substr(b + 1);
        entry.offset = std::stoull(offset, &used);
        if (used != offset.size() || offset.empty() || offset[0] == '-')
            return false;
        entry.length = std::stoull(length, &used);
        if (used != length.size() || length.empty() || length[0] == '-')
            return false;
    } catch (const std::exception&) {
        return false;
    }
    entry.id = line.substr(0, a);
    return entry.length >= 4;
}

// True when trash.dat (open as fd, `size` bytes) holds a whole record at the entry's place.
bool recordWhole(int fd, std::uint64_t size, const Entry& e)
{
    if (e.offset + e.length > size || e.offset + e.length < e.offset)
        return false;
    std::string head(kTrashSeparator.size() + 2, '\0');
    const auto at = static_cast<off_t>(e.offset);
    if (::pread(fd, head.data(), head.size(), at) != static_cast<ssize_t>(head.size()))
        return false;
    const std::string_view start = head.compare(0, 2, "\r\n") == 0 ? std::string_view(head).substr(2)
                                                                     : std::string_view(head).substr(0, kTrashSeparator.size());
    if (TrashSeparators(start) != std::vector<size_t>{0})
        return false;
    char tail[2];
    return ::pread(fd, tail, 2, at + static_cast<off_t>(e.length) - 2) == 2 && tail[0] == '\r' && tail[1] == '\n';
}

} // namespace

void TrashJournal::Load(const std::string& mailbox)
{
    mailbox_ = mailbox;
    ids_.clear();
    started_ = false;
    std::string content;
    try {
        content = base::ReadFileString(journalPath());
    } catch (const std::exception& e) {
        base::WriteLog("Trash journal not read: " + std::string(e.what()));
        return;
    }
    const std::vector<std::string> lines = platform::SplitLines(content);
    if (lines.empty() || lines.front() != mailbox_)
        return;
    // A last line without its CR LF was cut short by a crash before its record was begun.
    const bool lastComplete = content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0;
    std::vector<Entry> entries;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Entry e;
        if ((i + 1 < lines.size() || lastComplete) && parseEntry(lines[i], e))
            entries.push_back(e);
    }

    const int fd = ::open(TrashFilePath().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool readable = fd >= 0 && ::fstat(fd, &st) == 0;
    std::vector<Entry> kept;
    for (std::size_t i = 0; readable && i < entries.size(); ++i) {
        bool overwritten = false;
        for (std::size_t j = i + 1; j < entries.size() && !overwritten; ++j)
            overwritten = entries[j].offset < entries[i].offset + entries[i].length;
        if (!overwritten && recordWhole(fd, static_cast<std::uint64_t>(st.st_size), entries[i]))
            kept.push_back(entries[i]);
    }
    if (fd >= 0)
        ::close(fd);

    // Written anew with what counts, so that a torn line or a withdrawn entry is gone before
    // the next one is added.
    std::string text = mailbox_ + "\r\n";
    for (const Entry& e : kept) {
        ids_.insert(e.id);
        text += e.id + " " + std::to_string(e.offset) + " " + std::to_string(e.length) + "\r\n";
    }
    if (kept.size() != entries.size() || !lastComplete) {
        if (!appendText(journalPath(), text, true)) {
            base::WriteLog("Trash journal not written: " + journalPath());
            ids_.clear();
            return;
        }
    }
    started_ = true;
}

bool TrashJournal::Holds(const std::string& uniqueId) const { return !uniqueId.empty() && ids_.count(uniqueId) > 0; }

void TrashJournal::Append(const std::string& text)
{
    if (!started_) {
        // The first entry for this mailbox: a journal of another mailbox is replaced.
        if (!appendText(journalPath(), mailbox_ + "\r\n" + text, true)) {
            base::WriteLog("Trash journal not written: " + journalPath());
            return;
        }
        started_ = true;
        return;
    }
    if (!appendText(journalPath(), text, false))
        base::WriteLog("Trash journal not written: " + journalPath());
}

void TrashJournal::Announce(const std::string& uniqueId, std::uint64_t offset, std::uint64_t length)
{
    if (!uniqueId.empty())
        Append(uniqueId + " " + std::to_string(offset) + " " + std::to_string(length) + "\r\n");
}

void TrashJournal::Confirm(const std::string& uniqueId)
{
    if (!uniqueId.empty())
        ids_.insert(uniqueId);
}

void TrashJournal::Clear()
{
    ids_.clear();
    started_ = false;
    std::remove(journalPath().c_str());
}

} // namespace run
