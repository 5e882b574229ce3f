/*
 * Joins the two parts as text, so a part longer than its width stays whole.
 */
#include "foundation/core/numero_compte.h"

#include "foundation/core/ardela_consts.h"

#include <algorithm>

namespace ardela::foundation {

std::string EncodeNumeroCompte(const std::string& Officiel, std::int64_t Perso, int typeBase)
{
    if (Perso <= 0) {
        return Officiel;
    }
    std::string compte = Officiel;
    compte.resize(std::max(compte.size(), static_cast<std::size_t>(TailleCompteOfficiel(typeBase))), '0');
    const std::string numero = std::to_string(Perso);
    const auto largeur = static_cast<std::size_t>(TailleComptePersonnel(typeBase));
    // `min` keeps the unsigned subtraction from wrapping: width 6 and 42 give four zeros, a longer
    // number none.
    compte.append(largeur - std::min(largeur, numero.size()), '0');
    return compte + numero;
}

} // namespace ardela::foundation
