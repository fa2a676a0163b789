#include "detect/EntryMatcher.h"

#include <algorithm>
#include <utility>

namespace detect {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kNone = std::string_view::npos;
constexpr std::uint32_t kAcceptBit = 0x80000000u;
// Above this many table cells (4 bytes each) the matcher walks the trie instead.
constexpr std::size_t kDenseCellLimit = std::size_t(4) << 20;

} // namespace

EntryMatcher EntryMatcher::FromEntryList(std::string_view list)
{
    std::vector<std::string_view> entries;
    std::size_t start = list.find(kCrLf);
    while (start != kNone) {
        const std::size_t end = list.find(kCrLf, start + 2);
        if (end == kNone)
            break;
        if (end > start + 2)
            entries.push_back(list.substr(start + 2, end - start - 2));
        start = end;
    }
    EntryMatcher matcher;
    matcher.build(entries);
    return matcher;
}

EntryMatcher EntryMatcher::FromEntries(const std::vector<std::string>& entries)
{
    std::vector<std::string_view> views;
    for (const std::string& e : entries)
        if (!e.empty())
            views.push_back(e);
    EntryMatcher matcher;
    matcher.build(views);
    return matcher;
}

void EntryMatcher::build(const std::vector<std::string_view>& entries)
{
    if (entries.empty())
        return;

    // Trie with sorted sibling chains (12 bytes a node, so that even a list of many megabytes
    // builds in bounded memory), then renumbered breadth-first. Index 0 means "none" for child and
    // sibling links: the root is nobody's child or sibling.
    struct BuildNode {
        std::uint32_t firstChild = 0;
        std::uint32_t nextSibling = 0;
        unsigned char label = 0;
        bool terminal = false;
    };
    std::vector<BuildNode> nodes(1);
    bool used[256] = {};
    for (std::string_view entry : entries) {
        std::uint32_t at = 0;
        for (char ch : entry) {
            const auto byte = static_cast<unsigned char>(ch);
            used[byte] = true;
            std::uint32_t before = 0, child = nodes[at].firstChild;
            while (child != 0 && nodes[child].label < byte) {
                before = child;
                child = nodes[child].nextSibling;
            }
            if (child != 0 && nodes[child].label == byte) {
                at = child;
                continue;
            }
            const auto added = static_cast<std::uint32_t>(nodes.size());
            nodes.push_back({0, child, byte, false});
            if (before != 0)
                nodes[before].nextSibling = added;
            else
                nodes[at].firstChild = added;
            at = added;
        }
        nodes[at].terminal = true;
    }

    std::vector<std::uint32_t> order; // old numbers in breadth-first order
    std::vector<std::uint32_t> renumber(nodes.size());
    order.reserve(nodes.size());
    order.push_back(0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        renumber[order[i]] = static_cast<std::uint32_t>(i);
        for (std::uint32_t c = nodes[order[i]].firstChild; c != 0; c = nodes[c].nextSibling)
            order.push_back(c);
    }

    const std::size_t count = nodes.size();
    childStart_.assign(count + 1, 0);
    childLabel_.clear();
    childTarget_.clear();
    accepts_.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        childStart_[i] = static_cast<std::uint32_t>(childLabel_.size());
        for (std::uint32_t c = nodes[order[i]].firstChild; c != 0; c = nodes[c].nextSibling) {
            childLabel_.push_back(nodes[c].label);
            childTarget_.push_back(renumber[c]);
        }
        accepts_[i] = nodes[order[i]].terminal;
    }
    childStart_[count] = static_cast<std::uint32_t>(childLabel_.size());
    nodes = {};
    order = {};
    renumber = {};

    // Failure links in breadth-first order (a node's failure target is shallower).
    fail_.assign(count, 0);
    std::fill(std::begin(rootNext_), std::end(rootNext_), 0u);
    for (std::uint32_t c = childStart_[0]; c < childStart_[1]; ++c)
        rootNext_[childLabel_[c]] = childTarget_[c];
    for (std::uint32_t n = 1; n < count; ++n) { // the root's children fail to the root
        for (std::uint32_t c = childStart_[n]; c < childStart_[n + 1]; ++c) {
            const std::uint32_t child = childTarget_[c];
            const std::uint32_t target = step(fail_[n], childLabel_[c]);
            fail_[child] = target;
            if (accepts_[target])
                accepts_[child] = true;
        }
    }

    // Byte classes: every byte used by an entry is a class of its own; all others share class 0.
    classCount_ = 1;
    for (int b = 0; b < 256; ++b)
        byteClass_[b] = used[b] ? static_cast<unsigned char>(classCount_++) : 0;
    dense_.clear();
    if (count * classCount_ > kDenseCellLimit)
        return;
    dense_.assign(count * classCount_, 0);
    // A cell holds the target's row offset (state * classCount_), so a step is one add and one
    // load. A state moves like its failure state except on its own children; class 0 (a byte in
    // no entry) leads back to the root from everywhere.
    auto mark = [&](std::uint32_t s) {
        const auto offset = static_cast<std::uint32_t>(s * classCount_);
        return accepts_[s] ? (offset | kAcceptBit) : offset;
    };
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint32_t* row = &dense_[std::size_t(n) * classCount_];
        if (n != 0) {
            const std::uint32_t* failRow = &dense_[std::size_t(fail_[n]) * classCount_];
            std::copy(failRow, failRow + classCount_, row);
        }
        for (std::uint32_t c = childStart_[n]; c < childStart_[n + 1]; ++c)
            row[byteClass_[childLabel_[c]]] = mark(childTarget_[c]);
    }
}

