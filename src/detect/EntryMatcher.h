#pragma once
// Fast answers to the two list questions the classifier asks thousands of times per run:
// "does any entry of this list occur in the text?" (ListMatches) and "does the domain list hold
// an entry equal to this domain, or one that begins with it and a dot?". Built once when a list
// is loaded; each question then costs one pass over the text instead of one pass per entry.
//
// The answers are exactly those of the plain definitions (ListMatches, and a substring search
// for CR LF + domain + CR or CR LF + domain + "." in the stored list text).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace detect {

// A multi-entry substring matcher (an automaton over all entries at once).
class EntryMatcher {
public:
    // Matches nothing.
    EntryMatcher() = default;
    // The entries of an entry list, split exactly as ListMatches splits them.
    static EntryMatcher FromEntryList(std::string_view list);
    // The given entries; empty ones are ignored.
    static EntryMatcher FromEntries(const std::vector<std::string>& entries);

    // True when some entry occurs in `text` (bytes compared exactly).
    bool Matches(std::string_view text) const;

private:
    void build(const std::vector<std::string_view>& entries);
    std::uint32_t step(std::uint32_t state, unsigned char byte) const;
    // True when a match may begin at the first of the two bytes: they begin an entry (or the
    // first one is an entry of its own).
    bool mayBegin(unsigned char first, unsigned char second) const
    {
        const unsigned pair = (unsigned(first) << 8) | second;
        return (startPairs_[pair >> 6] >> (pair & 63)) & 1;
    }
    // The first position from `p` on where mayBegin holds, or the last byte of the text.
    const unsigned char* nextBegin(const unsigned char* p, const unsigned char* end) const;
    template <typename Step>
    bool scan(std::string_view text, std::uint32_t shallow, Step stepFrom) const;

    // Up to this many distinct first bytes of the entries are searched for many bytes at a time.
    static constexpr int kFewFirstBytes = 8;

    // Trie in breadth-first order: node n's children are the labels/targets in
    // [childStart_[n], childStart_[n + 1]), sorted by label.
    std::vector<std::uint32_t> childStart_;
    std::vector<unsigned char> childLabel_;
    std::vector<std::uint32_t> childTarget_;
    std::vector<std::uint32_t> fail_;
    std::vector<bool> accepts_;     // an entry ends here or at a node on the failure chain
    std::uint32_t rootNext_[256] = {};
    std::uint32_t rootChildren_ = 0; // nodes 1..rootChildren_ are the entries' first bytes
    std::uint64_t startPairs_[65536 / 64] = {}; // mayBegin, one bit per byte pair
    unsigned char firstBytes_[kFewFirstBytes] = {};
    int firstByteCount_ = 0; // 0 when the entries begin with more than kFewFirstBytes bytes
    // The transition table of states 0..denseStates_-1, all of them when it fits
    // kDenseCellLimit (then one load per text byte). A cell is the target state's row offset
    // (complete table) or the target state (partial table), with kAcceptBit set when the target
    // accepts.
    std::vector<std::uint32_t> dense_;
    std::uint32_t denseStates_ = 0;
    bool denseComplete_ = false;
    std::uint32_t classCount_ = 0;
    unsigned char byteClass_[256] = {};
};

// The domain list test: an entry equal to the domain, or an entry that begins with the domain
// followed by ".".
class DomainListIndex {
public:
    DomainListIndex() = default;
    explicit DomainListIndex(std::string_view list);

    // True when CR LF + domain + CR or CR LF + domain + "." occurs in the list text.
    bool Contains(std::string_view domain) const;

private:
    void remember(std::string_view key);
    bool mayHold(std::string_view key) const;

    std::string list_; // searched directly for the rare domain holding a CR or LF
    // One bit per hash of every key of the two sets (a bit per hash value modulo the size): a
    // clear bit answers "not listed" without a look into the sets.
    std::vector<std::uint64_t> keyBits_;
    std::unordered_set<std::string> exact_;  // line texts followed by CR
    std::unordered_set<std::string> dotted_; // line prefixes followed by "."
};

} // namespace detect
