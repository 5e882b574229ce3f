#pragma once

#include "foundation/core/money.h"

#include <optional>
#include <string_view>

namespace ardela::foundation {

// An amount typed or pasted by a person: "1 234,50 €", "1234.50", "12 %". Blanks, no-break
// spaces, the euro sign (also in its mis-decoded form "â‚¬"), line ends and "%" are removed;
// "," and "." are both decimal separators. Nothing, or `defaut`, when the rest is not an amount.
std::optional<Money> StrToMontant(std::string_view texte);
Money StrToMontantDef(std::string_view texte, Money defaut);

// An amount in French francs in euros: divided by 6.55957, kept to the ten-thousandth, then
// rounded to the cent half away from zero.
Money FrancsVersEuros(Money montant);

} // namespace ardela::foundation
