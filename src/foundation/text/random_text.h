#pragma once

#include <cstdint>
#include <string>

namespace ardela::foundation {

// A text of `longueur` characters from the identifier alphabet (no I, O, i, l, o, 0, which read
// alike); empty for a length of 0 or less. It serves for identifiers and passwords, so the
// characters come from the system's cryptographic generator, never from a clock-seeded one.
std::string ChaineAleatoire(int longueur);

// An integer from 0 to `maximum`, each equally likely, from the same generator: for the codes
// that a person types back to prove who he is.
std::uint32_t EntierAleatoire(std::uint32_t maximum);

// A new random (version 4) GUID in its standard text form, "{8-4-4-4-12}" in upper-case
// hexadecimal.
std::string NouveauGUID();

} // namespace ardela::foundation
