#pragma once

#include "data/filters/filter_expression_eval.h"

#include <optional>
#include <string_view>
#include <vector>

namespace ardela::data {

// An expression evaluated on rows found by field name, row after row: compiled at the first
// row, again only when the fields the rows have change. The expression must outlive it.
class FilterEvaluator {
public:
    FilterEvaluator(const FilterNode& expression, const FilterOptions& options);

    // As EvaluateFilter.
    foundation::Value Evaluate(const IFilterRow& row);

private:
    const FilterNode* expression_;
    FilterOptions options_;
    std::vector<std::string_view> names_; // the fields of the expression, each once
    std::vector<bool> known_;             // which of them the rows had at the compilation
    std::optional<FilterProgram> program_;
    std::vector<foundation::Value> cells_;
};

} // namespace ardela::data
