#pragma once

#include "data/filters/filter_expression.h"

#include <string>
#include <vector>

namespace ardela::data {

// A WHERE condition for SQLite: every literal is a "?" with its value in Parameters, in order.
struct FilterSql {
    std::string Sql;
    std::vector<foundation::Value> Parameters;
};

// The tree as an SQLite condition. Field names must be among the caller's columns (matched
// without regard to ASCII case, written as the column list spells them, double-quoted);
// another name raises EFilterExpression. LIKE patterns and "text*" prefixes travel as bound
// values with the escape character "\".
FilterSql FilterToSql(const FilterNode& node, const std::vector<std::string>& columns,
                      const FilterOptions& options);

} // namespace ardela::data
