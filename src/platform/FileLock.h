#pragma once
// An advisory lock on a file, held by one holder at a time across processes. The system drops
// it when its holder ends, however it ends, so a killed program never leaves it behind.

#include <string>

namespace platform {

class FileLock {
public:
    enum class Result {
        Locked,      // this holder has the lock now
        Busy,        // another holder has it
        Unavailable, // the lock file cannot be opened (a read-only or missing directory)
    };

    explicit FileLock(std::string path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting; creates the file when it is missing.
    Result TryLock();
    // Gives the lock up (also done by the destructor).
    void Unlock();

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace platform
