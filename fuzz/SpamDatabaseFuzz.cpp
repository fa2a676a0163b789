// Feeds arbitrary database texts to the spam database loader: the bytes are scrambled as the
// publisher's builder does and loaded from a file, so every step after the descrambling (marker
// search, checksums, sender table, version block) sees hostile input. Every outcome must be a
// result code; nothing may crash or read out of bounds.

#include "base/crypt.h"
#include "detect/SpamDatabase.h"
#include "detect/SpamDatabaseLists.h"
#include "platform/Paths.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
std::string gDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/sorrelind-fuzz-XXXXXX";
    gDir = std::string(::mkdtemp(pattern)) + "/";
    ::setenv("SORRELIND_HOME", gDir.c_str(), 1);
    ::setenv("SORRELIND_CONFIG_DIR", gDir.c_str(), 1);
    platform::SetProgramDirectory(gDir);
    // Checksums verified too, so that path sees the damaged blocks.
    std::ofstream(gDir + detect::kChecksumFlagName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Short inputs are lengthened so the loader gets past its size checks.
    const std::string padded = text.size() < 1000 ? text + std::string(1000 - text.size(), ' ') : text;
    const std::string path = gDir + "fuzz.dat";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string file =
            base::ScrambleText(padded, detect::kDatabaseSaltPosition);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    detect::LoadSpamDatabase(path);
    for (int n : {200, 205, 206, 250, 255})
        detect::GetMarkedField(n, text);
    return 0;
}
