#pragma once
// Where the program keeps its files.
//
// The program directory holds the data files, the flag files and the debug log and is the
// working directory. It is $SORRELIND_HOME when set; else the directory of the executable when
// that is writable; else ~/.local/share/sorrelind/, created on first use and seeded with the
// shipped data files found beside the executable (or in <prefix>/share/sorrelind/).
//
// The settings directory holds sorrlind.ini: $SORRELIND_CONFIG_DIR when set; else
// $XDG_CONFIG_HOME/sorrelind/; else ~/.config/sorrelind/.
//
// Both are returned with a trailing "/".

#include <string>

namespace platform {

// Files shipped with the program and copied into a fresh program directory.
inline constexpr const char* kShippedDataFiles[] = {"spambase.dat", "MAILER.DAT"};

// The directory of the running executable with a trailing "/".
std::string ExecutableDirectory();

// Resolved once per process, then cached; SetProgramDirectory replaces the cached value.
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& dir);

// Not cached: follows the environment at every call; created (mode 0700) when missing.
std::string SettingsDirectory();

// A path with a trailing "/" added when it has none.
std::string WithTrailingSlash(std::string path);

} // namespace platform
