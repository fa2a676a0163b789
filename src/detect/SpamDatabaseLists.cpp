#include "detect/SpamDatabaseLists.h"

#include <utility>

namespace detect {

namespace {
struct Held {
    SpamDatabaseLists lists;
    SpamDatabaseIndex index;
};

Held& held()
{
    static Held h;
    return h;
}
} // namespace

const SpamDatabaseLists& DatabaseLists() { return held().lists; }

const SpamDatabaseIndex& DatabaseIndex() { return held().index; }

void InstallDatabaseLists(SpamDatabaseLists lists)
{
    // The loader installs the lists field by field: rebuild only what changed.
    Held& h = held();
    SpamDatabaseIndex& index = h.index;
    if (lists.senders != h.lists.senders)
        index.senders = EntryMatcher::FromEntries(lists.senders);
    if (lists.domains != h.lists.domains)
        index.domains = DomainListIndex(lists.domains);
    if (lists.mailers != h.lists.mailers)
        index.mailers = EntryMatcher::FromEntryList("\r\n" + lists.mailers);
    if (lists.headerPhrases != h.lists.headerPhrases)
        index.headerPhrases = EntryMatcher::FromEntryList(lists.headerPhrases);
    if (lists.relays != h.lists.relays)
        index.relays = EntryMatcher::FromEntryList(lists.relays);
    if (lists.subjects != h.lists.subjects)
        index.subjects = EntryMatcher::FromEntryList(lists.subjects);
    h.lists = std::move(lists);
}

} // namespace detect
