#pragma once

#include <string>

namespace ardela::foundation {

// A text of `longueur` characters from the identifier alphabet (no I, O, i, l, o, 0, which read
// alike); empty for a length of 0 or less. It serves for identifiers and passwords, so the
// characters come from the system's cryptographic generator, never from a clock-seeded one.
std::string ChaineAleatoire(int longueur);

} // namespace ardela::foundation
