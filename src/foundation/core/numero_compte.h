#pragma once

#include <cstdint>
#include <string>

namespace ardela::foundation {

// The full number of a personal account: the official part padded with "0" to the official
// width of the base type, then the personal number padded to its width. A personal number of 0
// or less gives the official account itself.
std::string EncodeNumeroCompte(const std::string& Officiel, std::int64_t Perso, int typeBase);

} // namespace ardela::foundation
