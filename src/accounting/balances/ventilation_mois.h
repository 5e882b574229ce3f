#pragma once

// The spread of the ledger lines of an account, or of the result accounts, over the months of a
// period: one row per credit line, one per debit line, and a summary with the totals, the running
// totals and their difference. A line of a multi-line entry with a period is spread evenly over
// its months, to the cent, its remainder on the last month. Nothing is written.

#include "data/orm/sql_id.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
class TSQLRest;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::foundation {
class TProgress;
}

namespace ardela::accounting {

// The chart chosen for the breakdown, by its place in the screen's list.
enum class TPlanVentilation {
    Officiel = 1,
    Interne = 2,
    Analytique1 = 3,
    Analytique2 = 4,
    Analytique3 = 5,
    Resultat = 6
};

// The clause on the ledger lines (columns prefixed by `Prefixe`), its ":name" values in order.
struct TClauseVentilation {
    std::string Where;
    std::vector<foundation::Value> Valeurs;
};

// The lines of the account in the chart: an official account and those below it, the terminal
// internal accounts it stands for, an analytic code, or every account of classes 6 and 7. The
// numbers are bound, never written into the clause; no internal account gives every line.
TClauseVentilation ClauseVentilation(TPlanVentilation Plan, const std::string& Numero,
                                     const std::vector<std::string>& ComptesInternes = {},
                                     const std::string& Prefixe = "e.");

// The terminal internal accounts that an internal account stands for, in the order found: itself
// when terminal, then those below it through `ComptePere` (of the year); an account met twice on
// the way down (a cycle in the chart) is not followed again.
std::vector<std::string> ComptesInternesTerminaux(data::TSQLRest& Rest, data::TID Exercice,
                                                  const std::string& Numero);

// The month column of a date: "mm-yyyy".
std::string ColonneMois(foundation::TDateTime Date);

struct TVentilationMois {
    std::unique_ptr<data::TQDMemoryTable> Recettes; // "Crédits / Recettes"
    std::unique_ptr<data::TQDMemoryTable> Depenses; // "Débits / Dépenses"
    std::unique_ptr<data::TQDMemoryTable> Resume;
    std::vector<std::string> Mois; // the month columns, in calendar order
    int Ignorees = 0;              // lines with an amount in a month outside the columns
    TVentilationMois();
    TVentilationMois(TVentilationMois&&) noexcept;
    TVentilationMois& operator=(TVentilationMois&&) noexcept;
    ~TVentilationMois();
};

// The breakdown of the lines of the clause in the sector, between the two dates, deleted entries
// left out. The month columns run from the earliest to the latest date of the sector's lines and
// multi-line periods in that range.
TVentilationMois VentileParMois(data::TQDConnection& Connexion, foundation::TDateTime Debut,
                                foundation::TDateTime Fin, data::TID Secteur,
                                const TClauseVentilation& Clause, foundation::TProgress* Progress = nullptr);

} // namespace ardela::accounting
