#include "detect/SpamDatabaseLists.h"

#include <utility>

namespace detect {

namespace {
SpamDatabaseLists& held()
{
    static SpamDatabaseLists lists;
    return lists;
}
} // namespace

const SpamDatabaseLists& DatabaseLists() { return held(); }

void InstallDatabaseLists(SpamDatabaseLists lists) { held() = std::move(lists); }

} // namespace detect
