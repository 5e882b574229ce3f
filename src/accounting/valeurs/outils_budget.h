#pragma once

// The tools that fill the budgets of the official chart of the working year from the year
// before, and the reset of the nominative flags of the accounts that cannot carry them.

#include "foundation/core/money.h"

#include <optional>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// Montant increased by Pourcentage per cent (negative: decreased), to the cent, ties to even.
foundation::Money AppliquePourcentage(foundation::Money Montant, foundation::Money Pourcentage);

// The budget drawn from an account's balance of the year before: none when the balance is not
// above Seuil per cent of its class's total (both taken without sign); otherwise the balance
// increased by Pourcentage per cent, to the cent and then to the unit, ties to even each time.
std::optional<foundation::Money> BudgetDepuisSolde(foundation::Money Solde, foundation::Money TotalClasse,
                                                   foundation::Money Seuil, foundation::Money Pourcentage);

// The base holds the fiscal year before the working one.
bool ExercicePrecedentPresent(session::IBaseComptable& Base);

// The working year's budgets of the expense and revenue accounts of the working sector become
// those of the year before in that sector, increased by Pourcentage per cent; the sector's other
// budgets of the year are cleared. One transaction.
void RecopieBudget(session::IBaseComptable& Base, foundation::Money Pourcentage, foundation::TProgress* P);

// The working sector's budgets of the year are cleared, then those of the expense and revenue
// accounts whose balance of the year before passes the threshold are drawn from it. One
// transaction.
void BudgetDepuisRealise(session::IBaseComptable& Base, foundation::Money Pourcentage,
                         foundation::Money Seuil, foundation::TProgress* P);

// The nominative and tax-receipt flags cleared on the accounts of classes 1 to 6 and 8 of the
// working year, in the chart and in the users' copies, with an audit message; only for a member
// of the support team (raises otherwise). One transaction.
void ResetCompteNominatifNonConforme(session::IBaseComptable& Base);

} // namespace ardela::accounting
