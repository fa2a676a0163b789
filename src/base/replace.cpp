#include "base/replace.h"

#include <algorithm>

namespace base {

std::string ReplaceAt(std::string_view replacement, std::string_view text, std::size_t position,
                      std::size_t length)
{
    const std::size_t start = std::min(position == 0 ? 0 : position - 1, text.size());
    const std::size_t end = start + std::min(length, text.size() - start);
    std::string out;
    out.reserve(text.size() - (end - start) + replacement.size());
    out.append(text.substr(0, start));
    out.append(replacement);
    out.append(text.substr(end));
    return out;
}

std::string ReplaceFirst(std::string_view searched, std::string_view text, std::string_view replacement)
{
    const std::size_t at = searched.empty() ? std::string_view::npos : text.find(searched);
    if (at == std::string_view::npos)
        return std::string(text);
    return ReplaceAt(replacement, text, at + 1, searched.size());
}

std::string ReplaceAll(std::string_view searched, std::string_view text, std::string_view replacement)
{
    std::size_t next = searched.empty() ? std::string_view::npos : text.find(searched);
    if (next == std::string_view::npos)
        return std::string(text);

    std::string out;
    out.reserve(text.size());
    if (replacement.find(searched) != std::string_view::npos) {
        // Repeating would never end: one left-to-right pass.
        std::size_t from = 0;
        for (; next != std::string_view::npos; next = text.find(searched, from)) {
            out.append(text.substr(from, next - from));
            out.append(replacement);
            from = next + searched.size();
        }
        out.append(text.substr(from));
        return out;
    }

    // Equivalent to rescanning from the start after each replacement: the output never holds an
    // occurrence, so the next leftmost occurrence is the first one completed by appending a
    // character. A replacement is fed back as input, because it may complete an occurrence with
    // the output before it or with the input after it. While the output ends in unreplaced input
    // (rawRun characters of it), whole stretches up to the next occurrence are copied at once.
    const std::size_t overlap = searched.size() - 1;
    std::string pending; // replacement characters fed back, next one last
    std::size_t in = 0;
    std::size_t rawRun = overlap;
    for (;;) {
        char c;
        if (!pending.empty()) {
            c = pending.back();
            pending.pop_back();
            rawRun = 0;
        } else {
            if (in >= text.size())
                break;
            if (rawRun >= overlap) {
                // The output's last `overlap` characters are text[in - overlap, in): an occurrence
                // completed by what follows is an occurrence in the text itself.
                next = text.find(searched, in - std::min(in, overlap));
                const std::size_t stop = next == std::string_view::npos ? text.size() : std::max(next, in);
                out.append(text.substr(in, stop - in));
                rawRun += stop - in;
                in = stop;
                if (in >= text.size())
                    break;
            }
            c = text[in++];
            ++rawRun;
        }
        out += c;
        if (out.size() >= searched.size() &&
            std::string_view(out).substr(out.size() - searched.size()) == searched) {
            out.resize(out.size() - searched.size());
            pending.append(replacement.rbegin(), replacement.rend());
            rawRun = 0;
        }
    }
    return out;
}

} // namespace base
