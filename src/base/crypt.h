#pragma once
// The keyless scrambler of the stored mailbox password and of spam database files. It hides
// text from casual reading; it is not encryption (the key is derived from a salt stored with
// the text).
//
// Scrambled form: the text, one 0x01 byte and random padding bytes (1..253) up to a multiple of
// 16 bytes, XORed with the key stream MD5(salt), MD5(MD5(salt)), ...; the two salt bytes
// (1..253) are inserted before the byte at the 1-based `position`.

#include <string>
#include <string_view>

namespace base {

// Scrambles `text` with fresh random padding and salt, so two calls never give the same result.
// A `position` beyond the scrambled text's end puts the salt at its end; 0 counts as 1.
std::string ScrambleText(std::string_view text, int position);

// Recovers the text: everything before the first 0x01 byte of the descrambled bytes, or "" when
// there is none. The salt is taken from the end when `position` lies beyond it, as scrambling
// put it there. Input shorter than the salt gives "". Never throws.
std::string UnscrambleText(std::string_view text, int position);

} // namespace base
