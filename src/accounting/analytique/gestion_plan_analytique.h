#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/errors/error.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDTable;
class TSQLBatch;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class EGestionPlanAnalytique : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The three analytic charts of the open base in the fiscal year of its context: the shared chart
// as an editable dataset, accounts added through questions to the user, renumbered or deleted
// with their uses, and the users' copies kept in step. Main thread only.
class TGestionPlanAnalytique {
public:
    TGestionPlanAnalytique(session::IBaseComptable& aBase, foundation::TPlanAnalytiques aType);
    // The chart whose shared table has that name (case ignored); any other name gives the places.
    TGestionPlanAnalytique(session::IBaseComptable& aBase, const std::string& aTypeStr);
    ~TGestionPlanAnalytique();
    TGestionPlanAnalytique(const TGestionPlanAnalytique&) = delete;
    TGestionPlanAnalytique& operator=(const TGestionPlanAnalytique&) = delete;

    foundation::TPlanAnalytiques TypePlan() const { return FTypePlan; }
    // The shared chart of the year, opened on first use and kept.
    data::TQDTable& PlanAnalytique() { return GetPlanAnalytiques(FTypePlan); }
    data::TQDTable& GetPlanAnalytiques(foundation::TPlanAnalytiques aType);
    data::TQDTable& GetPlanAnalytiques(const std::string& aTypeStr);

    // The code of the account added through the questions; empty when the user cancels the
    // label. Cancelling a later question raises the silent abort and adds nothing.
    std::string AddCompte(foundation::TPlanAnalytiques aType);
    // The live entries of every sector of the year that use the account; the account goes from
    // the chart and the copies only when there are none, or when forced.
    std::int64_t DelCompte(foundation::TPlanAnalytiques aType, const std::string& aNumero,
                           bool ForceEffacement);
    std::int64_t DelCompte(const std::string& aNumero);
    // Every account of the chart in the base's year, forced.
    static void EffaceCompteSurExercice(session::IBaseComptable& aBase, foundation::TPlanAnalytiques aType);
    // The copies of every user of the base's sector and year; the next chart preparation makes
    // them again.
    static void DelCompte_UsersSecteurExercice(session::IBaseComptable& aBase,
                                               foundation::TPlanAnalytiques aType);
    static void DelCompte_UsersSecteurExercice(session::IBaseComptable& aBase);
    // Gives the dataset's current account the new code in the year's entries and ledger lines
    // (re-signed, each with its audit row), the copies and the chart, in one transaction; false
    // when the code exists or the write failed. Raises when the code is not one to seventeen
    // characters or an entry of a closed period uses the account.
    bool UpdateNumeroCompte(const std::string& aNewNum);
    // The copies of the three charts take the shared accounts changed since their last change,
    // one chart at a time.
    void UpdComptes_User();
    void UpdComptes_User(foundation::TPlanAnalytiques aType, foundation::TProgress* aP,
                         data::TSQLBatch* aBatch);
    bool IsNumCompteExiste(const std::string& aNum);
    bool IsNumCompteExiste(const std::string& aNum, foundation::TPlanAnalytiques aType,
                           data::TID* aID = nullptr);
    // The shared account copied for every user with a saved context, in every sector.
    void AjouteCompteUsers(foundation::TPlanAnalytiques aType, const std::string& aNumero,
                           data::TSQLBatch* aBatch = nullptr);
    void EffaceCompteUsers(foundation::TPlanAnalytiques aType, const std::string& aNumero);

private:
    std::string ClauseExercice() const;
    std::string DemandeNumero(foundation::TPlanAnalytiques aType, const std::string& Libelle);
    std::string DemandeTypeActivite(const std::string& Libelle);
    void EnvoieBatch(data::TSQLBatch& batch, const std::string& quoi);

    session::IBaseComptable& FBase;
    data::TSQLRest& FSQLRest;
    foundation::TPlanAnalytiques FTypePlan;
    std::array<std::shared_ptr<data::TQDTable>, 3> FPlanAna;
};

// `TGestionPlanAnalytique.AddCompte` on a chart of the open base, for the accounting engine.
std::string AddCompte(session::IBaseComptable& Base, foundation::TPlanAnalytiques Plan);

} // namespace ardela::accounting
