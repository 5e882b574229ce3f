#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {

// Every `from` replaced by `to`, left to right; the replaced text is not searched again. An
// empty `from` changes nothing.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// The text before the first separator, or the whole text when it has none.
std::string CopieAvant(std::string_view texte, std::string_view separateur);

// Splits by the delimited-text rules of string lists: the separator and blanks (control
// characters and spaces) separate the parts, a part in double quotes keeps its blanks and
// separators ("" inside stands for one quote), and a separator at the very end adds an empty part.
std::vector<std::string> DecoupeTexte(std::string_view texte, char separateur);

// Skips the characters that are not word characters ("&", "@", "_", digits, ASCII letters),
// takes the run of word characters that follows as `mot` and leaves in `texte` what follows it.
// Returns false, with `mot` empty, when there is no word. Accented letters are not word characters.
bool ExtraitMot(std::string& texte, std::string& mot);

// Reads the first signed integer of the text: finds the first "+", "-" or digit, reads an
// optional sign and the digits after it, and leaves in `texte` what follows the digits. A blank is
// appended to `texte` first and stays there. `trouve` is false and the result 0 when no digit
// follows; a number beyond the 64-bit range raises EConvertError.
std::int64_t ExtraitEntier(std::string& texte, bool& trouve);

// Whether the text is an optional sign followed by decimal digits, of a value between
// -2147483648 and 2147483647.
bool EstEntier32(std::string_view texte);

} // namespace ardela::foundation
