#pragma once

// The loans' part of the entries frame: the tree of a loan and its repayments of the current
// fiscal year, and the posting and erasing of the loan's initial entry and of each repayment.

#include "accounting/immobilisations/arbre_ecriture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// One loan (by its number) or all of them: under a root "Tous" when there are two or more; each
// checked, a repayment dated before `Maintenant` being late.
std::unique_ptr<NoeudEcriture> ConstruitArbreEmprunt(session::IBaseComptable& Base,
                                                     std::optional<std::int32_t> NumeroEmprunt,
                                                     foundation::TDateTime Maintenant);

// The initial entry can be posted when the loan was received in the fiscal year and has none.
bool PeutPasserEmpruntInitial(session::IBaseComptable& Base, const TTreeDataType_Emp& Emprunt);
// A repayment from the start of the fiscal year up to, not including, its end date.
bool PeutPasserRemboursement(session::IBaseComptable& Base, const TTreeDataType_Emp& Remboursement);
bool PeutEffacerRemboursement(session::IBaseComptable& Base, const TTreeDataType_Emp& Remboursement);

// The bank debited, the loan account credited; false when nothing was posted.
bool PasseEmpruntInitial(session::IBaseComptable& Base, TTreeDataType_Emp& Emprunt, std::string& CompteBanque,
                         const TChoixBanque& Choix);
bool EffaceEmpruntInitial(session::IBaseComptable& Base, TTreeDataType_Emp& Emprunt);
// The loan, interest and insurance debited, the bank credited; the bank account is written with
// the number.
bool PasseRemboursement(session::IBaseComptable& Base, TTreeDataType_Emp& Remboursement,
                        std::string& CompteBanque, const TChoixBanque& Choix);
bool EffaceRemboursement(session::IBaseComptable& Base, TTreeDataType_Emp& Remboursement);

// The repayments under a node (itself when it is one), in the tree's order.
std::vector<TTreeDataType_Emp*> RemboursementsSous(NoeudEcriture& Noeud);

} // namespace ardela::accounting
