#pragma once

// The donor statistics of a period: per fiscal year and amount band, the count of donors, their
// total and their mean total. A donor is a person, or the household when the person's receipts
// are the family's (or when the household is forced); bands are bounded by the amounts given.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDMemoryTable;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

// A list of bounds or accounts that cannot be read, said in the user's words.
class EStatistiqueCerfa : public foundation::Error {
public:
    using Error::Error;
};

// The upper bounds of the bands after 0, from a ";" list of amounts in French or dotted form
// ("100;1 500,50"), each above the one before. Raises for an empty list or a bad amount.
std::vector<foundation::Money> BornesStatistiqueCerfa(const std::string& ListeBorne);
// The account prefixes of a ";" list, each trimmed and stripped of surrounding double quotes.
// Raises for a list without any account.
std::vector<std::string> ComptesStatistiqueCerfa(const std::string& ListeCompte);

struct DonStatistique {
    std::int64_t Exercice = 0;
    std::string Donateur; // "P" + person, "F" + family
    std::string Compte;
    foundation::Money Montant;
};

// The rows of the result (`Exercice`, `Tranche`, `MontantTotal`, `MontantMoyen`, `NbDon`): for
// each band k from 1 the donors whose total of the year on those accounts lies from its lower
// bound (included) to its upper one (excluded, none for the last), then band 0 for all donors.
// Donors whose total is 0 are not counted. Worked out in an SQLite base in memory.
std::unique_ptr<data::TQDMemoryTable> CalculeStatistiqueCerfa(const std::vector<DonStatistique>& Dons,
                                                              const std::vector<foundation::Money>& Bornes,
                                                              const std::vector<std::string>& Comptes);

// The statistics of the base's donation lines of the period, for the current sector when it is
// above 1 (lines of persons of other sectors or not found are then left out).
std::unique_ptr<data::TQDMemoryTable>
StatistiqueCerfa(session::IBaseComptable& Base, const std::string& ListeBorne, const std::string& ListeCompte,
                 foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode, bool ForceSurFoyer);

// The donors' evolution over six fiscal years: "Annee naissance" (integer) then "Total annee "
// followed by each year from five years before the current fiscal year to it (amounts).
std::unique_ptr<data::TQDMemoryTable> CreeTableStatEvolutionCerfa(session::IBaseComptable& Base);
// Empties the table and puts one row per donor of those years, ordered by donor: the year of the
// person's birth (empty when unknown) and the donor's total of each year rounded to whole units,
// halves away from zero. Cancelled lines, and lines of persons that no longer exist, are left out;
// a user working in a sector above 1 reads the persons of that sector only.
void ChargeStatEvolutionCerfa(session::IBaseComptable& Base, data::TQDMemoryTable& Table);

} // namespace ardela::members
