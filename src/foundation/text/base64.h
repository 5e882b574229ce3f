#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ardela::foundation {

// Base64 of byte strings (held in std::string), written with the URL-safe alphabet
// ("-" and "_" for 62 and 63) and padded with "=" to a multiple of four characters.
std::string Base64Encode(std::string_view data);

// Tolerant decoder: both alphabets ("+" or "-" is 62, "/" or "_" is 63); any other character
// that is not a letter or a digit counts as 0. Up to two "=" at the end are dropped, then every
// group of four characters gives three bytes; a last group of three or two characters (an
// unpadded text) gives two or one byte, and a single left-over character, which carries less
// than one byte, gives nothing.
std::string Base64Decode(std::string_view text);

// The 6-bit value of one character by the decoder's rule.
std::uint8_t Base64ValeurCaractere(char character);

} // namespace ardela::foundation
