#include "detect/AddressLists.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/readastr.h"
#include "detect/EntryMatcher.h"
#include "platform/Paths.h"

#include <filesystem>
#include <optional>

namespace detect {

namespace {

// A list held in memory: the matcher of its entry list ("\r\n" + file content).
struct HeldList {
    bool held = false;
    EntryMatcher matcher;
};

HeldList& rejectList()
{
    static HeldList list;
    return list;
}

HeldList& acceptList()
{
    static HeldList list;
    return list;
}

std::optional<std::string>& ownAddresses()
{
    static std::optional<std::string> list;
    return list;
}

std::string programFile(const char* name) { return platform::ProgramDirectory() + name; }

bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// A missing file is held as the empty list it stands for, so that it is looked for once until
// the list is dropped (once per clearing run), not once per message.
void loadHeld(HeldList& list, const char* name)
{
    if (list.held)
        return;
    list.matcher = EntryMatcher::FromEntryList(
        "\r\n" + base::ReadLimitedFileString(programFile(name), base::kAddressListLimits, "address list"));
    list.held = true;
}

void drop(HeldList& list) { list = HeldList(); }

} // namespace

void LoadHeldAddressLists()
{
    loadHeld(rejectList(), base::kAlwaysRejectFileName);
    loadHeld(acceptList(), base::kAlwaysAcceptFileName);
}

bool AlwaysAcceptMatches(std::string_view value) { return acceptList().matcher.Matches(value); }
bool AlwaysRejectMatches(std::string_view value) { return rejectList().matcher.Matches(value); }
bool AlwaysRejectHeld() { return rejectList().held; }

void DropAddressLists()
{
    drop(rejectList());
    drop(acceptList());
}

void DropAlwaysAcceptList() { drop(acceptList()); }

void LoadOwnAddresses()
{
    const std::string path = programFile(base::kOwnAddressesFileName);
    if (ownAddresses() || !fileExists(path))
        return;
    ownAddresses() = "\r\n" + base::ReadLimitedFileString(path, base::kAddressListLimits, "address list");
}

bool IsOwnAddress(std::string_view text)
{
    return ownAddresses() && ownAddresses()->find(text) != std::string::npos;
}

void DropOwnAddresses() { ownAddresses().reset(); }

void AddAlwaysAccept(std::string_view text)
{
    // A line the list reader would refuse would stop every later clearing run.
    if (text.size() > base::kAddressListLimits.lineBytes) {
        base::WriteLog("Not added to the Always accept list: an entry of " + std::to_string(text.size()) +
                       " bytes is no address");
        return;
    }
    base::AddToFile(programFile(base::kAlwaysAcceptFileName), std::string(text) + "\r\n");
    DropAlwaysAcceptList();
}

} // namespace detect
