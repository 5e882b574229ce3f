#include "foundation/format/amount_text.h"

#include <string>

namespace ardela::foundation {

namespace {

constexpr double kFrancsParEuro = 6.55957;

// Longest first: the mis-decoded euro sign holds bytes of the other forms.
constexpr std::string_view kNoise[] = {
    "\xC3\xA2\xE2\x80\x9A\xC2\xAC", // "â‚¬": the euro sign's UTF-8 bytes read as Windows-1252
    "\xE2\x82\xAC",                 // "€"
    "\xE2\x80\xAF",                 // narrow no-break space, the thousands separator of some locales
    "\xC2\xA0",                     // no-break space
    " ",
    "\r",
    "\n",
    "%",
};

std::string WithoutNoise(std::string_view texte)
{
    std::string cleaned;
    cleaned.reserve(texte.size());
    for (std::size_t pos = 0; pos < texte.size();) {
        bool removed = false;
        for (std::string_view noise : kNoise) {
            if (texte.substr(pos, noise.size()) == noise) {
                pos += noise.size();
                removed = true;
                break;
            }
        }
        if (!removed) {
            cleaned += texte[pos++];
        }
    }
    return cleaned;
}

} // namespace

std::optional<Money> StrToMontant(std::string_view texte)
{
    return Money::TryParse(WithoutNoise(texte));
}

Money StrToMontantDef(std::string_view texte, Money defaut)
{
    return StrToMontant(texte).value_or(defaut);
}

Money FrancsVersEuros(Money montant)
{
    return montant.Divide(kFrancsParEuro, Rounding::HalfAwayToCent);
}

} // namespace ardela::foundation
