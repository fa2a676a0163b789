#include "detect/IsSpam.h"

#include "base/bogusip.h"
#include "base/deblog.h"
#include "base/ParseField.h"
#include "detect/AddressLists.h"
#include "detect/SpamDatabaseLists.h"

#include <algorithm>

namespace detect {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != kNone; }

// What the rules read from one header text.
struct Fields {
    std::string unfolded;  // U
    std::string subject;   // lower-cased value of the first Subject line of U
    std::size_t subjectCr; // s: 1-based position of the CR LF in front of that line; 0 when none or first
    std::string rest;      // H: U without its first Subject line (U itself when subjectCr is 0)
    std::string to, from, replyTo, cc, mailer, distribution, messageId, date;
    std::string toAddrs, fromAddrs, replyAddrs;
    std::size_t toPos, authPos, lastReceived;
    std::string relays;
};

// Every field is read through a line index of U or of H (one pass over each text), which gives
// the answers of the plain field operations.
Fields readFields(std::string_view headerText)
{
    Fields f;
    f.unfolded = base::UnfoldHeader(headerText);
    const std::string_view u = f.unfolded;
    const base::HeaderLines uLines(u);
    f.subject = uLines.GetHeaderFieldLower("Subject: ");

    // The CR LF in front of the first Subject line (the line GetHeaderField read), so that the
    // cut below removes exactly that line's name and value. A Subject line that opens the header
    // has no CR LF in front and stays in H.
    const std::size_t subjectLine = uLines.HeaderFieldPos("Subject: ");
    f.subjectCr = subjectLine > 1 ? subjectLine - 2 : 0;
    if (f.subjectCr > 0) {
        constexpr std::size_t kCrLfAndName = 2 + 9; // "\r\n" + "Subject: "
        const std::size_t cutEnd = f.subjectCr - 1 + kCrLfAndName + f.subject.size();
        f.rest.reserve(u.size());
        f.rest.append(u.substr(0, f.subjectCr - 1));
        f.rest.append(u.substr(std::min(cutEnd, u.size())));
    } else {
        f.rest = f.unfolded;
    }
    const std::string_view h = f.rest;
    const base::HeaderLines hLines(h);

    f.to = hLines.GetHeaderFieldLower("To: ");
    f.from = hLines.GetHeaderFieldLower("From: ");
    f.replyTo = hLines.GetHeaderFieldLower("Reply-To: ");
    f.cc = hLines.GetHeaderFieldLower("Cc: ");
    f.mailer = hLines.GetHeaderFieldLower("X-Mailer: ");
    f.distribution = hLines.GetHeaderFieldLower("X-Distribution: ");
    f.messageId = hLines.GetHeaderFieldLower("Message-ID: ");
    f.toAddrs = base::ExtractAddresses(f.to);
    f.fromAddrs = base::ExtractAddresses(f.from);
    f.replyAddrs = base::ExtractAddresses(f.replyTo);

    f.toPos = uLines.HeaderFieldPos("To: ");
    f.authPos = uLines.HeaderFieldPos("Comments: authenticated");
    f.lastReceived = uLines.LastHeaderFieldPos("Received: ");
    f.date = uLines.GetHeaderFieldLower("Date: ");

    f.relays = hLines.CollectHeaderLines("Received: ");
    return f;
}

// An entry of the domain list equal to the domain, or beginning with it and ".".
bool onDomainList(std::string_view domain) { return DatabaseIndex().domains.Contains(domain); }

bool senderTableHits(const Fields& f)
{
    const EntryMatcher& senders = DatabaseIndex().senders;
    return senders.Matches(f.fromAddrs) || senders.Matches(f.toAddrs) || senders.Matches(f.replyAddrs);
}

// A From domain served by a provider of the table whose Message-ID holds none of its fragments.
bool providerMessageIdForged(std::string_view domain, std::string_view messageId)
{
    for (const ProviderMessageIds& row : kProviderMessageIds) {
        if (row.domain != domain)
            continue;
        bool genuine = false;
        for (std::string_view fragment : row.fragments)
            genuine = genuine || (!fragment.empty() && contains(messageId, fragment));
        if (!genuine)
            return true;
    }
    return false;
}

