#include "detect/EntryMatcher.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Where a match may begin: the first two bytes of every entry, or any pair after a one-byte
    // entry. The root's children are nodes 1..rootChildren_ (breadth-first order).
    rootChildren_ = childStart_[1] - childStart_[0];
    std::fill(std::begin(startPairs_), std::end(startPairs_), 0u);
    auto allowPair = [&](unsigned first, unsigned second) {
        const unsigned pair = (first << 8) | second;
        startPairs_[pair >> 6] |= std::uint64_t(1) << (pair & 63);
    };
    for (std::uint32_t c = childStart_[0]; c < childStart_[1]; ++c) {
        const std::uint32_t node = childTarget_[c];
        if (accepts_[node]) {
            for (unsigned second = 0; second < 256; ++second)
                allowPair(childLabel_[c], second);
            continue;
        }
        for (std::uint32_t g = childStart_[node]; g < childStart_[node + 1]; ++g)
            allowPair(childLabel_[c], childLabel_[g]);
    }

    firstByteCount_ = 0;
    if (rootChildren_ <= kFewFirstBytes) {
        for (std::uint32_t c = childStart_[0]; c < childStart_[1]; ++c)
            firstBytes_[firstByteCount_++] = childLabel_[c];
    }

    // Byte classes: every byte used by an entry is a class of its own; all others share class 0.
    classCount_ = 1;
    for (int b = 0; b < 256; ++b)
        byteClass_[b] = used[b] ? static_cast<unsigned char>(classCount_++) : 0;
    // The table holds every state when it fits kDenseCellLimit, else the states nearest the root
    // (breadth-first numbers come in order of depth), where a walk over text spends most steps.
    denseComplete_ = count * classCount_ <= kDenseCellLimit;
    denseStates_ = static_cast<std::uint32_t>(denseComplete_ ? count : kDenseCellLimit / classCount_);
    dense_.assign(std::size_t(denseStates_) * classCount_, 0);
    // In the complete table a cell holds the target's row offset (state * classCount_), so a step
    // is one add and one load; in the partial one it holds the target state. A state moves like
    // its failure state (a shallower one, so already in the table) except on its own children;
    // class 0 (a byte in no entry) leads back to the root from everywhere.
    auto mark = [&](std::uint32_t s) {
        const auto cell = static_cast<std::uint32_t>(denseComplete_ ? s * classCount_ : s);
        return accepts_[s] ? (cell | kAcceptBit) : cell;
    };
    for (std::uint32_t n = 0; n < denseStates_; ++n) {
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

const unsigned char* EntryMatcher::nextBegin(const unsigned char* p, const unsigned char* end) const
{
#if defined(__SSE2__)
    // When the entries begin with few distinct bytes, sixteen text bytes are compared with all of
    // them at once, and only the positions holding one are looked at.
    if (firstByteCount_ > 0) {
        __m128i wanted[kFewFirstBytes];
        for (int k = 0; k < firstByteCount_; ++k)
            wanted[k] = _mm_set1_epi8(static_cast<char>(firstBytes_[k]));
        for (; end - p > 16; p += 16) { // p[16] exists: the pair of the block's last byte
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hits = _mm_cmpeq_epi8(block, wanted[0]);
            for (int k = 1; k < firstByteCount_; ++k)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[k]));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
                const int at = __builtin_ctz(mask);
                if (mayBegin(p[at], p[at + 1]))
                    return p + at;
            }
        }
    }
#endif
    while (end - p > 1 && !mayBegin(p[0], p[1]))
        ++p;
    return p;
}

// The automaton's walk over the text, skipping the stretches where it would stay at the root:
// at the root, a match can only begin where mayBegin holds, and a state one byte deep is the
// root one byte earlier. `next` is the automaton's transition; its result carries kAcceptBit when
// the target accepts, and states up to `shallow` are the root and its children.
template <typename Step>
bool EntryMatcher::scan(std::string_view text, std::uint32_t shallow, Step next) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        p = nextBegin(p, end);
        // From the root: at least two bytes (a pair that may begin an entry leads two deep), then
        // on until the state is one byte deep or at the root again.
        std::uint32_t state = 0;
        for (int taken = 1;; ++taken) {
            state = next(state, *p++);
            if (state & kAcceptBit)
                return true;
            if (p == end)
                return false;
            if (taken >= 2 && state <= shallow) {
                if (state != 0)
                    --p;
                break;
            }
        }
    }
    return false;
}

bool EntryMatcher::Matches(std::string_view text) const
{
    if (fail_.empty())
        return false;
    const std::uint32_t* table = dense_.data();
    if (denseComplete_)
        return scan(text, rootChildren_ * classCount_,
                    [&](std::uint32_t row, unsigned char byte) { return table[row + byteClass_[byte]]; });
    // A state beyond the table looks among its children, then moves on to its failure state.
    return scan(text, rootChildren_, [&](std::uint32_t state, unsigned char byte) {
        for (;;) {
            if (state < denseStates_)
                return table[std::size_t(state) * classCount_ + byteClass_[byte]];
            for (std::uint32_t c = childStart_[state]; c < childStart_[state + 1]; ++c) {
                if (childLabel_[c] == byte) {
                    const std::uint32_t target = childTarget_[c];
                    return accepts_[target] ? (target | kAcceptBit) : target;
                }
                if (childLabel_[c] > byte)
                    break;
            }
            state = fail_[state];
        }
    });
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
    // About sixteen bits per key: a domain that is not listed finds its bit clear nineteen times
    // in twenty.
    std::size_t words = 1;
    while (words * 64 < 16 * (exact_.size() + dotted_.size()))
        words *= 2;
    keyBits_.assign(words, 0);
    for (const std::string& key : exact_)
        remember(key);
    for (const std::string& key : dotted_)
        remember(key);
}

void DomainListIndex::remember(std::string_view key)
{
    const std::size_t bit = std::hash<std::string_view>{}(key) & (keyBits_.size() * 64 - 1);
    keyBits_[bit / 64] |= std::uint64_t(1) << (bit % 64);
}

bool DomainListIndex::mayHold(std::string_view key) const
{
    if (keyBits_.empty())
        return false;
    const std::size_t bit = std::hash<std::string_view>{}(key) & (keyBits_.size() * 64 - 1);
    return (keyBits_[bit / 64] >> (bit % 64)) & 1;
}

bool DomainListIndex::Contains(std::string_view domain) const
{
    if (domain.find_first_of("\r\n") != kNone) {
        const std::string head = std::string(kCrLf) + std::string(domain);
        return list_.find(head + "\r") != kNone || list_.find(head + ".") != kNone;
    }
    if (!mayHold(domain))
        return false;
    const std::string key(domain);
    return exact_.count(key) != 0 || dotted_.count(key) != 0;
}

} // namespace detect
