// The classifier and the header text toolkit over arbitrary bytes. The input carries the six
// database lists and a header text; every verdict must equal the plain reading of the rules, and
// every fast list test the plain list test. A difference aborts, so the fuzzer reports it.

#include "ReferenceClassifier.h"

#include "base/bogusip.h"
#include "base/FileNames.h"
#include "base/hexstuf.h"
#include "base/Md5unit.h"
#include "base/ParseField.h"
#include "base/PathOfF.h"
#include "base/replace.h"
#include "detect/AddressLists.h"
#include "detect/EntryMatcher.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabaseLists.h"
#include "platform/Paths.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A program directory with two small address lists; its debug log is a directory, so every log
// entry is dropped instead of filling the disk.
void prepareProgramDirectory()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const auto dir = std::filesystem::temp_directory_path() / "sorrelind-fuzz-isspam";
    std::filesystem::create_directories(dir / "DebugLog.txt");
    std::ofstream(dir / base::kAlwaysRejectFileName, std::ios::binary) << "annoying.com\r\nx@\r\n";
    std::ofstream(dir / base::kAlwaysAcceptFileName, std::ios::binary) << "friend@good.org\r\n";
    platform::SetProgramDirectory(dir.string() + "/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareProgramDirectory();
    FuzzedDataProvider input(data, size);

    detect::SpamDatabaseLists db;
    const std::string senders = input.ConsumeRandomLengthString(200);
    for (std::size_t start = 0; start < senders.size();) {
        std::size_t end = senders.find('\n', start);
        if (end == std::string::npos)
            end = senders.size();
        if (end > start)
            db.senders.push_back(senders.substr(start, end - start));
        start = end + 1;
    }
    db.domains = input.ConsumeRandomLengthString(200);
    db.mailers = input.ConsumeRandomLengthString(100);
    db.headerPhrases = input.ConsumeRandomLengthString(100);
    db.relays = input.ConsumeRandomLengthString(100);
    db.subjects = input.ConsumeRandomLengthString(100);
    const std::string searched = input.ConsumeRandomLengthString(8);
    const std::string replacement = input.ConsumeRandomLengthString(8);
    const std::string header = input.ConsumeRemainingBytesAsString();

    // The classifier against the plain reading of its rules.
    detect::InstallDatabaseLists(db);
    detect::DropAddressLists();
    reference::Lists lists;
    lists.database = &detect::DatabaseLists();
    lists.alwaysReject = std::string("\r\nannoying.com\r\nx@\r\n");
    lists.alwaysAccept = std::string("\r\nfriend@good.org\r\n");
    const int verdict = detect::IsSpam(header);
    check(verdict == reference::IsSpam(header, lists));

    // The fast list tests against the plain ones.
    for (const std::string* list : {&db.domains, &db.mailers, &db.headerPhrases, &db.relays, &db.subjects})
        check(detect::EntryMatcher::FromEntryList(*list).Matches(header) == base::ListMatches(header, *list));
    const std::string domain = base::AddressDomain(header.substr(0, 64));
    check(detect::DomainListIndex(db.domains).Contains(domain) ==
          (db.domains.find("\r\n" + domain + "\r") != std::string::npos ||
           db.domains.find("\r\n" + domain + ".") != std::string::npos));

    // The line index and the one-pass unfolding against the operations they shortcut.
    const base::HeaderLines lines(header);
    check(lines.GetHeaderFieldLower(searched) == base::GetHeaderFieldLower(searched, header));
    check(lines.HeaderFieldPos(searched) == base::HeaderFieldPos(searched, header));
    check(lines.LastHeaderFieldPos(searched) == base::LastHeaderFieldPos(searched, header));
    check(lines.CollectHeaderLines(searched) == base::CollectHeaderLines(searched, header));
    if (header.size() < 2048)
        check(base::UnfoldHeader(header) ==
              reference::ReplaceAll(reference::ReplaceAll(header, "\r\n ", " "), "\r\n\t", " "));

    // The toolkit's own promises.
    check(base::GetHeaderField(searched, header).size() <= base::kMaxFieldValue);
    (void)base::CollectHeaderLines(searched, header);
    (void)base::LastHeaderFieldPos(searched, header);
    (void)base::ExtractAddresses(header);
    (void)base::IsNumericAddress(header);
    (void)base::HasBadDottedNumber(header);
    (void)base::StrToIntSafe(header);
    (void)base::FileDirectory(header);
    (void)base::FileExtension(header);
    check(base::HexDecode(base::HexEncode(header)) == header);
    check(base::Md5Digest(header).size() == 16);
    // Repeated replacement surely ends when the replacement is shorter than the searched text
    // (and is a single pass when the replacement contains it); other pairs may grow without end.
    if (!searched.empty() && replacement.size() < searched.size()) {
        const std::string fast = base::ReplaceAll(searched, header, replacement);
        if (header.size() < 2048)
            check(fast == reference::ReplaceAll(header, searched, replacement));
    } else if (replacement.find(searched) != std::string::npos) {
        (void)base::ReplaceAll(searched, header, replacement);
    }
    return 0;
}
