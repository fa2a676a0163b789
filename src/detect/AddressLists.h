#pragma once
// The user's three address lists: "Always reject" (Unwanted.dat), "Always accept" (wanted.dat)
// and the own addresses (MyAddresses.dat), each a file of one entry per line (CR LF), entries
// stored as typed: not trimmed, not lower-cased, duplicates allowed.
//
// An entry is a fragment: a list matches a value when an entry occurs anywhere in it, case
// compared. The classifier holds the reject and accept lists from their first use until they are
// dropped; the own address list is held from program start for the whole run.
//
// The second half is the list logic of the wizard's list pages, free of widgets: a page keeps an
// AddressBox per list box and calls these operations.

#include <string>
#include <string_view>
#include <vector>

namespace detect {

// ---- Held lists of the classifier ----

// Holds "\r\n" + the file content of each of Unwanted.dat and wanted.dat that is not held and
// exists in the program directory. A missing file leaves its list empty and unheld (tried again
// next time). Throws app::FileError when a file exists but cannot be read.
void LoadHeldAddressLists();
// True when an entry of the held list occurs in `value` (ListMatches on the held entry list).
// An unheld list matches nothing.
bool AlwaysAcceptMatches(std::string_view value);
bool AlwaysRejectMatches(std::string_view value);
bool AlwaysRejectHeld();
// Drop both lists (start of every clearing run) or the accept list alone (after the trash review
// appended to it), so that the next classification reads the files again.
void DropAddressLists();
void DropAlwaysAcceptList();

// ---- Own addresses ----

// When MyAddresses.dat exists and the own address list is not held, holds "\r\n" + its content.
void LoadOwnAddresses();
// True when the whole text occurs in the held own address list (case compared). Changes made in
// the wizard count from the next program start.
bool IsOwnAddress(std::string_view text);
// Forgets the held own address list (for tests; the program holds it for its whole run).
void DropOwnAddresses();

// ---- Trash review ----

// Appends text + CR LF to wanted.dat in the program directory (a write failure is reported by
// AddToFile), then drops the held Always accept list.
void AddAlwaysAccept(std::string_view text);

// ---- Wizard list logic ----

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
// line; a sorted box sorts them); a missing file leaves the box as it is.
void LoadAddressBox(AddressBox& box, const std::string& path);
// Rewrites the file from the box: each item followed by CR LF.
void SaveAddressBox(const AddressBox& box, const std::string& path);

} // namespace detect
