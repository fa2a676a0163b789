#pragma once
// The user's three address lists: "Always reject" (Unwanted.dat), "Always accept" (wanted.dat)
// and the own addresses (MyAddresses.dat), each a file of one entry per line (CR LF), entries
// stored as typed: not trimmed, not lower-cased, duplicates allowed.
//
// An entry is a fragment: a list matches a value when an entry occurs anywhere in it, case
// compared. The classifier holds the reject and accept lists from their first use until they are
// dropped; the own address list is held from program start for the whole run.
//
// The list logic of the wizard's list pages lives with the settings record (settings/AddressBox).

#include <string>
#include <string_view>
#include <vector>

namespace detect {

// ---- Held lists of the classifier ----

// Holds "\r\n" + the file content of each of Unwanted.dat and wanted.dat in the program
// directory that is not held. A missing file is held as an empty list (it matches nothing, as an
// empty file does), so it is looked for again only after the list was dropped. Throws
// base::FileError when a file exists but cannot be read, and base::FileTooLargeError when it
// exceeds base::kAddressListLimits.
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
// Throws as LoadHeldAddressLists does.
void LoadOwnAddresses();
// True when the whole text occurs in the held own address list (case compared). Changes made in
// the wizard count from the next program start.
bool IsOwnAddress(std::string_view text);
// Forgets the held own address list (for tests; the program holds it for its whole run).
void DropOwnAddresses();

// ---- Trash review ----

// Appends text + CR LF to wanted.dat in the program directory (a write failure is reported by
// AddToFile), then drops the held Always accept list. A text longer than the line limit of the
// address lists is not appended (logged): the list would be refused when read.
void AddAlwaysAccept(std::string_view text);

} // namespace detect