// The trie transition with failure links: the state after reading `byte` in `state`.
std::uint32_t EntryMatcher::step(std::uint32_t state, unsigned char byte) const
{
    for (;;) {
        if (state == 0)
            return rootNext_[byte];
        const std::uint32_t begin = childStart_[state], end = childStart_[state + 1];
        for (std::uint32_t c = begin; c < end; ++c) {
            if (childLabel_[c] == byte)
                return childTarget_[c];
            if (childLabel_[c] > byte)
                break;
        }
        state = fail_[state];
    }
}

bool EntryMatcher::Matches(std::string_view text) const
{
    if (fail_.empty())
        return false;
    std::uint32_t state = 0;
    if (!dense_.empty()) {
        const std::uint32_t* table = dense_.data();
        std::uint32_t row = 0;
        for (char ch : text) {
            row = table[row + byteClass_[static_cast<unsigned char>(ch)]];
            if (row & kAcceptBit)
                return true;
        }
        return false;
    }
    for (char ch : text) {
        state = step(state, static_cast<unsigned char>(ch));
        if (accepts_[state])
            return true;
    }
    return false;
}

DomainListIndex::DomainListIndex(std::string_view list) : list_(list)
{
    // After every CR LF pair: the run of bytes up to the next CR or LF ("line"). A domain without
    // CR and LF is followed by CR right after a CR LF pair exactly when it equals such a line that
    // ends in CR, and by "." exactly when it is a line prefix that a "." follows.
    for (std::size_t p = list.find(kCrLf); p != kNone; p = list.find(kCrLf, p + 2)) {
        const std::size_t begin = p + 2;
        std::size_t end = list.find_first_of("\r\n", begin);
        if (end == kNone)
            end = list.size();
        const std::string_view line = list.substr(begin, end - begin);
        if (end < list.size() && list[end] == '\r')
            exact_.emplace(line);
        for (std::size_t dot = line.find('.'); dot != kNone; dot = line.find('.', dot + 1))
            dotted_.emplace(line.substr(0, dot));
    }
}

bool DomainListIndex::Contains(std::string_view domain) const
{
    if (domain.find_first_of("\r\n") != kNone) {
        const std::string head = std::string(kCrLf) + std::string(domain);
        return list_.find(head + "\r") != kNone || list_.find(head + ".") != kNone;
    }
    const std::string key(domain);
    return exact_.count(key) != 0 || dotted_.count(key) != 0;
}

} // namespace detect
