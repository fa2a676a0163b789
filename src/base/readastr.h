#pragma once
// Whole-file routines. Files are opened, used and closed within one call; bytes pass unchanged.

#include "platform/Error.h"

#include <cstdio>
#include <string>

namespace base {

// A file that exists but cannot be read.
class FileError : public platform::Error {
public:
    using platform::Error::Error;
};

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
