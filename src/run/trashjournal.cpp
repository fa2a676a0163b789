#include "run/trashjournal.h"

#include "base/FileNames.h"
#include "base/deblog.h"
#include "base/readastr.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace run {

namespace {

std::string journalPath() { return platform::ProgramDirectory() + base::kTrashJournalFileName; }

// Appends the text and forces it to disk; false when any step fails.
bool appendDurably(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

void TrashJournal::Load(const std::string& mailbox)
{
    mailbox_ = mailbox;
    ids_.clear();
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
    const bool lastComplete = content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (i + 1 < lines.size() || lastComplete)
            ids_.insert(lines[i]);
    if (!lastComplete) {
        // Written anew without the torn line, so that the next id starts a line of its own.
        std::string text = mailbox_ + "\r\n";
        for (const std::string& id : ids_)
            text += id + "\r\n";
        std::remove(journalPath().c_str());
        if (!appendDurably(journalPath(), text))
            base::WriteLog("Trash journal not written: " + journalPath());
    }
}

bool TrashJournal::Holds(const std::string& uniqueId) const { return !uniqueId.empty() && ids_.count(uniqueId) > 0; }

void TrashJournal::Add(const std::string& uniqueId)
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
    if (!appendDurably(journalPath(), text + uniqueId + "\r\n"))
        base::WriteLog("Trash journal not written: " + journalPath());
}

void TrashJournal::Clear()
{
    ids_.clear();
    std::remove(journalPath().c_str());
}

} // namespace run
