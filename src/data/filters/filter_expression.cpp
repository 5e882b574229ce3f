/*
 * Compares two filter trees by meaning and builds the errors a filter raises. Equality walks both
 * trees together, node by node, and leaves out where the fields were written. An error keeps its
 * code in the base class and its position in itself.
 */
#include "data/filters/filter_expression.h"

#include <algorithm>

namespace ardela::data {

bool operator==(const FilterNode& a, const FilterNode& b)
{
    // Value's equality is loose (a text equals a number that reads the same): the tree needs the
    // kind too.
    const bool sameLiteral = a.Literal.Kind() == b.Literal.Kind() && a.Literal == b.Literal;
    // Children are compared in order, so "a AND b" differs from "b AND a"; the four-iterator
    // std::equal also finds two lists of different lengths unequal.
    return a.Kind == b.Kind && sameLiteral && a.Name == b.Name && a.Pattern == b.Pattern &&
           a.Operator == b.Operator && a.Negated == b.Negated &&
           std::equal(a.Children.begin(), a.Children.end(), b.Children.begin(), b.Children.end(),
                      [](const FilterNodePtr& x, const FilterNodePtr& y) { return *x == *y; });
}

EFilterExpression::EFilterExpression(const std::string& message, FilterErrorCode code, int line, int column)
    : Error(message, static_cast<int>(code)), line_(line), column_(column)
{}

std::string EFilterExpression::MessageLine() const
{
    return "Ligne " + std::to_string(line_) + " : " + what() + " (CodeErr=" + std::to_string(code()) + ")";
}

EFilterExpression UnknownFieldError(const FilterNode& field)
{
    return EFilterExpression("Champ '" + field.Name + "' non trouvé", FilterErrorCode::UnknownField,
                             field.Line, field.Column);
}

} // namespace ardela::data
