#include "mime/TLineStream.h"

#include <algorithm>

namespace mime {

void TLineStream::Reset()
{
    index_ = -1;
    lines_.clear();
    atEnd_ = false;
    position_ = 0;
    lastBlockShort_ = false;
}

void TLineStream::ReadBlock()
{
    lines_.clear();
    const std::string_view data(memory_);
    const std::size_t available = data.size() - position_;
    const std::size_t read = std::min(available, kBlockSize);
    lastBlockShort_ = read < kBlockSize;

    // The block ends after its last line feed, so that an incomplete last line is read again
    // with the next block. A full block without any line feed holds the start of one long line:
    // it is taken whole, up to its line feed (or, without one, not at all).
    const std::string_view block = data.substr(position_, read);
    std::size_t end = block.rfind('\n');
    if (end != std::string_view::npos) {
        ++end;
    } else if (!lastBlockShort_) {
        const std::size_t feed = data.find('\n', position_ + read);
        if (feed == std::string_view::npos) {
            end = 0;
            lastBlockShort_ = true;
        } else {
            end = feed + 1 - position_;
        }
    } else {
        end = 0;
    }

    const std::string_view text = data.substr(position_, end);
    position_ += end;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines_.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
}

std::string_view TLineStream::ReadLine()
{
    if (atEnd_)
        return kEndMarker;
    ++index_;
    if (index_ < static_cast<std::ptrdiff_t>(lines_.size()))
        return lines_[static_cast<std::size_t>(index_)];
    if (!lastBlockShort_) {
        ReadBlock();
        index_ = 0;
        if (!lines_.empty())
            return lines_[0];
    }
    atEnd_ = true;
    return kEndMarker;
}

} // namespace mime
