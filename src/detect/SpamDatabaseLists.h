#pragma once
// The six lists of the spam database as the classifier reads them. The database loader fills
// them; until a database is loaded every list is empty and its rules never fire.

#include "detect/EntryMatcher.h"

#include <string>
#include <vector>

namespace detect {

// The sender table holds at most this many entries; more sets the overflow flag.
inline constexpr int kSenderTableCapacity = 9999;

struct SpamDatabaseLists {
    std::vector<std::string> senders; // field 200: non-empty entries, at most kSenderTableCapacity
    std::string domains;              // field 201, as stored (entry list)
    std::string mailers;              // field 202, with "\r\n" put in front
    std::string headerPhrases;        // field 203, as stored
    std::string relays;               // field 204, as stored
    std::string subjects;             // field 205, as stored
};

// The same lists prepared for matching: each answers its list test in one pass over the text.
struct SpamDatabaseIndex {
    EntryMatcher senders;       // any sender entry as a substring
    DomainListIndex domains;    // entry equal to the domain, or beginning with it and "."
    EntryMatcher mailers;       // ListMatches(value, "\r\n" + mailers)
    EntryMatcher headerPhrases; // ListMatches(value, headerPhrases)
    EntryMatcher relays;        // ListMatches(value, relays)
    EntryMatcher subjects;      // ListMatches(value, subjects)
};

// The process-wide lists the classifier uses.
const SpamDatabaseLists& DatabaseLists();
// Replaces them and rebuilds their index.
void InstallDatabaseLists(SpamDatabaseLists lists);
// The index of the installed lists.
const SpamDatabaseIndex& DatabaseIndex();

} // namespace detect
