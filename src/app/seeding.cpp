#include "app/seeding.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/hexstuf.h"
#include "base/Md5unit.h"
#include "base/ParseField.h"
#include "base/readastr.h"
#include "detect/SpamDatabase.h"
#include "mailer/selmailr.h"
#include "platform/Paths.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace app {

namespace {

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// Copies `from` over `to` through a temporary file beside it, so that a failed copy never leaves
// a half-written data file. Throws std::filesystem::filesystem_error.
void replaceFile(const std::string& from, const std::string& to)
{
    const std::string temp = to + ".seeding";
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw fs::filesystem_error("cannot replace", to, ec);
    }
}

std::string sequenceText(const std::optional<std::string>& sequence)
{
    return sequence ? "Sequence " + *sequence : "no readable sequence";
}

void seedSpamDatabase(const std::string& programDirectory, const std::string& shippedDirectory,
                      SeedReport& report)
{
    const std::string shipped = shippedDirectory + detect::kSpamDatabaseName;
    const std::string own = programDirectory + detect::kSpamDatabaseName;
    try {
        if (!exists(shipped))
            return;
        const std::optional<std::string> shippedSequence = detect::DatabaseFileSequence(shipped);
        if (!exists(own)) {
            replaceFile(shipped, own);
            report.steps.push_back("Seeded spambase.dat from " + shipped + " (" + sequenceText(shippedSequence) + ")");
            return;
        }
        // A shipped file this program could not load never replaces anything.
        if (!shippedSequence)
            return;
        const std::optional<std::string> ownSequence = detect::DatabaseFileSequence(own);
        if (ownSequence && base::StrToIntSafe(*ownSequence) >= base::StrToIntSafe(*shippedSequence))
            return;
        replaceFile(shipped, own);
        report.steps.push_back("Seeded spambase.dat: shipped " + sequenceText(shippedSequence) + " replaces " +
                               sequenceText(ownSequence));
    } catch (const std::exception& e) {
        report.steps.push_back("Seeding spambase.dat from " + shipped + " failed: " + e.what());
    }
}

void seedMailerDatabase(const std::string& programDirectory, const std::string& shippedDirectory,
                        SeedReport& report)
{
    const std::string shipped = shippedDirectory + base::kMailerDatabaseName;
    const std::string own = programDirectory + base::kMailerDatabaseName;
    const std::string digestFile = programDirectory + kShippedMailerDigestName;
    try {
        if (!exists(shipped))
            return;
        const std::string digest = base::HexEncode(base::Md5Digest(base::ReadFileString(shipped)));
        if (!exists(own)) {
            replaceFile(shipped, own);
            report.steps.push_back("Seeded MAILER.DAT from " + shipped);
        } else {
            if (base::ReadFileString(digestFile) == digest)
                return;
            const std::vector<std::string> names = mailer::MergeMailerData(shipped, own);
            report.steps.push_back("Merged " + std::to_string(names.size()) + " e-mail programs of " + shipped +
                                   " into MAILER.DAT");
        }
        base::WriteFileString(digestFile, digest);
    } catch (const std::exception& e) {
        report.steps.push_back("Seeding MAILER.DAT from " + shipped + " failed: " + e.what());
    }
}

} // namespace

SeedReport SeedProgramDirectory(const std::string& programDirectory, const std::string& shippedDirectory)
{
    SeedReport report;
    std::error_code ec;
    if (fs::equivalent(programDirectory, shippedDirectory, ec))
        return report;
    seedSpamDatabase(programDirectory, shippedDirectory, report);
    seedMailerDatabase(programDirectory, shippedDirectory, report);
    return report;
}

void SeedUserProgramDirectory()
{
    const std::string dir = platform::ProgramDirectory();
    if (dir != platform::UserDataDirectory())
        return;
    for (const std::string& step : SeedProgramDirectory(dir, platform::ShippedDataDirectory()).steps)
        base::WriteLog(step);
}

} // namespace app
