#pragma once
// The list logic of the wizard's list pages, free of widgets: a page keeps an AddressBox per list
// box and calls these operations. The settings record holds the three boxes of the user's address
// lists, and SaveSettings writes them to their files.

#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The items of one list box and its selection. The "Always reject" box is sorted (case ignored,
// stable: equal items keep their order); the others keep the order items were added in.
struct AddressBox {
    std::vector<std::string> items;
    int selected = -1; // index into items, -1 for none
    bool sorted = false;
};

// The add button ">" is enabled while the edit text is not empty and IsPlausibleAddress holds.
bool CanAddEntry(std::string_view editText);
// Adds the text unchanged: in its sorted place in a sorted box, at the end otherwise.
void AddEntry(AddressBox& box, std::string text);
// The remove button "<" is enabled while an item is selected.
bool CanRemoveEntry(const AddressBox& box);
// Removes the selected item and returns it (for the edit field, to be corrected and added
// again); "" when nothing is selected.
std::string RemoveSelectedEntry(AddressBox& box);

// True when some item equals the text exactly (case compared).
bool ListHasEntry(std::string_view text, const AddressBox& box);
// Selects the item equal to the text (the last one when there are several); no change when none.
void SelectEntry(std::string_view text, AddressBox& box);

// For each item of the reject box, in box order, that the accept box also holds: an error box
// "The address " + item + " is in both lists" with an OK button, and the item selected in both
// boxes. True when at least one conflict was found; the wizard then writes nothing.
bool CheckBothLists(AddressBox& reject, AddressBox& accept);

// Replaces the box's items with the file's lines when the file exists (CR LF, LF or CR end a
// line; a sorted box sorts them); a missing file leaves the box as it is. Throws
// base::FileTooLargeError, and leaves the box, when the file exceeds base::kAddressListLimits.
void LoadAddressBox(AddressBox& box, const std::string& path);
// Rewrites the file from the box: each item followed by CR LF. Throws base::FileError when the
// file cannot be written (the old file then stays as it was).
void SaveAddressBox(const AddressBox& box, const std::string& path);

} // namespace settings
