#pragma once

#include <string>
#include <string_view>

namespace ardela::foundation {

// Upper case of the ASCII letters a to z (other characters are kept). With `sansAccent`, the
// UTF-8 text is first brought to 7-bit ASCII: French letters lose their accents (œ and æ become
// two letters), a no-break space becomes a space, and any other character, or a byte that is not
// valid UTF-8, becomes "?".
std::string Majuscule(std::string_view texte, bool sansAccent = false);

inline std::string MajusculeSansAccent(std::string_view texte)
{
    return Majuscule(texte, true);
}

constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower case of the ASCII letters A to Z, other bytes kept: names, keys and extensions.
std::string Minuscule(std::string_view texte);

// Equality without regard to the case of ASCII letters, as names and keywords are compared.
bool SameText(std::string_view a, std::string_view b);

} // namespace ardela::foundation
