#pragma once

// The rules of the loans window that do not need its controls: the constant-annuity schedule,
// the values proposed for a line typed by hand, the capital still owed after each repayment,
// the required values of a loan and the deletions.

#include "data/model/records_immobilisations.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::accounting {

class EEmprunt : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Months per period of a periodicity caption ("Mois", "Trimestre", "Semestre", "Année"); 0 for
// none.
int MoisParPeriode(const std::string& Periodicite);

// The schedule is computed only for a fixed-rate loan that has no repayment line yet.
bool PeutCalculerPlan(const data::TSQLEmprunt& Emprunt, std::size_t NombreLignes);

// The constant-annuity schedule of the loan, not yet stored. A loan without periodicity or
// shorter than one period raises EEmprunt: there is no repayment to compute.
std::vector<data::TSQLLigneEmprunt> CalculPlanAmortissement(const data::TSQLEmprunt& Emprunt);

// Stores the lines, numbered by their row IDs, all or nothing where the store has transactions.
void EnregistreLignesEmprunt(data::TSQLRest& Rest, std::vector<data::TSQLLigneEmprunt>& Lignes);

// The values offered for a new line: after the current line (Courante) or, for the first one,
// one period after the loan's term.
data::TSQLLigneEmprunt ProposeNouvelleLigne(const data::TSQLEmprunt& Emprunt,
                                            const data::TSQLLigneEmprunt* Courante);

// Rewrites `CapitalRestant` of every line of the loan in date order: the amount borrowed minus
// the capital repaid so far, the line's own included.
void RecalculeCapitalRestant(data::TSQLRest& Rest, const data::TSQLEmprunt& Emprunt);

// The message of the first required value missing or negative, in the window's order; none when
// complete.
std::optional<std::string> ValeurManquanteEmprunt(const data::TSQLEmprunt& Emprunt);

// Deletes the lines of the loan, then the loan; entries already posted stay.
void EffaceEmprunt(data::TSQLRest& Rest, const data::TSQLEmprunt& Emprunt);
// Every line of the loan, those with entries too.
void EffaceLignesEmprunt(data::TSQLRest& Rest, std::int32_t NEmprunt);
// A line may be deleted on its own while it is being inserted or when no entry was posted for it.
bool PeutEffacerLigne(const data::TSQLLigneEmprunt& Ligne, bool EnInsertion);

} // namespace ardela::accounting
