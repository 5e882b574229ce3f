/*
 * Writes a filter tree as an SQLite condition, with literal values kept out of the SQL text. Write
 * walks the tree recursively and returns each node's SQL, while Bound appends values to the shared
 * parameters_ list. The placeholders are matched by position, so the pieces must be written in the
 * order they appear in the final text. Column names come from the caller's list and are quoted,
 * and nested conditions are put in parentheses so that SQL precedence cannot regroup them.
 */
#include "data/filters/filter_expression_sql.h"

#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_writer.h"
#include "data/sql/sql_like.h"

#include <algorithm>

namespace ardela::data {

using foundation::Value;

namespace {

// Folds A to Z alone: accented letters must match byte for byte. Names of different lengths are
// never equal.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// A filter pattern as an SQL LIKE pattern: both wildcard spellings become SQL's, and the escape
// character itself is escaped.
std::string SqlLikePattern(std::string_view pattern)
{
    std::string sql;
    for (char c : pattern) {
        if (c == '*' || c == '%') {
            sql += '%';
        } else if (c == '?' || c == '_') {
            sql += '_';
        } else if (c == '\\') {
            // The filter syntax has no escape of its own, so a backslash stands for itself: "a\*"
            // becomes "a\\%", a literal backslash followed by any run.
            sql += "\\\\";
        } else {
            sql += c;
        }
    }
    return sql;
}

class FilterSqlWriter {
public:
    FilterSqlWriter(const std::vector<std::string>& columns, const FilterOptions& options)
        : columns_(columns), options_(options)
    {}

    FilterSql Run(const FilterNode& node)
    {
        FilterSql result;
        result.Sql = Write(node);
        // Moved out only after Write has filled the list. This empties the writer's own list, so a
        // writer serves for one Run.
        result.Parameters = std::move(parameters_);
        return result;
    }

private:
    std::string Write(const FilterNode& node)
    {
        switch (node.Kind) {
        case FilterNodeKind::Literal:
            return Bound(node.Literal);
        case FilterNodeKind::Field:
            return Column(node);
        case FilterNodeKind::Not:
            return "NOT (" + Write(*node.Children[0]) + ")";
        case FilterNodeKind::And:
            return Chain(node, " AND ");
        case FilterNodeKind::Or:
            return Chain(node, " OR ");
        case FilterNodeKind::Compare:
            return Comparison(node);
        case FilterNodeKind::Like:
            return Like(*node.Children[0], node.Negated, SqlLikePattern(node.Pattern));
        case FilterNodeKind::In:
            return In(node);
        case FilterNodeKind::IsNull:
            return Operand(*node.Children[0]) + (node.Negated ? " IS NOT NULL" : " IS NULL");
        }
        return {};
    }

    std::string Bound(const Value& value)
    {
        // NULL is written into the text and takes no parameter. For other values the "?" and the
        // stored value must be added together, or later placeholders would read the wrong one.
        if (value.HoldsNoValue()) {
            return "NULL";
        }
        parameters_.push_back(value);
        return "?";
    }

    std::string Column(const FilterNode& field) const
    {
        const auto known = std::ranges::find_if(columns_, [&](const std::string& column) {
            return SameNameIgnoringAsciiCase(column, field.Name);
        });
        if (known == columns_.end()) {
            throw UnknownFieldError(field);
        }
        // The spelling comes from the column list, not from the filter. With a column "Name", a
        // filter on "NAME" writes "Name" in double quotes.
        return QuotedWithDoubling(*known, '"');
    }

    std::string Operand(const FilterNode& node)
    {
        return IsConditionNode(node.Kind) ? "(" + Write(node) + ")" : Write(node);
    }

    // The left side of a text comparison, with the collation of the filter options.
    std::string Compared(const FilterNode& node)
    {
        // SQLite gives the left operand's collation precedence in a comparison, and IN uses that
        // of its left side, so setting it here is enough for both.
        return Operand(node) + (options_.CaseInsensitive ? " COLLATE NOCASE" : "");
    }

    // The operand is written first so that its parameters come before the pattern's.
    std::string Like(const FilterNode& operand, bool negated, std::string sqlPattern)
    {
        std::string sql = Compared(operand);
        sql += negated ? " NOT LIKE " : " LIKE ";
        sql += Bound(Value(std::move(sqlPattern)));
        return sql + kLikeEscapeClause;
    }

    std::string Chain(const FilterNode& node, const char* separator)
    {
        std::string sql;
        for (const FilterNodePtr& child : node.Children) {
            // Each child gets its own parentheses, as in ("a" = ?) OR ("b" = ?), so an Or under an
            // And keeps its grouping. The empty string marks the first child, which takes no
            // separator.
            sql += (sql.empty() ? "(" : std::string(separator) + "(") + Write(*child) + ")";
        }
        return sql;
    }

    std::string Comparison(const FilterNode& node)
    {
        const bool notEqual = node.Operator == CompareOperator::NotEqual;
        // When FilterPrefixOf finds a prefix, the comparison becomes a LIKE, or a NOT LIKE for
        // "<>". The prefix is escaped before the final "%" is added, because escaping afterwards
        // would turn that wildcard into a plain character.
        if (const auto prefix = FilterPrefixOf(node, options_)) {
            return Like(*node.Children[0], notEqual, EscapeLikePattern(*prefix) + "%");
        }
        // The left side is written in a statement of its own, so its parameters are stored before
        // those of the right side.
        std::string sql = Compared(*node.Children[0]);
        sql += std::string(" ") + CompareOperatorText(node.Operator) + " ";
        return sql + Operand(*node.Children[1]);
    }

    // SQL has no empty list: an empty IN is false, an empty NOT IN true.
    std::string In(const FilterNode& node)
    {
        // One child means the operand alone. Returning before it is written binds no parameter
        // that would lack a placeholder.
        if (node.Children.size() == 1) {
            return node.Negated ? "1" : "0";
        }
        std::string sql = Compared(*node.Children[0]) + (node.Negated ? " NOT IN (" : " IN (");
        for (std::size_t i = 1; i < node.Children.size(); ++i) {
            sql += (i > 1 ? ", " : "") + Operand(*node.Children[i]);
        }
        return sql + ")";
    }

    // Held by reference: the columns and options must outlive the writer, which FilterToSql
    // creates and drops within one call.
    const std::vector<std::string>& columns_;
    const FilterOptions& options_;
    std::vector<Value> parameters_;
};

} // namespace

FilterSql FilterToSql(const FilterNode& node, const std::vector<std::string>& columns,
                      const FilterOptions& options)
{
    return FilterSqlWriter(columns, options).Run(node);
}

} // namespace ardela::data
