#include "run/trashstore.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/ParseField.h"
#include "base/readastr.h"
#include "detect/IsSpam.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace run {

namespace {

// How much of the loaded file's end is remembered to recognise it again at save time.
constexpr size_t kLoadedTailBytes = 256;

std::string systemMessage(int err) { return std::strerror(err); }

// Writes all of `data` to the descriptor; false on the first failure (errno set).
bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Appends a complete record and forces it to disk. On any failure the file is cut back to its
// previous length, so a half-written record never stays behind.
void appendDurably(const std::string& path, const std::string& record, const RecordPlacing& placing)
{
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw TrashWriteError("Cannot open " + path + ": " + systemMessage(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw TrashWriteError("Cannot open " + path + ": " + systemMessage(err));
    }
    const off_t before = st.st_size;
    // A record starts at a line start, or its separator would not be found: a file that ends
    // without CR LF (a record cut short by a crash) gets one first. The torn bytes stay, as the
    // end of the record they belong to.
    char tail[2] = {'\r', '\n'};
    if (before >= 2 && ::pread(fd, tail, 2, before - 2) != 2)
        tail[0] = tail[1] = 0;
    if (before == 1)
        tail[0] = tail[1] = 0;
    const bool lineStart = tail[0] == '\r' && tail[1] == '\n';
    const std::string bytes = lineStart ? record : "\r\n" + record;
    if (placing)
        placing(static_cast<std::uint64_t>(before), bytes.size());
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        int err = errno;
        if (::ftruncate(fd, before) == 0)
            ::fsync(fd);
        ::close(fd);
        throw TrashWriteError("Cannot write to " + path + ": " + systemMessage(err));
    }
    if (::close(fd) != 0)
        throw TrashWriteError("Cannot write to " + path + ": " + systemMessage(errno));
    if (!existed) {
        // A new file is only safe once its directory entry is on disk too.
        int dir = ::open(platform::ProgramDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithSeparator(std::string_view text, size_t pos)
{
    if (pos > text.size() || text.size() - pos < kTrashSeparator.size())
        return false;
    for (size_t i = 0; i < kTrashSeparator.size(); ++i)
        if (lowerAscii(text[pos + i]) != lowerAscii(kTrashSeparator[i]))
            return false;
    return true;
}

} // namespace

std::string TrashFilePath() { return platform::ProgramDirectory() + base::kTrashFileName; }

std::string TrashSeparatorLine(int spamCode)
{
    return std::string(kTrashSeparator) + base::LocalDateTimeText() + " Spam code: " +
           detect::SpamCodeText(spamCode) + " Status: ?";
}

void AppendTrashRecord(std::string_view message, int spamCode, const RecordPlacing& placing)
{
    const std::string staging = platform::ProgramDirectory() + base::kTrashStagingFileName;
    std::FILE* f = base::OpenPrivateFile(staging, base::WriteMode::Replace);
    if (!f)
        throw TrashWriteError("Cannot create " + staging + ": " + systemMessage(errno));
    bool ok = std::fwrite(message.data(), 1, message.size(), f) == message.size();
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        throw TrashWriteError("Cannot write to " + staging + ": " + systemMessage(err));
    std::string text;
    try {
        text = base::ReadFileString(staging);
    } catch (const base::FileError& e) {
        throw TrashWriteError(e.what());
    }
    if (text.size() != message.size())
        throw TrashWriteError("Cannot read back " + staging);

    if (spamCode > 0) {
        appendDurably(TrashFilePath(), TrashSeparatorLine(spamCode) + "\r\n" + text + "\r\n", placing);
        base::WriteLog("Spam detect code: " + std::to_string(spamCode) + "\r\n" + text + "\r\n");
    }
    std::remove(staging.c_str());
}

std::vector<size_t> TrashSeparators(std::string_view text)
{
    std::vector<size_t> found;
    if (startsWithSeparator(text, 0))
        found.push_back(0);
    for (size_t pos = text.find("\r\n"); pos != std::string_view::npos; pos = text.find("\r\n", pos + 1))
        if (startsWithSeparator(text, pos + 2))
            found.push_back(pos + 2);
    return found;
}

void TrashStore::reindex() { starts_ = TrashSeparators(text_); }

void TrashStore::LoadTrash()
{
    const std::string path = TrashFilePath();
    text_ = base::ReadFileString(path);
    loadedFileSize_ = text_.size();
    loadedFileTail_ = text_.substr(text_.size() - std::min(text_.size(), kLoadedTailBytes));
    base::WriteLog("Read " + std::to_string(text_.size()) + " bytes from " + path);
    reindex();
    if (recordCount() > kTrashCapacity)
        DropEarliest(recordCount() - kTrashCapacity);
}

void TrashStore::DropEarliest(int n)
{
    base::WriteLog("Removing " + std::to_string(n) + " early messages from " + std::to_string(text_.size()) +
                  "bytes of trash");
    if (n < 1 || n >= recordCount())
        return;
    text_.erase(0, starts_[static_cast<size_t>(n)]);
    reindex();
}

size_t TrashStore::recordLength(int k) const
{
    const size_t start = starts_[static_cast<size_t>(k - 1)];
    // A record ends before the CR LF that stands in front of the next separator, or, for the
    // last record, before the last two characters of the text.
    const size_t end = k < recordCount() ? starts_[static_cast<size_t>(k)] - 2
                                         : (text_.size() >= 2 ? text_.size() - 2 : 0);
    return end > start ? end - start : 0;
}

size_t TrashStore::separatorLineEnd(int k) const
{
    const size_t cr = text_.find('\r', starts_[static_cast<size_t>(k - 1)]);
    return cr == std::string::npos ? text_.size() : cr;
}

std::string TrashStore::RecordText(int k) const
{
    if (k < 1 || k > recordCount())
        return {};
    return text_.substr(starts_[static_cast<size_t>(k - 1)], recordLength(k));
}

std::vector<TrashStore::Row> TrashStore::ParseTrash() const
{
    std::vector<Row> rows;
    rows.reserve(starts_.size());
    for (int k = 1; k <= recordCount(); ++k) {
        const size_t start = starts_[static_cast<size_t>(k - 1)];
        const size_t lineEnd = separatorLineEnd(k);
        char status = lineEnd > start ? text_[lineEnd - 1] : '?';
        if (static_cast<unsigned char>(status) < static_cast<unsigned char>('?'))
            status = '?';
        const std::string record = RecordText(k);
        rows.push_back({status, base::GetHeaderField("From: ", record), base::GetHeaderField("Subject: ", record)});
    }
    return rows;
}

void TrashStore::MarkViewed(int k)
{
    if (k < 1 || k > recordCount())
        return;
    const size_t lineEnd = separatorLineEnd(k);
    if (lineEnd > starts_[static_cast<size_t>(k - 1)] && text_[lineEnd - 1] == '?')
        text_[lineEnd - 1] = 'V';
}

void TrashStore::SaveTrash()
{
    if (text_.empty())
        return;
    const std::string path = TrashFilePath();
    // A run may have appended records while the review window held its copy: keep them.
    std::string appended;
    try {
        const std::string current = base::ReadFileString(path);
        if (current.size() > loadedFileSize_ &&
            current.compare(loadedFileSize_ - loadedFileTail_.size(), loadedFileTail_.size(), loadedFileTail_) == 0)
            appended = current.substr(loadedFileSize_);
    } catch (const base::FileError&) {
        // Unreadable now: nothing appended can be seen; the write below reports its own failure.
    }
    const std::string content = text_ + appended;
    base::WriteFileString(path, content);
    base::WriteLog("Wrote " + std::to_string(content.size()) + " bytes to " + path);
    loadedFileSize_ = content.size();
    loadedFileTail_ = content.substr(content.size() - std::min(content.size(), kLoadedTailBytes));
}

} // namespace run
