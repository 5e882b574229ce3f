#pragma once

// The history balances of a chart (the year before the base's first exercise, or any exercise
// for support staff): loaded as the chart's tree, corrected account by account, parents and
// balances computed again, and saved with their audit records in one transaction.
#include "data/model/records_accounting.h"
#include "data/orm/sql_id.h"
#include "foundation/core/money.h"
#include "foundation/work/progress.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TPisteAudit;
class TSQLRest;
} // namespace ardela::data

namespace ardela::accounting {

// One account of the tree and its history row.
struct TNoeudBalanceHistorique {
    std::string Numero;
    std::string Intitule;
    bool Credit = false; // the account's normal balance is a credit
    bool Terminal = false;
    bool Modifie = false;
    int Niveau = 0;
    int Parent = -1; // index of the parent node, -1 at the top of the tree
    std::vector<std::size_t> Enfants;
    std::shared_ptr<data::TSQLPlanComptableHistorique> Historique;
};

class TBalanceHistorique {
public:
    // The exercise of the first year of the base, 0 when it has none.
    static data::TID PremierExercice(data::TSQLRest& rest);

    // The tree of the official (else internal) chart of the reference exercise with the history
    // rows of the studied one. An account whose parent is missing goes to the top of the tree,
    // told; a history row of no account of the chart is deleted from the history when the
    // person agrees, with its audit record, else kept out of every calculation.
    // `progress` (may be none) advances by one per account of the chart.
    TBalanceHistorique(data::TSQLRest& rest, data::TPisteAudit& piste, bool officiel,
                       data::TID exerciceReference, data::TID exerciceEtudie,
                       foundation::TProgress* progress = nullptr);

    const std::vector<TNoeudBalanceHistorique>& Noeuds() const { return noeuds_; }
    data::TID ExerciceReference() const { return exerciceReference_; }
    data::TID ExerciceEtudie() const { return exerciceEtudie_; }
    bool AModifications() const;

    // "Calcul": the totals typed for the account (taken only on a terminal account), then its
    // balances and those of each parent up to the top of the tree.
    void Calcul(std::size_t noeud, foundation::Money totalDebit, foundation::Money totalCredit);
    // The changed accounts' history rows added or updated, each with its audit record, all in
    // one transaction; the marks cleared once it is committed.
    void Enregistre();

private:
    void Charge(foundation::TProgress* progress);
    void Recalcule(std::size_t noeud);
    std::shared_ptr<data::TSQLPlanComptableHistorique> NouvelHistorique() const;

    data::TSQLRest& rest_;
    data::TPisteAudit& piste_;
    bool officiel_;
    data::TID exerciceReference_;
    data::TID exerciceEtudie_;
    std::vector<TNoeudBalanceHistorique> noeuds_;
};

} // namespace ardela::accounting
