// sorrelind-dbprobe: the publisher's look at which database entries match which messages.
//
//   sorrelind-dbprobe SOURCE_DIR TEST_FILE...
//
// Reads the list sources of SOURCE_DIR (as sorrelind-dbbuild does) and classifies every message
// of the test files (the format of the classifier test mode: a "Memo #n (name)" line, then the
// header up to its blank line) twice: with no database lists, which leaves the fixed rules alone,
// and with the lists of the sources. For every entry it also tells whether that entry alone
// would make its rule fire on the message, whatever earlier rules decide, so that a publisher
// can choose entries on one part of a corpus and measure them on another, and sees which entry
// caught a good message.
//
// Output, tab-separated, one record per line:
//   E <list> <index> <entry>                      every entry of the sources, lists in field order
//   M <name> <code without lists> <code with lists> <hits>
// where <hits> is a space-separated list of <list>:<index> of the entries that match. An entry
// matches where its rule would test it: relays in the Received lines, senders in the addresses
// of From, To and Reply-To (when From is not empty), domains against the domains of those three
// addresses, mailers in the X-Mailer value, subjects in the Subject value and header phrases in
// the header without its Subject line.
//
// The tool checks itself against the classifier: a message must be judged spam with the lists
// exactly when the fixed rules judge it spam or an entry matches; any other outcome ends the
// tool with status 3 (the matching here and the classifier's would have drifted apart).

#include "base/ParseField.h"
#include "detect/EntryMatcher.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabaseLists.h"
#include "platform/Paths.h"
#include "tools/DatabaseBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The list names used in the output, in field order 200 to 205 (as kListSourceNames).
constexpr const char* kListNames[] = {"senders", "domains", "mailers", "header-phrases", "relays", "subjects"};
enum ListIndex { kSenders, kDomains, kMailers, kHeaderPhrases, kRelays, kSubjects };

struct Message {
    std::string name;
    std::string header; // lines ending in CR LF, the blank line included
};

// The messages of one test file, read as the classifier test mode reads them: a separator line
// "Memo #..." ending in ")" opens a message, a line shorter than two characters ends it.
std::vector<Message> readTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    std::vector<Message> messages;
    bool inMessage = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
        else if (end < text.size() && text[end] == '\n')
            ++pos;
        if (!inMessage) {
            if (line.size() >= 6 && line.compare(0, 6, "Memo #") == 0 && line.back() == ')') {
                const std::size_t open = line.rfind('(');
                messages.push_back({line.substr(open + 1, line.size() - open - 2), {}});
                inMessage = true;
            }
            continue;
        }
        messages.back().header += line + "\r\n";
        if (line.size() < 2)
            inMessage = false;
    }
    if (inMessage)
        messages.pop_back(); // a message without its ending line is not classified
    return messages;
}

// The texts each list is tested against, read from the header as the classifier reads them.
struct Tested {
    std::string subject, rest, relays, mailer;
    std::string from, to, replyTo;
    std::string fromAddrs, toAddrs, replyAddrs;
};

Tested readTested(const std::string& header)
{
    Tested t;
    const std::string unfolded = base::UnfoldHeader(header);
    t.subject = base::GetHeaderFieldLower("Subject: ", unfolded);
    // The header without its first Subject line, unless that line opens the header.
    const std::size_t subjectLine = base::HeaderFieldPos("Subject: ", unfolded);
    if (subjectLine > 1) {
        const std::size_t crlf = subjectLine - 3; // 0-based position of the CR LF in front
        const std::size_t cutEnd = crlf + 2 + 9 + t.subject.size();
        t.rest = unfolded.substr(0, crlf) + unfolded.substr(std::min(cutEnd, unfolded.size()));
    } else {
        t.rest = unfolded;
    }
    t.to = base::GetHeaderFieldLower("To: ", t.rest);
    t.from = base::GetHeaderFieldLower("From: ", t.rest);
    t.replyTo = base::GetHeaderFieldLower("Reply-To: ", t.rest);
    t.mailer = base::GetHeaderFieldLower("X-Mailer: ", t.rest);
    t.fromAddrs = base::ExtractAddresses(t.from);
    t.toAddrs = base::ExtractAddresses(t.to);
    t.replyAddrs = base::ExtractAddresses(t.replyTo);
    t.relays = base::CollectHeaderLines("Received: ", t.rest);
    return t;
}

