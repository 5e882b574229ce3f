#pragma once

// The four functions with which the formulas of a user spreadsheet read the accounts of the open
// base: ValPI and ValPO (a value or the label of an internal or official account), ValPA (a
// field of an analytic account) and SumMontantEcriture (the sum of the ledger lines), with the
// cache of those sums. Every parameter is taken as text.

#include "foundation/core/money.h"
#include "reports/tableur/formule.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::reports {

class TUtil_dxSpreadSheet {
public:
    // Adds the four functions to the workbook's table, reading that base; they leave the table
    // with the object.
    TUtil_dxSpreadSheet(session::IBaseComptable& aBase, RepertoireFonctions& Repertoire);
    ~TUtil_dxSpreadSheet();
    TUtil_dxSpreadSheet(const TUtil_dxSpreadSheet&) = delete;
    TUtil_dxSpreadSheet& operator=(const TUtil_dxSpreadSheet&) = delete;

    // Called before each recalculation: the cached sums go when the ledger lines changed since
    // they were read (one request), so that a sheet recalculated after new entries shows them.
    void AvantRecalcul();

    // The condition of the ledger lines that SumMontantEcriture sums, the values inline: the
    // fiscal year, the accounts beginning with Compte, the live lines (not deleted), the sector
    // when the working one is not the general one, then each analytic code given. It is also
    // the key of the cache.
    static std::string ConditionSomme(const std::vector<std::string>& Parametres, std::int64_t Secteur);

    // The names of the functions, as formulas call them.
    static const std::vector<std::string>& Noms();

private:
    ValeurCellule ValPI(const AppelFonction& a, bool officiel);
    ValeurCellule ValPA(const AppelFonction& a);
    ValeurCellule SumMontantEcriture(const AppelFonction& a);
    // The state of the ledger lines that the cache was filled under.
    std::string EmpreinteEcritures();

    session::IBaseComptable& FBase;
    RepertoireFonctions& FRepertoire;
    std::map<std::string, foundation::Money> FCache;
    std::string FEmpreinte;
};

} // namespace ardela::reports
