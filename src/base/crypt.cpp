#include "base/crypt.h"

#include "base/Md5unit.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace base {

namespace {

constexpr char kTextEnd = '\x01';
constexpr std::size_t kBlockSize = 16;

// One generator per process, seeded from the clock.
std::mt19937& generator()
{
    static std::mt19937 gen(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return gen;
}

// A random byte from 1 to 253 (the range the stored formats were made with).
char randomByte()
{
    static std::uniform_int_distribution<int> dist(1, 253);
    return static_cast<char>(dist(generator()));
}

// MD5(salt), MD5(MD5(salt)), ... until at least `length` bytes.
std::string keyStream(std::string_view salt, std::size_t length)
{
    std::string stream;
    std::string digest = base::Md5Digest(salt);
    while (stream.size() < length) {
        stream += digest;
        digest = base::Md5Digest(digest);
    }
    return stream;
}

std::size_t saltIndex(int position) { return position > 1 ? static_cast<std::size_t>(position - 1) : 0; }

} // namespace

std::string ScrambleText(std::string_view text, int position)
{
    std::string padded(text);
    padded += kTextEnd;
    while (padded.size() % kBlockSize != 0)
        padded += randomByte();
    const std::string salt{randomByte(), randomByte()};
    const std::string key = keyStream(salt, padded.size());
    for (std::size_t i = 0; i < padded.size(); ++i)
        padded[i] = static_cast<char>(padded[i] ^ key[i]);
    padded.insert(std::min(saltIndex(position), padded.size()), salt);
    return padded;
}

std::string UnscrambleText(std::string_view text, int position)
{
    if (text.size() < 2)
        return {};
    // Scrambling puts the salt at the end when `position` lies beyond it; look for it there.
    const std::size_t at = std::min(saltIndex(position), text.size() - 2);
    const std::string_view salt = text.substr(at, 2);
    std::string body(text.substr(0, at));
    body.append(text.substr(at + 2));
    const std::string key = keyStream(salt, body.size());
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(body[i] ^ key[i]);
    const std::size_t end = body.find(kTextEnd);
    if (end == std::string::npos)
        return {};
    body.resize(end);
    return body;
}

} // namespace base
