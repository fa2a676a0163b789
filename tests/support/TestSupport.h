#pragma once
// Shared test helpers: a temporary directory that cleans up after itself, a program directory
// pointed at one, and access to the scripted message boxes every test runs with.

#include "platform/Dialogs.h"

#include <string>

namespace testsupport {

// A fresh directory under $TMPDIR (or /tmp), removed with its content on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The directory with a trailing "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// A temporary program directory (and settings directory) for the life of the object: the
// program directory is pointed at it and restored afterwards.
class ProgramDirScope {
public:
    ProgramDirScope();
    ~ProgramDirScope();
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
    std::string previous_;
    std::string previousConfigDir_;
};

// The scripted message boxes installed for every test; cleared before each test.
platform::ScriptedDialogs& Boxes();

// Reads a whole file (test side, independent of the code under test).
std::string Slurp(const std::string& path);
// Writes a whole file (test side).
void Spit(const std::string& path, const std::string& content);

} // namespace testsupport
