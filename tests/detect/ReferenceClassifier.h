#pragma once
// A plain, slow reading of the classifier's rules: every list test scans its list text entry by
// entry, the domain test searches the list text, the sender table is walked entry by entry. The
// fast classifier must give the same verdict for every header and every set of lists.

#include "PlainReplace.h"
#include "detect/SpamDatabaseLists.h"

#include <optional>
#include <string>
#include <string_view>

namespace reference {

struct Lists {
    const detect::SpamDatabaseLists* database = nullptr;
    std::optional<std::string> alwaysReject; // "\r\n" + file content when held
    std::optional<std::string> alwaysAccept;
};

int IsSpam(std::string_view headerText, const Lists& lists);

} // namespace reference
