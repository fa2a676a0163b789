#include "mailer/MailerSection.h"

#include "base/FileNames.h"
#include "base/ParseField.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"

namespace mailer {

namespace {
platform::ProfileFile database() { return platform::ProfileFile(MailerDatabasePath(), platform::ProfileAccess::Shared); }
} // namespace

std::string MailerDatabasePath() { return platform::ProgramDirectory() + base::kMailerDatabaseName; }

WindowRules ReadWindowRules(const std::string& name)
{
    const platform::ProfileFile db = database();
    return {db.ReadString(name, kKeyTextContains, ""), db.ReadString(name, kKeyClassExact, ""),
            db.ReadString(name, kKeyClassContains, ""), db.ReadString(name, kKeyParentTextExact, ""),
            db.ReadString(name, kKeyParentParentTextExact, "")};
}

CollectionEntry ReadCollectionEntry(const std::string& name)
{
    const platform::ProfileFile db = database();
    CollectionEntry entry;
    entry.rules = ReadWindowRules(name);
    entry.delay = db.ReadInteger(name, kKeyDelay, kDelayDefault);
    for (int i = 0; i < 3; ++i)
        entry.menu[i] = db.ReadString(name, kKeyCollectMenu[i], "");
    entry.collectCommand = db.ReadString(name, kKeyCollectCommand, "");
    // yes/no, the way the shipped file writes it; a number counts as a switch.
    const std::string triggering = base::LowerCase(db.ReadString(name, kKeyTriggering, "yes"));
    entry.triggering = !(triggering == "no" || triggering == "0" || triggering == "false");
    return entry;
}

} // namespace mailer
