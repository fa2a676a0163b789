#pragma once
// Where the program keeps its files.
//
// The program directory holds the data files, the flag files and the debug log and is the
// working directory. It is $SORRELIND_HOME when set; else, for a program that is not installed
// (a build tree or an unpacked copy), the directory of the executable when that is writable;
// else the per-user data directory ($XDG_DATA_HOME/sorrelind/ or ~/.local/share/sorrelind/),
// created (mode 0700) on first use. Start-up seeds it from the shipped data directory.
//
// An installed program's executable lies in <prefix>/bin/ and its shipped data (spam database,
// mailer database, help pages, desktop entry templates) in <prefix>/share/sorrelind/; an
// installed program never keeps its files beside the executable, even when it may write there
// (root running /usr/bin/sorrelind). A program that is not installed has its shipped data beside
// the executable.
//
// The settings directory holds sorrlind.ini: $SORRELIND_CONFIG_DIR when set; else
// $XDG_CONFIG_HOME/sorrelind/; else ~/.config/sorrelind/. (The XDG variables count only when
// they hold absolute paths.)
//
// Both are returned with a trailing "/".

#include <string>

namespace platform {

// The directory of the running executable with a trailing "/".
std::string ExecutableDirectory();

// Whether the executable belongs to an installation: it lies in a directory named "bin" beside
// which share/sorrelind/ exists.
bool IsInstalledProgram();

// Where the shipped data files are read from: <prefix>/share/sorrelind/ for an installed
// program, else the directory of the executable.
std::string ShippedDataDirectory();

// The per-user program directory of an installed program: $XDG_DATA_HOME/sorrelind/ when that
// variable holds an absolute path, else ~/.local/share/sorrelind/. Not created here.
std::string UserDataDirectory();

// Resolved once per process, then cached; SetProgramDirectory replaces the cached value.
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& dir);

// Not cached: follows the environment at every call; created (mode 0700) when missing.
std::string SettingsDirectory();

// Whether the settings directory is the program's own (no $SORRELIND_CONFIG_DIR): only that one
// may be made private; a directory named by the variable may be shared with other files.
bool SettingsDirectoryIsOwn();

// Start-up, before anything changes the working directory: a relative $SORRELIND_HOME or
// $SORRELIND_CONFIG_DIR is replaced in the environment by the absolute path it means from the
// directory the program was started in, so that every later path (and every child process)
// names the same place.
void MakeDirectoryOverridesAbsolute();

// The user's configuration base directory: $XDG_CONFIG_HOME, else ~/.config/. Not created here.
std::string ConfigHomeDirectory();

// A path with a trailing "/" added when it has none.
std::string WithTrailingSlash(std::string path);

} // namespace platform
