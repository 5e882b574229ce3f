#pragma once

#include "data/filters/filter_expression.h"
#include "foundation/core/value_cells.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ardela::data {

class FilterLikePattern;
class FilterTextReadings;

// The current row as a filter sees it. Datasets and memory tables implement it; field names
// should be matched without regard to ASCII case, as datasets find their fields.
class IFilterRow {
public:
    virtual ~IFilterRow() = default;
    virtual bool HasField(std::string_view name) const = 0;
    virtual foundation::Value FieldValue(std::string_view name) const = 0;
};

// A filter compiled once for rows of one shape: literal texts read as every kind they may meet,
// LIKE patterns and "text*" prefixes decoded, fields bound to the positions of the row's cells.
// A row is then tested on its cells in place, without copying a value or allocating a text.
class FilterProgram {
public:
    // `fieldPosition` gives a field's position among a row's cells, -1 when rows lack it.
    FilterProgram(const FilterNode& expression, const FilterOptions& options,
                  const std::function<int(std::string_view name)>& fieldPosition);
    FilterProgram(FilterProgram&&) noexcept;
    FilterProgram& operator=(FilterProgram&&) noexcept;
    ~FilterProgram();

    // The value of the expression on a row; Null stands for SQL's unknown. A field the rows lack
    // raises EFilterExpression on the first row, whatever the values.
    foundation::Value Evaluate(foundation::ValueCells cells) const;
    // Whether the row passes: unknown does not.
    bool Accepts(foundation::ValueCells cells) const;
    // Of the rows of a table, in order, those that pass: Accepts on each, a column at a time
    // where the expression allows.
    void Select(foundation::ValueColumns table, std::vector<int>& rows) const;

private:
    struct Node;

    std::size_t Compile(const FilterNode& node, const std::function<int(std::string_view)>& fieldPosition);
    void CheckFields() const;
    const foundation::Value& Operand(std::size_t node, foundation::ValueCells cells) const;
    std::optional<bool> Truth(std::size_t node, foundation::ValueCells cells) const;
    std::optional<bool> Comparison(const Node& node, foundation::ValueCells cells) const;
    std::optional<bool> In(const Node& node, foundation::ValueCells cells) const;
    void Narrow(std::size_t node, foundation::ValueColumns table, std::vector<int>& rows) const;
    // The column of a field node, null for any other node.
    const foundation::Value* ColumnOf(std::size_t node, foundation::ValueColumns table) const;
    const FilterTextReadings* Readings(std::size_t node) const;

    std::vector<Node> nodes_; // the root first, each node before its children
    const FilterNode* unknownField_ = nullptr;
    FilterOptions options_;
};

// The value of the expression on the row; Null stands for SQL's unknown. Every field of the
// expression is read, so a name the row lacks raises EFilterExpression on the first row
// whatever the values.
foundation::Value EvaluateFilter(const FilterNode& node, const IFilterRow& row, const FilterOptions& options);

// A value as a condition: a Boolean itself, a number true when not 0, a text when not empty, any
// other value false; nullopt for Null (unknown).
std::optional<bool> FilterTruthOf(const foundation::Value& value);

// Whether a row with that expression value passes: unknown does not.
bool FilterAccepts(const foundation::Value& value);

// "= 'text*'" and "<> 'text*'": the prefix when the comparison is a prefix match under these
// options, nullopt otherwise.
std::optional<std::string_view> FilterPrefixOf(const FilterNode& comparison, const FilterOptions& options);

} // namespace ardela::data
