#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::optional<std::string>& cachedProgramDirectory()
{
    static std::optional<std::string> dir;
    return dir;
}

std::string envOrEmpty(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeDirectory()
{
    std::string home = envOrEmpty("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

// A base directory of the desktop: the variable when it holds an absolute path (the desktop's
// base-directory rules ignore relative ones), else the fallback under the home directory.
std::string xdgBaseDirectory(const char* variable, const char* fallbackUnderHome)
{
    const std::string dir = envOrEmpty(variable);
    return WithTrailingSlash(!dir.empty() && dir.front() == '/' ? dir : homeDirectory() + fallbackUnderHome);
}

bool isWritableDirectory(const std::string& dir)
{
    return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

constexpr const char* kInstalledDataSubdirectory = "../share/sorrelind/";

std::string resolveProgramDirectory()
{
    std::string home = envOrEmpty("SORRELIND_HOME");
    if (!home.empty())
        return WithTrailingSlash(home);
    const std::string exeDir = ExecutableDirectory();
    if (!IsInstalledProgram() && isWritableDirectory(exeDir))
        return exeDir;
    const std::string dir = UserDataDirectory();
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        // The program directory keeps the trash file, copies of the user's mail.
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return dir;
}

} // namespace

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string ExecutableDirectory()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return WithTrailingSlash(fs::current_path(ec).string());
    return WithTrailingSlash(exe.parent_path().string());
}

bool IsInstalledProgram()
{
    const fs::path exeDir = fs::path(ExecutableDirectory()).parent_path();
    std::error_code ec;
    return exeDir.filename() == "bin" &&
           fs::is_directory(fs::path(ExecutableDirectory()) / kInstalledDataSubdirectory, ec);
}

std::string ShippedDataDirectory()
{
    if (!IsInstalledProgram())
        return ExecutableDirectory();
    std::error_code ec;
    const fs::path dir = fs::weakly_canonical(fs::path(ExecutableDirectory()) / kInstalledDataSubdirectory, ec);
    return WithTrailingSlash(ec ? ExecutableDirectory() + kInstalledDataSubdirectory : dir.string());
}

std::string UserDataDirectory()
{
    return xdgBaseDirectory("XDG_DATA_HOME", "/.local/share") + "sorrelind/";
}

std::string ConfigHomeDirectory()
{
    return xdgBaseDirectory("XDG_CONFIG_HOME", "/.config");
}

std::string ProgramDirectory()
{
    auto& cached = cachedProgramDirectory();
    if (!cached)
        cached = resolveProgramDirectory();
    return *cached;
}

void SetProgramDirectory(const std::string& dir)
{
    cachedProgramDirectory() = WithTrailingSlash(dir);
}

std::string SettingsDirectory()
{
    std::string dir = envOrEmpty("SORRELIND_CONFIG_DIR");
    dir = dir.empty() ? ConfigHomeDirectory() + "sorrelind/" : WithTrailingSlash(dir);
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return dir;
}

bool SettingsDirectoryIsOwn() { return envOrEmpty("SORRELIND_CONFIG_DIR").empty(); }

void MakeDirectoryOverridesAbsolute()
{
    for (const char* variable : {"SORRELIND_HOME", "SORRELIND_CONFIG_DIR"}) {
        const std::string value = envOrEmpty(variable);
        if (value.empty() || value.front() == '/')
            continue;
        std::error_code ec;
        const fs::path absolute = fs::absolute(value, ec);
        if (!ec)
            ::setenv(variable, absolute.lexically_normal().c_str(), 1);
    }
}

} // namespace platform
