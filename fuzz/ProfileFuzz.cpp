// Feeds arbitrary bytes to the profile file reader and writer and to the command-line parser:
// neither may crash, hang or read out of bounds, whatever a settings file or a command line holds.

#include "app/command.h"
#include "platform/ProfileFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::string tempPath()
{
    static const std::string path = "/tmp/sorrelind-fuzz-" + std::to_string(::getpid()) + ".ini";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::FILE* f = std::fopen(tempPath().c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    platform::ProfileFile ini(tempPath());
    // Names taken from the input too, so odd names meet odd files.
    const std::string section = bytes.substr(0, bytes.find('\n') == std::string::npos ? 0 : std::min<std::size_t>(bytes.find('\n'), 16));
    for (const std::string& s : {std::string("Default"), section}) {
        (void)ini.ReadString(s, "Login", "");
        (void)ini.ReadInteger(s, "MessageTotal", 0);
        ini.WriteString(s, "EPassword", bytes.substr(0, 40));
        (void)ini.ReadString(s, "EPassword", "");
        ini.DeleteKey(s, "Login");
    }
    (void)platform::ProfileInteger(bytes, -1);

    // The command line: arguments are the input split at NUL bytes.
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i)
        if (i == bytes.size() || bytes[i] == '\0') {
            args.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    (void)app::ParseCommandLine(args);
    return 0;
}
