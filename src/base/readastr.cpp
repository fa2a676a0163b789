#include "base/readastr.h"

#include "base/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {
std::string systemMessage(int err) { return std::strerror(err); }

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

// The file's bytes, at most `limit` + 1 of them (so a caller sees that there were more).
std::string readFileUpTo(const std::string& path, std::size_t limit)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return {};
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw) {
        if (errno == ENOENT)
            return {};
        throw FileError("Cannot open file \"" + path + "\". " + systemMessage(errno));
    }
    std::unique_ptr<std::FILE, FileCloser> f(raw);
    std::string content;
    char buffer[65536];
    while (content.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - content.size());
        const size_t n = std::fread(buffer, 1, want, f.get());
        content.append(buffer, n);
        if (n < want) {
            if (std::ferror(f.get()))
                throw FileError("Read error on \"" + path + "\". " + systemMessage(errno));
            break;
        }
    }
    return content;
}

} // namespace

std::FILE* OpenPrivateFile(const std::string& path, WriteMode mode)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == WriteMode::Append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, mode == WriteMode::Append ? "ab" : "wb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

std::string ReadFileString(const std::string& path)
{
    return readFileUpTo(path, std::numeric_limits<std::size_t>::max() - 1);
}

bool HasLineLongerThan(std::string_view text, std::size_t lineBytes)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end - start > lineBytes)
            return true;
        start = end + 1;
    }
    return false;
}

std::string ReadLimitedFileString(const std::string& path, FileLimits limits, const std::string& what)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) > limits.fileBytes)
        throw FileTooLargeError(path + " is larger than " + ByteCountText(limits.fileBytes) +
                                ", which no " + what + " reaches; it was not read");
    // The file may have grown since it was measured: never more than the limit is read.
    std::string content = readFileUpTo(path, limits.fileBytes);
    if (content.size() > limits.fileBytes)
        throw FileTooLargeError(path + " is larger than " + ByteCountText(limits.fileBytes) +
                                ", which no " + what + " reaches; it was not read");
    if (HasLineLongerThan(content, limits.lineBytes))
        throw FileTooLargeError(path + " holds a line longer than " + ByteCountText(limits.lineBytes) +
                                ", which no " + what + " has; it was not read");
    return content;
}

void WriteFileString(const std::string& path, const std::string& text)
{
    std::FILE* f = OpenPrivateFile(path, WriteMode::Replace);
    if (!f) {
        ReportError("WriteFileString-1: " + path, systemMessage(errno));
        return;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        int err = errno;
        std::fclose(f);
        ReportError("WriteFileString-2: " + path, systemMessage(err));
        return;
    }
    if (std::fclose(f) != 0)
        ReportError("WriteFileString-3: " + path, systemMessage(errno));
}

void ReplaceFileString(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".new";
    auto fail = [&](int err) {
        std::remove(temporary.c_str());
        throw FileError("Unable to write to " + path + ": " + systemMessage(err));
    };
    std::remove(temporary.c_str()); // a leftover would keep its mode
    std::FILE* f = OpenPrivateFile(temporary, WriteMode::Replace);
    if (!f)
        fail(errno);
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        const int err = errno;
        std::fclose(f);
        fail(err);
    }
    if (std::fclose(f) != 0)
        fail(errno);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        fail(errno);
}

void AddToFile(const std::string& path, const std::string& text)
{
    std::FILE* f = OpenPrivateFile(path, WriteMode::Append);
    if (!f) {
        ReportError("AddToFile: " + path, systemMessage(errno));
        return;
    }
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        ReportError("AddToFile: " + path, systemMessage(err));
}

void KeepFileTail(const std::string& path, long limit)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_size <= limit)
        return;
    // Only the tail that stays is read: the log may have grown far beyond it.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), -limit, SEEK_END) != 0)
        return;
    std::string tail(static_cast<size_t>(limit), '\0');
    tail.resize(std::fread(tail.data(), 1, tail.size(), file.get()));
    file.reset();
    WriteFileString(path, tail);
}

} // namespace base
