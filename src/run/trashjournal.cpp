#include "run/trashjournal.h"

#include "base/FileNames.h"
#include "base/deblog.h"
#include "base/readastr.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace run {

namespace {

std::string journalPath() { return platform::ProgramDirectory() + base::kTrashJournalFileName; }

// Appends the text; false when any step fails.
bool append(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// "id offset length hash", or nothing when the line is not one.
bool parseLine(const std::string& line, std::string& id, TrashRecordPlace& place)
{
    std::istringstream in(line);
    std::string rest;
    return static_cast<bool>(in >> id >> place.offset >> place.length >> place.hash) && !(in >> rest);
}

} // namespace

void TrashJournal::Load(const std::string& mailbox)
{
    mailbox_ = mailbox;
    ids_.clear();
    unsynced_ = false;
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
    // A last line without its CR LF was cut short by a crash: it names no message for certain.
    // A line whose record trash.dat no longer holds whole (not yet on disk when the crash came,
    // or the file rewritten since) names none either.
    const bool lastComplete = content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0;
    std::string kept = mailbox_ + "\r\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string id;
        TrashRecordPlace place;
        if ((i + 1 < lines.size() || lastComplete) && parseLine(lines[i], id, place) && TrashHoldsRecord(place) &&
            ids_.insert(id).second)
            kept += lines[i] + "\r\n";
    }
    if (kept.size() != content.size() || content.compare(0, kept.size(), kept) != 0) {
        // Written anew with only what still counts, so that the next line starts a line of its own.
        std::remove(journalPath().c_str());
        if (!append(journalPath(), kept))
            base::WriteLog("Trash journal not written: " + journalPath());
        unsynced_ = true;
    }
}

bool TrashJournal::Holds(const std::string& uniqueId) const { return !uniqueId.empty() && ids_.count(uniqueId) > 0; }

void TrashJournal::Add(const std::string& uniqueId, const TrashRecordPlace& place)
{
    if (uniqueId.empty() || !ids_.insert(uniqueId).second)
        return;
    std::string text;
    if (ids_.size() == 1) {
        // The first id of this journal: a journal of another mailbox, or a torn one, is
        // replaced.
        std::remove(journalPath().c_str());
        text = mailbox_ + "\r\n";
    }
    text += uniqueId + " " + std::to_string(place.offset) + " " + std::to_string(place.length) + " " +
            std::to_string(place.hash) + "\r\n";
    if (!append(journalPath(), text))
        base::WriteLog("Trash journal not written: " + journalPath());
    unsynced_ = true;
}

void TrashJournal::Sync()
{
    if (!unsynced_)
        return;
    unsynced_ = false;
    const int fd = ::open(journalPath().c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        base::WriteLog("Trash journal not forced to disk: " + journalPath());
}

void TrashJournal::Clear()
{
    ids_.clear();
    unsynced_ = false;
    std::remove(journalPath().c_str());
}

} // namespace run
