#pragma once

// What the wizard that adds an account to the official chart of a year decides and writes: the
// accounts it offers, the route it takes for the chosen one (sub-accounts already there, official
// sub-accounts of the reference chart to activate, or the account alone), and each route's writes,
// one transaction each.

#include "foundation/errors/error.h"
#include "session/reference/records_reference.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class TGestionPlan;

// The reference chart of a base type; the generic rows (type 0) serve the types without their own.
std::vector<session::TSQLPlanOfficielComplet> PlanDeReference(data::TSQLRest& BaseParam,
                                                              std::int64_t TypeBase);

enum class TRouteNouveauCompte {
    SousComptesExistants, // the base already holds sub-accounts of it
    SousComptesOfficiels, // the reference chart has terminal sub-accounts of it to activate
    CompteSimple,         // the account alone, or personal sub-accounts of it
};

// ComptesDeLaBase: the base's accounts of the year whose number begins with the chosen one (itself
// included); SousComptesReference: the reference chart's terminal accounts below it.
TRouteNouveauCompte RouteNouveauCompte(std::size_t ComptesDeLaBase, std::size_t SousComptesReference);

// The row of the offered list to start on: Depart, else its nearest ancestor in the list, else 0.
std::size_t PositionDepart(const std::vector<std::string>& Numeros, std::string Depart,
                           const std::function<std::string(const std::string&)>& Parent);

// The first row whose personal number repeats an earlier row's; none when all differ.
std::optional<std::size_t> NumeroPersoRepete(const std::vector<std::string>& NumerosPerso);

// After an addition, in the open years only, each row audited and all in one batch: the
// balance-sheet line references of the accounts of 10 characters or more cleared, and the
// nominative and tax-receipt flags of the non-terminal accounts. Raise ENouveauCompte when the
// store refuses.
void EffaceReferencesBilanComptesLongs(session::IBaseComptable& Base);
void EffaceDrapeauxComptesNonTerminaux(session::IBaseComptable& Base);

class ENouveauCompte : public foundation::Error {
public:
    using foundation::Error::Error;
};

// A new personal sub-account as typed: its personal number (text of the personal width), its label.
struct TNouveauSousCompte {
    std::string NumeroPerso;
    std::string Intitule;
};

class TAssistantNouveauCompte {
public:
    struct TLigne {
        std::string Numero;
        std::string Intitule;
    };

    explicit TAssistantNouveauCompte(session::IBaseComptable& Base);
    ~TAssistantNouveauCompte();
    TAssistantNouveauCompte(const TAssistantNouveauCompte&) = delete;
    TAssistantNouveauCompte& operator=(const TAssistantNouveauCompte&) = delete;

    // The accounts offered, sorted on their number: the year's terminal official accounts and the
    // official parents of its terminal personal accounts that the reference chart knows, then the
    // reference chart's terminal accounts the year lacks.
    std::vector<TLigne> ListeSelection();
    std::string CompteParent(const std::string& Compte);

    // The route of the chosen account, with the accounts it works on: the sub-accounts already in
    // the base (first route), the reference sub-accounts (second), the account itself when the
    // base has it (third).
    TRouteNouveauCompte Route(const std::string& Compte, std::vector<TLigne>& ListCompte);
    bool Visible(const std::string& Compte);
    std::int64_t Usages(const std::string& Compte);

    // The account alone: shown again and terminal when the base has it, else added; false, with
    // nothing written, when it cannot be added.
    bool ActiveCompteSimple(const std::string& Compte);
    // Every reference sub-account added, those not ticked hidden; the account's uses and money
    // move onto Remplacant, and it stops being terminal.
    void ActiveSousComptesOfficiels(const std::string& Compte, const std::vector<TLigne>& SousComptes,
                                    const std::set<std::string>& Coches, const std::string& Remplacant);
    // The free personal numbers under the account, given the accounts of the list.
    std::vector<std::string> NumerosPersoLibres(const std::vector<TLigne>& ListCompte) const;
    // The personal sub-accounts added (and the official account first when the year lacks it);
    // DeplaceUsages: the official account was terminal in the base, its uses and money go to the
    // first new sub-account. Raises ENouveauCompte naming the account that could not be added.
    void CreeSousComptesPerso(const std::string& Compte, const std::vector<TNouveauSousCompte>& Nouveaux,
                              bool DeplaceUsages);
    std::string EncodeCompte(const std::string& Officiel, const std::string& NumeroPerso) const;

private:
    session::IBaseComptable& FBase;
    std::unique_ptr<TGestionPlan> FGPlan;
    std::vector<session::TSQLPlanOfficielComplet> FReference;
};

} // namespace ardela::accounting
