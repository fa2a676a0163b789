#include "settings/AddressBox.h"

#include "base/ParseField.h"
#include "base/readastr.h"
#include "platform/Dialogs.h"
#include "platform/TextLines.h"

#include <algorithm>
#include <filesystem>

namespace settings {

namespace {

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return base::LowerCase(a) < base::LowerCase(b);
}

bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

} // namespace

bool CanAddEntry(std::string_view editText) { return !editText.empty() && base::IsPlausibleAddress(editText); }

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
    std::vector<std::string> lines =
        platform::SplitLines(base::ReadLimitedFileString(path, base::kAddressListLimits, "address list"));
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
    base::ReplaceFileString(path, content);
}

} // namespace settings
