#pragma once

// The three memory tables of the monthly forecast: one row per occurrence of a forecast line
// with one money column per month ("mm-yyyy"), the monthly totals, and their running totals.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDMemoryTable;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

using foundation::Money;
using foundation::TDateTime;

// Row kinds of the tables.
inline constexpr int kLigneChargesReelles = 0;
inline constexpr int kLigneProduitsReels = 1;
inline constexpr int kLigneChargesPrevues = 2;
inline constexpr int kLigneProduitsPrevus = 3;

// What the open base gives the detail: its fiscal year, the balances already booked and the
// titles of the terminal accounts of classes 6 and 7 of the user's chart.
struct TSourcePrevisionnel {
    TDateTime DebutExercice;
    TDateTime FinExercice;
    Money SoldeProduits; // current balance of account "7"
    Money SoldeCharges;  // of account "6"
    std::map<std::string, std::string> Intitules;
};

TSourcePrevisionnel SourcePrevisionnel(session::IBaseComptable& Base, bool AjouterReel);

// The leading columns, the month before Debut when AjouterReel, then one per month before Fin.
std::unique_ptr<data::TQDMemoryTable> CreateTQDMemoryTablePrevisionnel_Detail(TDateTime Debut, TDateTime Fin,
                                                                              bool AjouterReel);

// The detail rows of every forecast line of the base; Table is created when empty. An
// occurrence whose month has no column is left out.
void InitTQDMemoryTablePrevisionnel_Detail(data::TSQLRest& Rest, const TSourcePrevisionnel& Source,
                                           TDateTime Debut, TDateTime Fin, bool AjouterReel,
                                           std::unique_ptr<data::TQDMemoryTable>& Table,
                                           foundation::TProgress* Progress = nullptr);
void InitTQDMemoryTablePrevisionnel_Detail(session::IBaseComptable& Base, TDateTime Debut, TDateTime Fin,
                                           bool AjouterReel, std::unique_ptr<data::TQDMemoryTable>& Table,
                                           foundation::TProgress* Progress = nullptr);

// Revenue, expense and monthly result totals.
void InitTQDMemoryTablePrevisionnel_Sum(data::TQDMemoryTable& TableDetail,
                                        std::unique_ptr<data::TQDMemoryTable>& Table);
// The running totals of the revenue and expense totals, and their sum.
void InitTQDMemoryTablePrevisionnel_Cumul(data::TQDMemoryTable& TableSum,
                                          std::unique_ptr<data::TQDMemoryTable>& Table);

} // namespace ardela::accounting
