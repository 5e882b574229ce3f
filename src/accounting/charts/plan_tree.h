#pragma once

#include "data/model/records_accounting.h"
#include "foundation/errors/error.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::accounting {

class EPlanTree : public foundation::Error {
public:
    using foundation::Error::Error;
};

// One row of the chart (only ID, Numero and ComptePere are read) and the rows whose parent it is.
struct TPlanNode {
    std::unique_ptr<data::TSQLPlanComptableCustom> Row;
    std::vector<std::unique_ptr<TPlanNode>> Children;
};

// Rebuilds `Niveau` and `Ordre` of one chart table under one where-clause: `Ordre` is the
// pre-order number in the tree of `ComptePere` links with siblings in byte order of `Numero`,
// `Niveau` the depth from 1.
class TPlanTree {
public:
    // Raises "Compte père manquant dans le plan" when a row's parent is neither empty nor a reached
    // row (a missing parent or a cycle); nothing is written then.
    static void Execute(data::TSQLRest& SQLRest, const data::ClassDescriptor& aTable,
                        const std::string& aWhere, const std::vector<foundation::Value>& aValues = {});

private:
    TPlanTree(data::TSQLRest& SQLRest, const data::ClassDescriptor& aTable, std::string aWhere,
              std::vector<foundation::Value> aValues);

    void Charge();
    void Build();
    void Parcourt(std::vector<std::unique_ptr<TPlanNode>>& aList, std::int32_t aNiveau,
                  std::int32_t& aCompteur, data::TSQLBatch& aBatch);

    data::TSQLRest& FSQLRest;
    const data::ClassDescriptor& FTable;
    std::string FWhere;
    std::vector<foundation::Value> FValues;
    std::vector<std::unique_ptr<TPlanNode>> FRacines;
    // Parent number to the nodes that name it in `ComptePere`.
    std::map<std::string, std::vector<std::unique_ptr<TPlanNode>>> FIndex;
};

} // namespace ardela::accounting
