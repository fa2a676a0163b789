#pragma once
// Whole-file routines. Files are opened, used and closed within one call; bytes pass unchanged.

#include "platform/Error.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace base {

// A file that exists but cannot be read.
class FileError : public platform::Error {
public:
    using platform::Error::Error;
};

// A file larger than its limits allow (see ReadLimitedFileString).
class FileTooLargeError : public FileError {
public:
    using FileError::FileError;
};

// Bounds for files of lines the program reads whole and builds structures from: far beyond
// any real file, low enough that a damaged or hostile file cannot take the memory of the
// machine.
struct FileLimits {
    std::size_t fileBytes; // the whole file
    std::size_t lineBytes; // one line, without its line end (CR and LF both end a line)
};

// The address lists: 16 MB is some 500,000 addresses (a list of 300,000 loads, and takes some
// 200 MB as the classifier's matcher); an entry longer than 64 KB is no address.
inline constexpr FileLimits kAddressListLimits{16u << 20, 64u << 10};

// The size of a file in bytes, as it appears to a reader.
inline std::string ByteCountText(std::size_t bytes)
{
    return bytes >= (1u << 20) && bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MB"
           : bytes % 1024 == 0                            ? std::to_string(bytes >> 10) + " KB"
                                                          : std::to_string(bytes) + " bytes";
}

// Whether some line of `text` is longer than `lineBytes` (CR and LF both end a line).
bool HasLineLongerThan(std::string_view text, std::size_t lineBytes);

// ReadFileString for a file of lines, within limits: a file larger than limits.fileBytes is
// refused before anything is read, a file with a longer line than limits.lineBytes after;
// either throws FileTooLargeError naming the file, the limit and `what` it was read as.
// "" when the file does not exist. Throws FileError when it cannot be read.
std::string ReadLimitedFileString(const std::string& path, FileLimits limits, const std::string& what);

// Opens a file for writing as the program's own files are written: a file it creates is
// readable and writable by the owner alone (0600), as trash records, logs, address lists and
// exported messages hold mail and addresses. An existing file keeps its mode. Replace empties
// the file, Append writes at its end. nullptr with errno set when it cannot be opened.
enum class WriteMode { Replace, Append };
std::FILE* OpenPrivateFile(const std::string& path, WriteMode mode);

// The whole content, every byte unchanged; "" when the file does not exist.
// Throws FileError when the file exists but cannot be read.
std::string ReadFileString(const std::string& path);

// Creates (0600) or replaces the file with exactly `text`. A failure is reported (place
// "WriteFileString-" + step + ": " + path, step 1 create, 2 write, 3 close) and swallowed.
void WriteFileString(const std::string& path, const std::string& text);

// Replaces the file with exactly `text` as one step: the text goes to a temporary file beside
// it (0600), which then takes the file's place, so a failed write leaves the old file whole. Throws
// FileError ("Unable to write to " + path + ": " + reason) when it cannot.
void ReplaceFileString(const std::string& path, const std::string& text);

// Appends exactly `text`, creating the file (0600) when missing. A failure is reported (place
// "AddToFile: " + path) and swallowed.
void AddToFile(const std::string& path, const std::string& text);

// When the file is longer than `limit` bytes, keeps only its last `limit` bytes.
void KeepFileTail(const std::string& path, long limit);

} // namespace base
