#pragma once

#include "data/datasets/qd_row_table.h"
#include "data/filters/filter_expression.h"

#include <optional>
#include <vector>

namespace ardela::data {

// The common shapes of a filter compiled against the columns of a row table, so that a row is
// tested on its cells in place: AND, OR, NOT, IS NULL of a field, and a field compared with a
// literal where the answer needs no conversion (integers with integers, text equality when case
// counts and no "text*" prefix applies). Any other filter has no compiled form and is evaluated
// by the filter language's evaluator; the answers are the same.
class TQDCompiledFilter {
public:
    // None when the filter holds another shape or a name the table lacks.
    static std::optional<TQDCompiledFilter> Compile(const FilterNode& expression, const TQDRowTable& table,
                                                    const FilterOptions& options);

    bool Accepts(const TQDRowTable& table, int row) const { return Truth(table, row, root_).value_or(false); }

private:
    enum class Op { And, Or, Not, IsNull, IsNotNull, IntCompare, TextEqual, TextNotEqual };
    struct Node {
        Op op = Op::And;
        int column = -1;
        CompareOperator compare{};
        const foundation::Value* literal = nullptr; // owned by the expression
        std::vector<std::size_t> children;
    };

    std::optional<std::size_t> Add(const FilterNode& node, const TQDRowTable& table,
                                   const FilterOptions& options);
    std::optional<bool> Truth(const TQDRowTable& table, int row, std::size_t node) const;

    std::vector<Node> nodes_; // children before their parent
    std::size_t root_ = 0;
};

} // namespace ardela::data
