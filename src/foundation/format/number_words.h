#pragma once

#include <cstdint>
#include <string>

namespace ardela::foundation {

// The French words of an integer as cheques and receipts print them, each word preceded by a
// blank: 21 gives " vingt et un", 0 " zéro", -17 "moins dix sept". The scales go up to
// "milliard": a magnitude above 999 999 999 999 raises EConvertError.
std::string NombreEnLettres(std::int64_t n);

} // namespace ardela::foundation