// Whether one entry of a list would make its rule fire on the message.
bool entryMatches(int list, const std::string& entry, const Tested& t)
{
    const std::string single = "\r\n" + entry + "\r\n";
    const auto has = [&](const std::string& text) { return base::ListMatches(text, single); };
    switch (list) {
    case kSenders:
        return !t.from.empty() && (has(t.fromAddrs) || has(t.toAddrs) || has(t.replyAddrs));
    case kDomains: {
        const detect::DomainListIndex domains(single);
        return (t.from.find('@') != std::string::npos && domains.Contains(base::AddressDomain(t.fromAddrs))) ||
               (!t.replyTo.empty() && domains.Contains(base::AddressDomain(t.replyAddrs))) ||
               (!t.to.empty() && domains.Contains(base::AddressDomain(t.toAddrs)));
    }
    case kMailers:
        return has(t.mailer);
    case kHeaderPhrases:
        return has(t.rest);
    case kRelays:
        return !t.relays.empty() && has(t.relays);
    case kSubjects:
        return !t.subject.empty() && has(t.subject);
    }
    return false;
}

// The lists of the sources as the loader holds them: field texts as the builder writes them,
// the mailer list with its CR LF in front, the sender table as its non-empty entries.
detect::SpamDatabaseLists listsOf(const tools::DatabaseSources& sources)
{
    const auto field = [&](int list) {
        std::string text = "\r\n";
        for (const std::string& entry : sources.lists[list])
            text += entry + "\r\n";
        return text;
    };
    detect::SpamDatabaseLists lists;
    for (const std::string& entry : sources.lists[kSenders])
        if (!entry.empty())
            lists.senders.push_back(entry);
    lists.domains = field(kDomains);
    lists.mailers = "\r\n" + field(kMailers);
    lists.headerPhrases = field(kHeaderPhrases);
    lists.relays = field(kRelays);
    lists.subjects = field(kSubjects);
    return lists;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: sorrelind-dbprobe SOURCE_DIR TEST_FILE...\n";
        return 2;
    }
    // A program directory of its own: no address lists, and the classifier's log goes there.
    const fs::path home = fs::temp_directory_path() / ("sorrelind-dbprobe-" + std::to_string(::getpid()));
    try {
        const tools::DatabaseSources sources = tools::ReadDatabaseSources(argv[1]);
        fs::create_directories(home);
        platform::SetProgramDirectory(home.string());

        std::vector<Message> messages;
        for (int i = 2; i < argc; ++i) {
            std::vector<Message> more = readTestFile(argv[i]);
            messages.insert(messages.end(), more.begin(), more.end());
        }

        for (int list = 0; list < 6; ++list)
            for (std::size_t i = 0; i < sources.lists[list].size(); ++i)
                std::cout << "E\t" << kListNames[list] << '\t' << i << '\t' << sources.lists[list][i] << '\n';

        std::vector<int> fixedCodes;
        detect::InstallDatabaseLists({});
        for (const Message& m : messages)
            fixedCodes.push_back(detect::IsSpam(m.header));
        detect::InstallDatabaseLists(listsOf(sources));

        int drift = 0;
        for (std::size_t n = 0; n < messages.size(); ++n) {
            const Message& m = messages[n];
            const int code = detect::IsSpam(m.header);
            const Tested tested = readTested(m.header);
            std::string hits;
            for (int list = 0; list < 6; ++list)
                for (std::size_t i = 0; i < sources.lists[list].size(); ++i)
                    if (entryMatches(list, sources.lists[list][i], tested))
                        hits += (hits.empty() ? "" : " ") + std::string(kListNames[list]) + ":" + std::to_string(i);
            std::cout << "M\t" << m.name << '\t' << fixedCodes[n] << '\t' << code << '\t' << hits << '\n';
            if ((code > 0) != (fixedCodes[n] > 0 || !hits.empty())) {
                std::cerr << "sorrelind-dbprobe: " << m.name << ": classifier code " << code
                          << " disagrees with the entries that match\n";
                ++drift;
            }
        }
        fs::remove_all(home);
        return drift == 0 ? 0 : 3;
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove_all(home, ec);
        std::cerr << "sorrelind-dbprobe: " << e.what() << "\n";
        return 1;
    }
}
