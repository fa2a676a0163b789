#pragma once
// Bringing a per-user program directory up to date with the data shipped with an installed
// program (<prefix>/share/sorrelind/), at every start, so that a first start finds its data and
// an upgrade of the package reaches users who already have their own copies:
//
// - spambase.dat is copied when the program directory has none, or none this program could
//   load, or when the shipped database has a higher sequence. A database with a higher or equal
//   sequence (an update that arrived by mail or from the command line) is never replaced.
// - MAILER.DAT is copied when the program directory has none. Otherwise, whenever the shipped
//   file differs from the one merged last time, its entries are written into the user's copy
//   section by section: shipped keys replace keys of the same name, and e-mail programs and keys
//   only the user's copy has (imported mailer data files) stay. The digest of the shipped file
//   merged last is kept in kShippedMailerDigestName, so an unchanged shipped file is merged once.
// - Help pages are not copied: the help is read in place from the shipped data directory.

#include <string>
#include <vector>

namespace app {

// In the program directory: the MD5 digest (hexadecimal) of the shipped MAILER.DAT merged last.
inline constexpr const char* kShippedMailerDigestName = "MAILER.shipped";

// What seeding did, one debug log line per step taken (empty when there was nothing to do).
struct SeedReport {
    std::vector<std::string> steps;
};

// Seeds `programDirectory` from `shippedDirectory` (both with a trailing "/") as described above.
// Does nothing when both name the same directory. Never throws: a file that cannot be read or
// written is named in a step ("... failed: " + reason) and the rest goes on.
SeedReport SeedProgramDirectory(const std::string& programDirectory, const std::string& shippedDirectory);

// At start-up: seeds the program directory from the shipped data directory when it is the
// per-user directory (always so for an installed program; $SORRELIND_HOME and a build tree's
// directory are left alone), and writes the steps to the debug log.
void SeedUserProgramDirectory();

} // namespace app
