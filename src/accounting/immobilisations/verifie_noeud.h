#pragma once

// The checks of the entries frame: the accounts and analytic codes of a component or a loan
// looked up in their charts, a repayment not posted in time, a loan account whose balance does
// not match the repayments left, and the level of error carried up the tree.

#include "accounting/immobilisations/arbre_ecriture.h"

#include <string>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// The chart an account is looked up in: the official one, or an analytic one.
enum class PlanVerifie : std::uint8_t { Officiel, Analytique1, Analytique2, Analytique3 };

// "Erreur compte non initialisé", "Erreur compte non trouvé", or the number and its title.
std::string AfficheCompte(session::IBaseComptable& Base, const std::string& Compte, PlanVerifie Plan);

// Fills the node's list and level from its checks, then carries the level up (PropageErreur).
// A repayment is late when dated before `Maintenant`.
void VerifieNoeud(session::IBaseComptable& Base, NoeudEcriture& Noeud, foundation::TDateTime Maintenant);
// The node and each ancestor take the level when it is not lower than theirs and, unless they
// ignore errors, show the icon 3 + level.
void PropageErreur(NoeudEcriture& Noeud, int Niveau);
// Verifies the loan and each repayment, gathers the repayments' messages in the loan's list and
// gives the loan the icon of the highest level.
void VerifieEmprunt(session::IBaseComptable& Base, NoeudEcriture& Emprunt, foundation::TDateTime Maintenant);

// Turns the checks of a repayment on or off, stored in its row, and verifies it again.
void BasculeIgnoreErreur(session::IBaseComptable& Base, NoeudEcriture& Remboursement,
                         foundation::TDateTime Maintenant);

} // namespace ardela::accounting
