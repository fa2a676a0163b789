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

void syncDirectory()
{
    const int dir = ::open(platform::ProgramDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        throw TrashWriteError("Cannot open " + platform::ProgramDirectory() + ": " + systemMessage(errno));
    const bool ok = ::fsync(dir) == 0;
    const int err = errno;
    ::close(dir);
    if (!ok)
        throw TrashWriteError("Cannot write to " + platform::ProgramDirectory() + ": " + systemMessage(err));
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

std::uint64_t TrashHash(std::string_view bytes, std::uint64_t hash)
{
    // FNV-1a, 64 bits.
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

TrashWriter::~TrashWriter()
{
    try {
        Abort();
    } catch (const std::exception&) {
    }
}

void TrashWriter::Fail(const std::string& what, int err)
{
    if (fd_ >= 0) {
        if (::ftruncate(fd_, static_cast<off_t>(before_)) == 0)
            ::fsync(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    throw TrashWriteError(what + TrashFilePath() + ": " + systemMessage(err));
}

void TrashWriter::Put(std::string_view bytes)
{
    if (!writeAll(fd_, bytes))
        Fail("Cannot write to ", errno);
    written_ += bytes.size();
    hash_ = TrashHash(bytes, hash_);
}

void TrashWriter::Begin(int spamCode)
{
    Abort();
    const std::string path = TrashFilePath();
    fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw TrashWriteError("Cannot open " + path + ": " + systemMessage(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw TrashWriteError("Cannot open " + path + ": " + systemMessage(err));
    }
    before_ = static_cast<std::uint64_t>(st.st_size);
    unsynced_ = true;
    // A record starts at a line start, or its separator would not be found: a file that ends
    // without CR LF (a record cut short by a crash) gets one first. The torn bytes stay, as the
    // end of the record they belong to.
    char tail[2] = {'\r', '\n'};
    if (before_ >= 2 && ::pread(fd_, tail, 2, static_cast<off_t>(before_ - 2)) != 2)
        tail[0] = tail[1] = 0;
    if (before_ == 1)
        tail[0] = tail[1] = 0;
    if (!(tail[0] == '\r' && tail[1] == '\n') && !writeAll(fd_, "\r\n"))
        Fail("Cannot write to ", errno);
    recordStart_ = before_ + ((tail[0] == '\r' && tail[1] == '\n') ? 0 : 2);
    written_ = 0;
    hash_ = kTrashHashStart;
    spamCode_ = spamCode;
    messageBytes_ = 0;
    logged_.clear();
    Put(TrashSeparatorLine(spamCode) + "\r\n");
}

void TrashWriter::Write(std::string_view bytes)
{
    if (fd_ < 0)
        return;
    Put(bytes);
    messageBytes_ += bytes.size();
    if (logged_.size() < kLoggedMessageBytes)
        logged_.append(bytes.substr(0, kLoggedMessageBytes - logged_.size()));
}

TrashRecordPlace TrashWriter::Commit(const std::function<void(const TrashRecordPlace&)>& complete)
{
    if (fd_ < 0)
        throw TrashWriteError("No trash record is being written");
    Put("\r\n");
    const TrashRecordPlace place{recordStart_, written_, hash_};
    // Named before the file is closed: should the close fail, the record is cut back below and
    // the journal line, whose record the trash then does not hold, counts for nothing.
    if (complete)
        complete(place);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        const int again = ::open(TrashFilePath().c_str(), O_RDWR | O_CLOEXEC);
        if (again >= 0) {
            if (::ftruncate(again, static_cast<off_t>(before_)) == 0)
                ::fsync(again);
            ::close(again);
        }
        throw TrashWriteError("Cannot write to " + TrashFilePath() + ": " + systemMessage(err));
    }
    std::string log = "Spam detect code: " + std::to_string(spamCode_) + "\r\n" + logged_;
    if (messageBytes_ > logged_.size())
        log += "\r\n(the rest of the message is in the trash only)";
    base::WriteLog(log + "\r\n");
    std::string().swap(logged_);
    return place;
}

void TrashWriter::Abort()
{
    if (fd_ < 0)
        return;
    const int fd = fd_;
    fd_ = -1;
    if (::ftruncate(fd, static_cast<off_t>(before_)) == 0)
        ::fsync(fd);
    ::close(fd);
    std::string().swap(logged_);
}

void TrashWriter::Sync()
{
    if (!unsynced_)
        return;
    Abort();
    const std::string path = TrashFilePath();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw TrashWriteError("Cannot open " + path + ": " + systemMessage(errno));
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        throw TrashWriteError("Cannot write to " + path + ": " + systemMessage(err));
    // A new file, or one a review replaced, is only safe once its directory entry is on disk too.
    syncDirectory();
    unsynced_ = false;
}

void AppendTrashRecord(std::string_view message, int spamCode)
{
    if (spamCode <= 0)
        return;
    TrashWriter writer;
    writer.Begin(spamCode);
    writer.Write(message);
    writer.Commit();
    writer.Sync();
}

bool TrashHoldsRecord(const TrashRecordPlace& place)
{
    const int fd = ::open(TrashFilePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::uint64_t hash = kTrashHashStart;
    std::vector<char> buffer(1 << 16);
    std::uint64_t at = place.offset;
    const std::uint64_t end = place.offset + place.length;
    bool ok = place.length > 0;
    while (ok && at < end) {
        const auto want = static_cast<size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
        const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
        ok = n > 0;
        if (ok) {
            hash = TrashHash(std::string_view(buffer.data(), static_cast<size_t>(n)), hash);
            at += static_cast<std::uint64_t>(n);
        }
    }
    ::close(fd);
    return ok && hash == place.hash;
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
