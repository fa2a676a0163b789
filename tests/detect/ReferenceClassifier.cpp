#include "ReferenceClassifier.h"

#include "base/bogusip.h"
#include "base/ParseField.h"
#include "detect/IsSpam.h"

namespace reference {

using namespace detect;

namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool domainListed(const std::string& list, const std::string& d)
{
    return has(list, "\r\n" + d + "\r") || has(list, "\r\n" + d + ".");
}

} // namespace

int IsSpam(std::string_view headerText, const Lists& lists)
{
    const SpamDatabaseLists& db = *lists.database;
    const std::string reject = lists.alwaysReject.value_or("");
    const std::string accept = lists.alwaysAccept.value_or("");

    const std::string u = ReplaceAll(ReplaceAll(std::string(headerText), "\r\n ", " "), "\r\n\t", " ");
    const std::string subject = base::GetHeaderFieldLower("Subject: ", u);
    // s: the CR LF in front of the first Subject line, searched in CR LF + lower-cased U.
    const std::size_t found = ("\r\n" + base::LowerCase(u)).find("\r\nsubject: ");
    const std::size_t s = (found == std::string::npos || found == 0) ? 0 : found - 1;
    const std::string h = s > 0 ? u.substr(0, s - 1) + (s - 1 + 11 + subject.size() < u.size()
                                                           ? u.substr(s - 1 + 11 + subject.size())
                                                           : std::string())
                                : u;
    const std::string to = base::GetHeaderFieldLower("To: ", h);
    const std::string from = base::GetHeaderFieldLower("From: ", h);
    const std::string replyTo = base::GetHeaderFieldLower("Reply-To: ", h);
    const std::string mailer = base::GetHeaderFieldLower("X-Mailer: ", h);
    const std::string distribution = base::GetHeaderFieldLower("X-Distribution: ", h);
    const std::string msgId = base::GetHeaderFieldLower("Message-ID: ", h);
    const std::string toAddrs = base::ExtractAddresses(to), fromAddrs = base::ExtractAddresses(from),
                      replyAddrs = base::ExtractAddresses(replyTo);
    const std::size_t toPos = base::HeaderFieldPos("To: ", u);
    const std::size_t authPos = base::HeaderFieldPos("Comments: authenticated", u);
    const std::size_t lastReceived = base::LastHeaderFieldPos("Received: ", u);
    const std::string date = base::GetHeaderFieldLower("Date: ", u);
    const std::string relays = base::CollectHeaderLines("Received: ", h);

    if (base::ListMatches(replyTo, accept) || base::ListMatches(from, accept) || base::ListMatches(to, accept))
        return 0;
    if (toPos > 0) {
        if (s > 0 && s < authPos)
            return 105;
        if (lastReceived > 0 && toPos < lastReceived)
            return 141102;
    }
    if ((!from.empty() && base::IsNumericAddress(from)) || (!to.empty() && base::IsNumericAddress(to)) ||
        (!replyTo.empty() && base::IsNumericAddress(replyTo)))
        return 12345;
    if (has(to, kBulkRecipientAddress))
        return 15106;
    if (base::LowerCase(distribution) == "bulk")
        return 8214;
    if (base::LowerCase(distribution) == "mass")
        return 3055;
    if (!relays.empty() && base::ListMatches(relays, db.relays))
        return 1999;
    if (base::HasBadDottedNumber(relays + to + from + replyTo))
        return 256;
    if (!from.empty()) {
        int code = 13031;
        if (has(from, "@")) {
            const std::string d = base::AddressDomain(fromAddrs);
            if (domainListed(db.domains, d))
                return 13031;
            for (const ProviderMessageIds& row : kProviderMessageIds) {
                if (row.domain != d)
                    continue;
                bool genuine = false;
                for (std::string_view fragment : row.fragments)
                    if (!fragment.empty() && has(msgId, fragment))
                        genuine = true;
                if (!genuine)
                    return 51;
            }
            code = 51;
        }
        for (const std::string& entry : db.senders)
            if (has(fromAddrs, entry) || has(toAddrs, entry) || has(replyAddrs, entry))
                return code;
        if (lists.alwaysReject && base::ListMatches(from, reject))
            return 555;
    }
    if (!msgId.empty() && !has(msgId, "@"))
        return 52;
    if (!replyTo.empty()) {
        if (domainListed(db.domains, base::AddressDomain(replyAddrs)))
            return 13031;
        if (base::ListMatches(replyTo, reject))
            return 555;
    }
    if (!to.empty()) {
        if (domainListed(db.domains, base::AddressDomain(toAddrs)))
            return 13031;
        if (base::ListMatches(to, reject))
            return 555;
    }
    if (base::ListMatches(mailer, "\r\n" + db.mailers))
        return 5050;
    if (has(date, "today"))
        return 2;
    if (!subject.empty() && base::ListMatches(subject, db.subjects))
        return 5999;
    if (base::ListMatches(h, db.headerPhrases))
        return 5117;
    if (has(subject, "artificialspam"))
        return 1;
    if (has(from, kPublisherMarker) && has(subject, " update"))
        return -2;
    return 0;
}

} // namespace reference
