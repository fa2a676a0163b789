#include "TestSupport.h"

#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorrelind-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ProgramDirScope::ProgramDirScope() : previous_(platform::ProgramDirectory())
{
    const char* config = std::getenv("SORRELIND_CONFIG_DIR");
    previousConfigDir_ = config ? config : "";
    platform::SetProgramDirectory(dir_.path());
    ::setenv("SORRELIND_CONFIG_DIR", dir_.path().c_str(), 1);
}

ProgramDirScope::~ProgramDirScope()
{
    platform::SetProgramDirectory(previous_);
    ::setenv("SORRELIND_CONFIG_DIR", previousConfigDir_.c_str(), 1);
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace testsupport
