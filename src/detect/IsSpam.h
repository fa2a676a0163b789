#pragma once
// The spam classifier: a fixed, ordered list of rules over one message's header text. The first
// rule that fires decides and its spam code is the verdict: 0 keeps the message, a positive code
// names the rule that judged it spam, -2 marks a spam database update message.
//
// The rules read the user's address lists (loaded on first use, AddressLists.h) and the lists of
// the spam database (SpamDatabaseLists.h); with no database loaded its rules never fire.

#include <array>
#include <string>
#include <string_view>

namespace detect {

// Spam codes, named after the rule that produces them.
namespace spamcode {
inline constexpr int kAccepted = 0;
inline constexpr int kDatabaseUpdate = -2;
// An update message without the publisher's signature (given by the clearing run, not a rule).
inline constexpr int kForgedUpdate = 2222;
inline constexpr int kTestHook = 1;                // subject contains "artificialspam"
inline constexpr int kDateToday = 2;               // the Date value contains "today"
inline constexpr int kProviderOrSender = 51;       // provider Message-ID, or sender table with "@"
inline constexpr int kMessageIdWithoutAt = 52;
inline constexpr int kHeaderOrderAuth = 105;       // Subject line above "Comments: authenticated"
inline constexpr int kBadDottedNumber = 256;
inline constexpr int kAlwaysReject = 555;
inline constexpr int kRelay = 1999;
inline constexpr int kDistributionMass = 3055;
inline constexpr int kMailer = 5050;
inline constexpr int kHeaderPhrase = 5117;
inline constexpr int kSubjectPhrase = 5999;
inline constexpr int kDistributionBulk = 8214;
inline constexpr int kSpamDomain = 13031;          // domain list, or sender table without "@"
inline constexpr int kNumericAddress = 12345;
inline constexpr int kBulkRecipient = 15106;
inline constexpr int kRecipientLength = 99999;     // To plus Cc longer than 2048 (never fires)
inline constexpr int kHeaderOrderTo = 141102;      // first To line above the last Received line
} // namespace spamcode

// The To address that bulk-mailing programs fill in when they send with hidden recipients.
inline constexpr std::string_view kBulkRecipientAddress = "friend@public.com";

// Update messages come from the publisher's mail domain: "@" + domain name + ".".
inline constexpr std::string_view kPublisherMarker = "@sorrelind.";

// Providers whose own mail servers write their domain (or a fixed fragment) into every
// Message-ID: a From address at the provider with a Message-ID lacking all of them was not sent
// through the provider. Domains and fragments are lower case.
struct ProviderMessageIds {
    std::string_view domain;
    std::array<std::string_view, 2> fragments; // an empty fragment is unused
};
inline constexpr std::array<ProviderMessageIds, 3> kProviderMessageIds = {{
    {"aol.com", {"aol.com", "@aol"}},            // also the service's other mail hosts
    {"msn.com", {"msn.com", ""}},
    {"hotmail.com", {"hotmail.com", "egroups.com"}}, // messages posted through its group service
}};

// Classifies one header text (lines ending in CR LF; anything else is classified as text too).
// Writes the debug log line "Inspected> " + subject + " from> " + from; loads the held address
// lists when they are not held. Never fails on bad input; throws base::FileError only when an
// address list file exists but cannot be read.
int IsSpam(std::string_view headerText);

// The display text of a spam code: "User's \"Always reject\" list" for 555, else the number.
std::string SpamCodeText(int code);

} // namespace detect
