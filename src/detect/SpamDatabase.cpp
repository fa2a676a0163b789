#include "detect/SpamDatabase.h"

#include "base/crypt.h"
#include "base/deblog.h"
#include "base/error.h"
#include "base/FileNames.h"
#include "base/ParseField.h"
#include "base/readastr.h"
#include "detect/SpamDatabaseLists.h"
#include "detect/UpdateSignature.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "settings/keys.h"

#include <QCoreApplication>

#include <filesystem>
#include <system_error>

namespace detect {

namespace {

// Help topics of the update messages.
constexpr int kInvalidUpdateHelp = 9900;
constexpr int kOldVersionHelp = 9902;

struct HeldDatabase {
    std::string senderField;
    std::string checksumBlock;
    std::string sequence;
    std::string versionText;
    bool overflow = false;
    bool loaded = false; // a load has succeeded since the program started
};

HeldDatabase& held()
{
    static HeldDatabase state;
    return state;
}

// The list fields in the order they are loaded, with the codes each one fails with.
struct ListField {
    int number;
    int emptyCode;
    int checksumCode;
};
constexpr ListField kListFields[] = {
    {kSendersField, kSendersEmpty, kSendersChecksum},
    {kDomainsField, kDomainsEmpty, kDomainsChecksum},
    {kMailersField, kMailersEmpty, kMailersChecksum},
    {kHeaderPhrasesField, kHeaderPhrasesEmpty, kHeaderPhrasesChecksum},
    {kRelaysField, kRelaysEmpty, kRelaysChecksum},
    {kSubjectsField, kSubjectsEmpty, kSubjectsChecksum},
};

// Puts one list field where the classifier reads it, replacing the old one at once.
void holdListField(int number, const std::string& text)
{
    SpamDatabaseLists lists = DatabaseLists();
    switch (number) {
    case kSendersField:
        held().senderField = text;
        return; // the sender table is reloaded only once the field has passed its checks
    case kDomainsField:
        lists.domains = text;
        break;
    case kMailersField:
        // The mailer list is tested with a CR LF in front, so its first line is an entry too.
        lists.mailers = "\r\n" + text;
        break;
    case kHeaderPhrasesField:
        lists.headerPhrases = text;
        break;
    case kRelaysField:
        lists.relays = text;
        break;
    case kSubjectsField:
        lists.subjects = text;
        break;
    }
    InstallDatabaseLists(std::move(lists));
}

// Fills the sender table from the entries of field 200 (texts between two CR LF pairs). The
// table has kSenderTableCapacity places; filling the last one sets the overflow flag and ends
// the load, whether or not more entries follow.
void loadSenderTable(std::string_view field)
{
    held().overflow = false;
    SpamDatabaseLists lists = DatabaseLists();
    lists.senders.clear();
    std::size_t start = field.find("\r\n");
    while (start != std::string_view::npos) {
        const std::size_t end = field.find("\r\n", start + 2);
        if (end == std::string_view::npos)
            break;
        const std::string_view entry = field.substr(start + 2, end - start - 2);
        if (!entry.empty()) {
            lists.senders.emplace_back(entry);
            if (static_cast<int>(lists.senders.size()) >= kSenderTableCapacity) {
                held().overflow = true;
                break;
            }
        }
        start = end;
    }
    InstallDatabaseLists(std::move(lists));
}

// The checksum the checksum block records for field N: the value of its first "N: " line.
long long recordedChecksum(int n)
{
    return base::StrToIntSafe(base::GetHeaderField(std::to_string(n) + ": ", held().checksumBlock));
}

void letEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Puts the update's bytes in the place of the database through a temporary file beside it, so
// that a write that fails half-way leaves the old database whole instead of a truncated one. A
// failure is logged; the caller goes on, since the update is already loaded.
void replaceDatabase(const std::string& bytes, const std::string& target)
{
    try {
        base::ReplaceFileString(target, bytes);
    } catch (const base::FileError& e) {
        base::WriteLog("Update not copied to " + target + ": " + e.what());
    }
}

// The bytes of a database file, or the code that refuses them for their size.
struct DatabaseBytes {
    std::string raw;
    int refusal = kDatabaseLoaded;
};

DatabaseBytes readDatabaseFile(const std::string& path)
{
    try {
        return {base::ReadLimitedFileString(path, {kDatabaseLimits.fileBytes, kDatabaseLimits.fileBytes},
                                            "spam database"),
                kDatabaseLoaded};
    } catch (const base::FileTooLargeError& e) {
        base::WriteLog(e.what());
        return {{}, kDatabaseTooLarge};
    }
}

int loadDatabase(const std::string& raw, RecordSequence record)
{
    if (raw.size() < kMinimumDatabaseSize)
        return kDatabaseFileTooShort;
    letEventsRun();

    const std::string text = base::UnscrambleText(raw, kDatabaseSaltPosition);
    if (text.size() < kMinimumDatabaseSize)
        return kDatabaseTextTooShort;
    if (base::HasLineLongerThan(text, kDatabaseLimits.lineBytes))
        return kDatabaseLineTooLong;

    const std::string versionBlock = GetMarkedField(kVersionField, text);
    if (versionBlock.find(kDatabaseFormatMarker) == std::string::npos)
        return kDatabaseWrongFormat;

    const bool verify = fileExists(platform::ProgramDirectory() + kChecksumFlagName);
    held().checksumBlock = "\r\n" + GetMarkedField(kChecksumField, text);

    for (const ListField& f : kListFields) {
        const std::string field = GetMarkedField(f.number, text);
        holdListField(f.number, field);
        if (field.empty())
            return f.emptyCode;
        if (verify && FieldChecksum(field) != recordedChecksum(f.number))
            return f.checksumCode;
        if (f.number == kSendersField) {
            letEventsRun();
            loadSenderTable(field);
        }
    }

    const std::string sequence = base::GetHeaderField("Sequence: ", versionBlock);
    const std::string date = base::GetHeaderField("Date: ", versionBlock);
    held().sequence = sequence;
    held().versionText = date + " Sequence: " + sequence;
    held().loaded = true;

    if (record == RecordSequence::Yes)
        settings::SettingsProfile().WriteString(settings::kGeneralSection, settings::kSequence,
                                                sequence);
    return kDatabaseLoaded;
}

int refusalOf(SignatureCheck check)
{
    switch (check) {
    case SignatureCheck::Verified:
        return kDatabaseLoaded;
    case SignatureCheck::Unsigned:
        return kUpdateNotSigned;
    case SignatureCheck::Forged:
        return kUpdateSignatureWrong;
    case SignatureCheck::NoTrustedKeys:
        return kPublisherKeysMissing;
    }
    return kUpdateSignatureWrong;
}

// The reason an update file was refused, for the box that names the file.
std::string refusalText(int code)
{
    switch (code) {
    case kUpdateNotSigned:
        return ": it does not carry the publisher's signature, so it was not installed";
    case kUpdateSignatureWrong:
        return ": its signature was not made by the publisher's key, or the file was changed "
               "after it was signed, so it was not installed";
    case kPublisherKeysMissing:
        return ": the publisher's keys it is checked with (" + PublisherKeysFile() +
               ") are missing or damaged; installing Sorrelind again restores them";
    case kDatabaseTooLarge:
        return ": it is larger than " + base::ByteCountText(kDatabaseLimits.fileBytes) +
               ", which no database reaches";
    case kDatabaseLineTooLong:
        return ": it holds a line longer than " + base::ByteCountText(kDatabaseLimits.lineBytes);
    default:
        return "";
    }
}

} // namespace

std::string GetMarkedField(int n, std::string_view text)
{
    const char open = static_cast<char>(n);
    const char close = static_cast<char>(n + 1);
    const std::size_t end = text.find(close);
    if (end == std::string_view::npos)
        return {};
    const std::size_t marker = text.find(open);
    if (marker == std::string_view::npos)
        return std::string(text.substr(0, end));
    if (end < marker)
        return {};
    return std::string(text.substr(marker + 1, end - marker - 1));
}

long long FieldChecksum(std::string_view field)
{
    long long sum = 0;
    for (char c : field)
        sum += static_cast<unsigned char>(c);
    return sum;
}

int LoadSpamDatabase(const std::string& path, RecordSequence record)
{
    const DatabaseBytes bytes = readDatabaseFile(path);
    return bytes.refusal != kDatabaseLoaded ? bytes.refusal : loadDatabase(bytes.raw, record);
}

std::optional<std::string> DatabaseFileSequence(const std::string& path)
{
    const DatabaseBytes bytes = readDatabaseFile(path);
    const std::string& raw = bytes.raw;
    if (bytes.refusal != kDatabaseLoaded || raw.size() < kMinimumDatabaseSize)
        return std::nullopt;
    const std::string text = base::UnscrambleText(raw, kDatabaseSaltPosition);
    if (text.size() < kMinimumDatabaseSize)
        return std::nullopt;
    const std::string versionBlock = GetMarkedField(kVersionField, text);
    if (versionBlock.find(kDatabaseFormatMarker) == std::string::npos)
        return std::nullopt;
    return base::GetHeaderField("Sequence: ", versionBlock);
}

int ApplyUpdateFile(const std::string& path)
{
    if (!fileExists(path))
        return kUpdateFileMissing;
    // The bytes that are checked are the bytes that are loaded and installed: the file is read
    // once.
    const DatabaseBytes bytes = readDatabaseFile(path);
    if (bytes.refusal != kDatabaseLoaded)
        return bytes.refusal;
    if (const int refusal = refusalOf(CheckUpdateSignature(bytes.raw)); refusal != kDatabaseLoaded) {
        base::WriteLog("Update refused, " + std::to_string(refusal) + refusalText(refusal) + ": " + path);
        return refusal;
    }
    const int code = loadDatabase(bytes.raw, RecordSequence::Yes);
    if (code != kDatabaseLoaded)
        return code;

    // The validated file replaces the database as it is, still scrambled and signed.
    const std::string target = platform::ProgramDirectory() + kSpamDatabaseName;
    std::error_code ec;
    if (!std::filesystem::equivalent(path, target, ec))
        replaceDatabase(bytes.raw, target);
    base::WriteLog("Vedazeve update to " + held().versionText);
    return kDatabaseLoaded;
}

void RefreshSpamDatabase()
{
    const std::string recorded = settings::SettingsProfile().ReadString(
        settings::kGeneralSection, settings::kSequence, settings::kSequenceDefault);
    // The settings file names the database last loaded by any copy of the program. When it is
    // the one in memory there is nothing to do; but a database without a Sequence line records
    // an empty one, which must not pass for "loaded" in a program that has loaded nothing yet.
    if (held().loaded && recorded == held().sequence)
        return;
    const std::string path = platform::ProgramDirectory() + kSpamDatabaseName;
    const int code = LoadSpamDatabase(path);
    if (code != kDatabaseLoaded)
        base::ReportFatal(path, "damaged, " + std::to_string(code)); // deletes Running.flg
}

void WarnIfDatabaseOverflow()
{
    if (!held().overflow)
        return;
    platform::ShowBox(platform::BoxKind::Warning,
                      "Your copy of Sorrelind is old and cannot fully use the updated data you "
                      "have just received. Please updrade",
                      platform::Button::Ok, kOldVersionHelp);
}

int ApplyUpdateFromCommandLine(const std::string& fileName)
{
    const int code = ApplyUpdateFile(fileName);
    if (code != kDatabaseLoaded) {
        platform::ShowBox(platform::BoxKind::Error,
                          fileName + " is not a valid Sorrelind update file" + refusalText(code) +
                              ". Please quote " + std::to_string(code),
                          platform::Button::Ok | platform::Button::Help, kInvalidUpdateHelp);
        return code;
    }
    platform::ShowBox(platform::BoxKind::Information,
                      fileName + " was used to update Sorrelind successfully.",
                      platform::Button::Ok);
    WarnIfDatabaseOverflow();
    return code;
}

const std::string& HeldDatabaseSequence() { return held().sequence; }
const std::string& DatabaseVersionText() { return held().versionText; }
bool DatabaseOverflowed() { return held().overflow; }
const std::string& HeldChecksumBlock() { return held().checksumBlock; }
const std::string& HeldSenderField() { return held().senderField; }
void ClearHeldDatabaseSequence()
{
    held().sequence.clear();
    held().loaded = false;
}

} // namespace detect