int applyRules(const Fields& f)
{
    using namespace spamcode;

    // Always accept: before every other rule.
    if (AlwaysAcceptMatches(f.replyTo) || AlwaysAcceptMatches(f.from) || AlwaysAcceptMatches(f.to))
        return kAccepted;

    // Header order, only for messages with a To line.
    if (f.toPos > 0) {
        if (f.subjectCr > 0 && f.subjectCr < f.authPos)
            return kHeaderOrderAuth;
        if (f.lastReceived > 0 && f.toPos < f.lastReceived)
            return kHeaderOrderTo;
    }

    // Recipient length, measured on the values as read. They are at most kMaxFieldValue long
    // each, so the rule never fires: long recipient lists are common in wanted group mail, and a
    // false verdict deletes a real message from the server.
    if (f.to.size() + f.cc.size() > 2 * base::kMaxFieldValue)
        return kRecipientLength;

    if ((!f.from.empty() && base::IsNumericAddress(f.from)) || (!f.to.empty() && base::IsNumericAddress(f.to)) ||
        (!f.replyTo.empty() && base::IsNumericAddress(f.replyTo)))
        return kNumericAddress;

    if (contains(f.to, kBulkRecipientAddress))
        return kBulkRecipient;

    // The whole value, compared without regard to case (it is lower-cased already).
    if (f.distribution == "bulk")
        return kDistributionBulk;
    if (f.distribution == "mass")
        return kDistributionMass;

    if (!f.relays.empty() && DatabaseIndex().relays.Matches(f.relays))
        return kRelay;

    if (base::HasBadDottedNumber(f.relays + f.to + f.from + f.replyTo))
        return kBadDottedNumber;

    if (!f.from.empty()) {
        int senderCode = kSpamDomain;
        if (contains(f.from, "@")) {
            const std::string domain = base::AddressDomain(f.fromAddrs);
            if (onDomainList(domain))
                return kSpamDomain;
            if (providerMessageIdForged(domain, f.messageId))
                return kProviderOrSender;
            senderCode = kProviderOrSender;
        }
        if (senderTableHits(f))
            return senderCode;
        if (AlwaysRejectHeld() && AlwaysRejectMatches(f.from))
            return kAlwaysReject;
    }

    if (!f.messageId.empty() && !contains(f.messageId, "@"))
        return kMessageIdWithoutAt;

    if (!f.replyTo.empty()) {
        if (onDomainList(base::AddressDomain(f.replyAddrs)))
            return kSpamDomain;
        if (AlwaysRejectMatches(f.replyTo))
            return kAlwaysReject;
    }

    if (!f.to.empty()) {
        if (onDomainList(base::AddressDomain(f.toAddrs)))
            return kSpamDomain;
        if (AlwaysRejectMatches(f.to))
            return kAlwaysReject;
    }

    if (DatabaseIndex().mailers.Matches(f.mailer))
        return kMailer;

    if (contains(f.date, "today"))
        return kDateToday;

    if (!f.subject.empty() && DatabaseIndex().subjects.Matches(f.subject))
        return kSubjectPhrase;

    if (DatabaseIndex().headerPhrases.Matches(f.rest))
        return kHeaderPhrase;

    if (contains(f.subject, "artificialspam"))
        return kTestHook;

    if (contains(f.from, kPublisherMarker) && contains(f.subject, " update"))
        return kDatabaseUpdate;

    return kAccepted;
}

} // namespace

int IsSpam(std::string_view headerText)
{
    const Fields fields = readFields(headerText);
    base::WriteLog("Inspected> " + fields.subject + " from> " + fields.from);
    LoadHeldAddressLists();
    return applyRules(fields);
}

std::string SpamCodeText(int code)
{
    if (code == spamcode::kAlwaysReject)
        return "User's \"Always reject\" list";
    return std::to_string(code);
}

} // namespace detect
