#include "detect/AddressLists.h"

#include "app/FileNames.h"
#include "app/readastr.h"
#include "detect/EntryMatcher.h"
#include "detect/ParseField.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

#include <algorithm>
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

void loadHeld(HeldList& list, const char* name)
{
    if (list.held)
        return;
    const std::string path = programFile(name);
    if (!fileExists(path))
        return;
    list.matcher = EntryMatcher::FromEntryList("\r\n" + app::ReadFileString(path));
    list.held = true;
}

void drop(HeldList& list) { list = HeldList(); }

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return LowerCase(a) < LowerCase(b);
}

} // namespace

void LoadHeldAddressLists()
{
    loadHeld(rejectList(), app::kAlwaysRejectFileName);
    loadHeld(acceptList(), app::kAlwaysAcceptFileName);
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
    const std::string path = programFile(app::kOwnAddressesFileName);
    if (ownAddresses() || !fileExists(path))
        return;
    ownAddresses() = "\r\n" + app::ReadFileString(path);
}

bool IsOwnAddress(std::string_view text)
{
    return ownAddresses() && ownAddresses()->find(text) != std::string::npos;
}

void DropOwnAddresses() { ownAddresses().reset(); }

void AddAlwaysAccept(std::string_view text)
{
    app::AddToFile(programFile(app::kAlwaysAcceptFileName), std::string(text) + "\r\n");
    DropAlwaysAcceptList();
}

bool CanAddEntry(std::string_view editText) { return !editText.empty() && IsPlausibleAddress(editText); }

void AddEntry(AddressBox& box, std::string text)
{
    if (!box.sorted) {
        box.items.push_back(std::move(text));
        return;
    }
    const auto at = std::upper_bound(box.items.begin(), box.items.end(), text, lessIgnoringCase);
    const auto index = at - box.items.begin();
    box.items.insert(at, std::move(text));
    if (box.selected >= index)
        ++box.selected; // the selection stays on its item
}

bool CanRemoveEntry(const AddressBox& box)
{
    return box.selected >= 0 && box.selected < static_cast<int>(box.items.size());
}

std::string RemoveSelectedEntry(AddressBox& box)
{
    if (!CanRemoveEntry(box))
        return {};
    std::string text = std::move(box.items[box.selected]);
    box.items.erase(box.items.begin() + box.selected);
    box.selected = -1;
    return text;
}

bool ListHasEntry(std::string_view text, const AddressBox& box)
{
    return std::find(box.items.begin(), box.items.end(), text) != box.items.end();
}

void SelectEntry(std::string_view text, AddressBox& box)
{
    const auto last = std::find(box.items.rbegin(), box.items.rend(), text);
    if (last != box.items.rend())
        box.selected = static_cast<int>(box.items.rend() - last) - 1;
}

bool CheckBothLists(AddressBox& reject, AddressBox& accept)
{
    bool conflict = false;
    for (const std::string& item : reject.items) {
        if (!ListHasEntry(item, accept))
            continue;
        platform::ShowBox(platform::BoxKind::Error, "The address " + item + " is in both lists",
                          platform::Button::Ok);
        SelectEntry(item, accept);
        SelectEntry(item, reject);
        conflict = true;
    }
    return conflict;
}

void LoadAddressBox(AddressBox& box, const std::string& path)
{
    if (!fileExists(path))
        return;
    const std::string content = app::ReadFileString(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (box.sorted)
        std::stable_sort(lines.begin(), lines.end(), lessIgnoringCase);
    box.items = std::move(lines);
    box.selected = -1;
}

void SaveAddressBox(const AddressBox& box, const std::string& path)
{
    std::string content;
    for (const std::string& item : box.items)
        content += item + "\r\n";
    app::WriteFileString(path, content);
}

} // namespace detect
