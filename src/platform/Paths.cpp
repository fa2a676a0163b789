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

bool isWritableDirectory(const std::string& dir)
{
    return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Copies the shipped data files into a freshly made program directory, looking beside the
// executable first and then in <prefix>/share/sorrelind/. Existing files are never replaced.
void seedProgramDirectory(const std::string& dir)
{
    const std::string exeDir = ExecutableDirectory();
    const std::string sources[] = {exeDir, exeDir + "../share/sorrelind/"};
    for (const char* name : kShippedDataFiles) {
        const fs::path target = fs::path(dir) / name;
        std::error_code ec;
        if (fs::exists(target, ec))
            continue;
        for (const auto& src : sources) {
            const fs::path from = fs::path(src) / name;
            if (fs::exists(from, ec)) {
                fs::copy_file(from, target, ec);
                break;
            }
        }
    }
}

std::string resolveProgramDirectory()
{
    std::string home = envOrEmpty("SORRELIND_HOME");
    if (!home.empty())
        return WithTrailingSlash(home);
    std::string exeDir = ExecutableDirectory();
    if (isWritableDirectory(exeDir))
        return exeDir;
    std::string dir = homeDirectory() + "/.local/share/sorrelind/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    seedProgramDirectory(dir);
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
    if (dir.empty()) {
        std::string xdg = envOrEmpty("XDG_CONFIG_HOME");
        dir = xdg.empty() ? homeDirectory() + "/.config/sorrelind" : xdg + "/sorrelind";
    }
    dir = WithTrailingSlash(dir);
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return dir;
}

} // namespace platform
