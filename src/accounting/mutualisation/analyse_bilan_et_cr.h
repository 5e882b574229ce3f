#pragma once

#include "foundation/core/money.h"

#include <memory>
#include <string>
#include <vector>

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

// Which accounts feed the boxes: balance sheet (classes 1 to 5), income statement (6 and 7)
// or both.
enum class QuoiCalculer { Bilan, CompteDeResultat, LesDeux };

// The amounts of one box of the balance sheet or the income statement over the user's official
// chart, and every account that feeds two boxes, or one box twice, by the same kind of balance.
// A support tool: each double assignment is shown as it is found and the walk goes on.
class TAnalyseBilanEtCR {
public:
    // The boxes come from the reference base's mapping, the accounts and their mapping from the
    // user's official chart of the open base's context.
    TAnalyseBilanEtCR(session::IBaseComptable& Base, data::TSQLRest& RestBP);
    ~TAnalyseBilanEtCR();

    // Every box the mapping names, in order.
    const std::vector<std::string>& ListeCase() const { return ListeCase_; }

    struct TotauxCase {
        foundation::Money SoldeCreditPlus;
        foundation::Money SoldeCreditMoins;
        foundation::Money SoldeDebitPlus;
        foundation::Money SoldeDebitMoins;
        foundation::Money Solde() const
        {
            return SoldeCreditPlus + SoldeCreditMoins + SoldeDebitPlus + SoldeDebitMoins;
        }
    };
    // One box, over a fresh account list.
    TotauxCase CalculCase(const std::string& Case, QuoiCalculer Quoi, foundation::TProgress* Progress);
    // Every box in order, the assignments adding up over the whole walk.
    void CalculToutesCases(QuoiCalculer Quoi, foundation::TProgress* Progress);

    // The account list with the last box each account feeds in each way ("ListeComptes").
    std::unique_ptr<data::TQDMemoryTable> ListeComptes() const;

private:
    struct Compte;
    void ChargeListeComptes();
    TotauxCase Calcul(const std::string& Case, QuoiCalculer Quoi);

    std::vector<Compte> fPlanOff;
    std::vector<Compte> fListeComptes;
    std::vector<std::string> ListeCase_;
};

} // namespace ardela::accounting
