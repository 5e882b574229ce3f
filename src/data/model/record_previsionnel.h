#pragma once

// A forecast line: a recurring revenue or expense from a first date, by periods, up to an
// optional end, and the dates on which it falls within a window.

#include "data/model/records_accounting.h"
#include "data/orm/sql_record.h"
#include "foundation/core/enum_info.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::data {

enum class TPeriode : std::uint8_t { p_mois, p_trimestre, p_semestre, p_an };
constexpr TPeriode LastMember(TPeriode)
{
    return TPeriode::p_an;
}
ARDELA_ENUM_INFO(TPeriode, "p_mois", "p_trimestre", "p_semestre", "p_an")

class TSQLPrevisionnel : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLPrevisionnel, TSQLRecord)

public:
    TDateTime DateReference;
    TDateTime DateFin; // before 1 January 1900: no end
    TDateTime DateFinCreationSaisie;
    TPeriode Periode = TPeriode::p_mois;
    std::string Compte; // beginning with "6": an expense, else a revenue
    std::string ContrePartie;
    std::string CompteInterne;
    std::string CompteAnalytique1;
    std::string CompteAnalytique2;
    std::string CompteAnalytique3;
    RecordId<TSQLPersonne> Adherent;
    Money Montant; // positive for revenues and expenses alike
    Money TauxTVA;
    std::string CompteTVA;
    std::string Libelle;
    bool Estimee = false;
    bool Mutualise = false;
    RecordId<TSQLSecteur> Secteur;
    std::string Libre;
    TDateTime DateRenouvelementContrat;

    // Every occurrence of a line from DateAnniversaire that falls within [DebutPeriode,
    // FinPeriode] and not after DateFin. DateFinCreationSaisie does not change the result.
    static std::vector<TDateTime> CalculDates(TDateTime DateAnniversaire, TDateTime DebutPeriode,
                                              TDateTime FinPeriode, TDateTime DateFin,
                                              TDateTime DateFinCreationSaisie, TPeriode Periode);
    // "mm-yyyy".
    static std::string GetChampFromDate(TDateTime Date);
    // Whether DateFin sets an end (a date from 1 January 1900 on).
    static bool FinDefinie(TDateTime DateFin);
};

} // namespace ardela::data
