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
    SpamDatabaseIndex index;
    index.senders = EntryMatcher::FromEntries(lists.senders);
    index.domains = DomainListIndex(lists.domains);
    index.mailers = EntryMatcher::FromEntryList("\r\n" + lists.mailers);
    index.headerPhrases = EntryMatcher::FromEntryList(lists.headerPhrases);
    index.relays = EntryMatcher::FromEntryList(lists.relays);
    index.subjects = EntryMatcher::FromEntryList(lists.subjects);
    held().lists = std::move(lists);
    held().index = std::move(index);
}

} // namespace detect
