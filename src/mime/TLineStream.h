#pragma once
// A memory stream that hands out its content line by line, a block at a time, for the message
// decoder. The owner fills Memory() and then calls Reset().

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mime {

class TLineStream {
public:
    // Bytes read per block.
    static constexpr std::size_t kBlockSize = 16384;
    // What ReadLine gives once the data is exhausted: four bytes of value 255.
    static constexpr std::string_view kEndMarker = "\xFF\xFF\xFF\xFF";

    TLineStream() = default;
    explicit TLineStream(std::string data) : memory_(std::move(data)) {}

    // The stream's content; call Reset() after changing it.
    std::string& Memory() { return memory_; }
    const std::string& Memory() const { return memory_; }

    // Starts again at the beginning.
    void Reset();

    // The next line without its line end (a line ends at CR, LF or CR LF), or kEndMarker once the
    // data is exhausted, which also sets AtEnd(). A last line without a line feed is not handed
    // out: data read through this class is expected to end with a line end. A line longer than a
    // block is handed out whole. The view stays valid until Memory() changes.
    std::string_view ReadLine();

    // True once the end marker has been handed out.
    bool AtEnd() const { return atEnd_; }
    // Bytes consumed so far (whole blocks).
    std::size_t Position() const { return position_; }

private:
    void ReadBlock();

    std::string memory_;
    std::vector<std::string_view> lines_; // the lines of the current block
    std::ptrdiff_t index_ = -1;           // the line last handed out
    std::size_t position_ = 0;
    bool atEnd_ = false;
    bool lastBlockShort_ = false;
};

} // namespace mime
