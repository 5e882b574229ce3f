/*
 * Renumbers a chart table by walking its parent links. Charge files the rows under the parent they
 * name; Build takes the group with an empty parent as roots, and Parcourt descends from them,
 * taking each group out of the index as it attaches it. Whatever remains in the index was not
 * reached, and Build raises before sending the batch.
 */
#include "accounting/charts/plan_tree.h"

#include "data/orm/sql_batch.h"
#include "data/stores/util_synopse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"

#include <algorithm>

namespace ardela::accounting {

namespace {

constexpr int kErreurComptePereManquant = 1;

} // namespace

TPlanTree::TPlanTree(data::TSQLRest& SQLRest, const data::ClassDescriptor& aTable, std::string aWhere,
                     std::vector<foundation::Value> aValues)
    : FSQLRest(SQLRest), FTable(aTable), FWhere(std::move(aWhere)), FValues(std::move(aValues))
{}

void TPlanTree::Execute(data::TSQLRest& SQLRest, const data::ClassDescriptor& aTable,
                        const std::string& aWhere, const std::vector<foundation::Value>& aValues)
{
    TPlanTree arbre(SQLRest, aTable, aWhere, aValues);
    arbre.Charge();
    arbre.Build();
}

void TPlanTree::Charge()
{
    FRacines.clear();
    FIndex.clear();
    for (auto& row : FSQLRest.RetrieveList(FTable, FWhere, FValues, "ID,Numero,ComptePere")) {
        auto node = std::make_unique<TPlanNode>();
        node->Row = foundation::CheckedOwnerCast<data::TSQLPlanComptableCustom>(std::move(row));
        // Filing by the parent's number works whether or not the parent has been read yet, so the
        // retrieval order does not matter.
        const std::string pere = node->Row->ComptePere;
        FIndex[pere].push_back(std::move(node));
    }
}

void TPlanTree::Build()
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllEnter, "TPlanTree.Build");
    }
    const auto racines = FIndex.find(std::string());
    if (racines == FIndex.end()) {
        return;
    }
    FRacines = std::move(racines->second);
    FIndex.erase(racines);

    data::TSQLBatch batch(FSQLRest, FTable, data::BatchTransactionParLigne(FSQLRest, 5000));
    std::int32_t compteur = 1;
    Parcourt(FRacines, 1, compteur, batch);
    // Checked before the batch goes: a chart left half ordered would mislead every screen.
    if (!FIndex.empty()) {
        throw EPlanTree("Compte père manquant dans le plan", kErreurComptePereManquant);
    }
    FSQLRest.BatchSend(batch);
}

void TPlanTree::Parcourt(std::vector<std::unique_ptr<TPlanNode>>& aList, std::int32_t aNiveau,
                         std::int32_t& aCompteur, data::TSQLBatch& aBatch)
{
    // Numbers compare as text: "10" comes before "101", and "101" before "11".
    std::sort(aList.begin(), aList.end(),
              [](const auto& a, const auto& b) { return a->Row->Numero < b->Row->Numero; });
    for (auto& node : aList) {
        node->Row->Niveau = aNiveau;
        // The counter is shared by reference across the recursion. With roots 1 and 2 and 10 under
        // 1, Ordre is 1 for 1, 2 for 10 and 3 for 2.
        node->Row->Ordre = aCompteur++;
        const auto enfants = FIndex.find(node->Row->Numero);
        if (enfants != FIndex.end()) {
            // The group goes to the first node visited with this number; a duplicate number finds
            // no children left.
            node->Children = std::move(enfants->second);
            FIndex.erase(enfants);
            Parcourt(node->Children, aNiveau + 1, aCompteur, aBatch);
        }
        aBatch.Update(*node->Row, {"Niveau", "Ordre"});
    }
}

} // namespace ardela::accounting
