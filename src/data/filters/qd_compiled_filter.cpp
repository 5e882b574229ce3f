/*
 * Compiles a filter tree into a flat list of nodes bound to column numbers, then tests rows by
 * walking that list. Compile lets Add descend the tree and gives up on the whole filter as soon as
 * one part has no compiled form. Truth evaluates a node with three outcomes, true, false or
 * unknown, and Accepts lets a row pass only on true. The nodes point at literals inside the
 * expression, which must therefore outlive the filter unchanged, and the rows tested must have the
 * column layout given to Compile.
 */
#include "data/filters/qd_compiled_filter.h"

#include "data/filters/filter_expression_eval.h"

namespace ardela::data {

using foundation::Value;

namespace {

bool Holds(std::partial_ordering order, CompareOperator op)
{
    switch (op) {
    case CompareOperator::Equal:
        return order == 0;
    case CompareOperator::NotEqual:
        return order != 0;
    case CompareOperator::Less:
        return order < 0;
    case CompareOperator::LessOrEqual:
        return order <= 0;
    case CompareOperator::Greater:
        return order > 0;
    // Stands for GreaterOrEqual, the one operator not listed above.
    default:
        return order >= 0;
    }
}

} // namespace

std::optional<TQDCompiledFilter> TQDCompiledFilter::Compile(const FilterNode& expression,
                                                            const TQDRowTable& table,
                                                            const FilterOptions& options)
{
    TQDCompiledFilter filter;
    const auto root = filter.Add(expression, table, options);
    if (!root) {
        return std::nullopt;
    }
    filter.root_ = *root;
    return filter;
}

std::optional<std::size_t> TQDCompiledFilter::Add(const FilterNode& node, const TQDRowTable& table,
                                                  const FilterOptions& options)
{
    // Built as a local and stored last: adding children grows nodes_ and may move its elements,
    // which is also why children are kept as indexes and not pointers.
    Node compiled;
    // A negative column means that the operand is not a plain field or that the table has no such
    // field; both end the compilation.
    auto fieldColumn = [&](const FilterNode& field) {
        return field.Kind == FilterNodeKind::Field ? table.FindField(field.Name) : -1;
    };
    switch (node.Kind) {
    case FilterNodeKind::And:
    case FilterNodeKind::Or:
    case FilterNodeKind::Not:
        compiled.op =
            node.Kind == FilterNodeKind::And ? Op::And : (node.Kind == FilterNodeKind::Or ? Op::Or : Op::Not);
        for (const auto& child : node.Children) {
            const auto added = Add(*child, table, options);
            if (!added) {
                return std::nullopt;
            }
            compiled.children.push_back(*added);
        }
        break;
    case FilterNodeKind::IsNull:
        compiled.op = node.Negated ? Op::IsNotNull : Op::IsNull;
        compiled.column = fieldColumn(*node.Children[0]);
        if (compiled.column < 0) {
            return std::nullopt;
        }
        break;
    case FilterNodeKind::Compare: {
        const FilterNode& right = *node.Children[1];
        compiled.column = fieldColumn(*node.Children[0]);
        if (compiled.column < 0 || right.Kind != FilterNodeKind::Literal) {
            return std::nullopt;
        }
        compiled.compare = node.Operator;
        compiled.literal = &right.Literal;
        const TFieldFamily family =
            FamilyOf(table.Fields()[static_cast<std::size_t>(compiled.column)].DataType);
        const bool equality =
            node.Operator == CompareOperator::Equal || node.Operator == CompareOperator::NotEqual;
        // These tests carry the guarantee Truth relies on when it dereferences Get without a
        // check: an integer column against an integer literal, or a text column against a text
        // literal. A literal of another kind, such as 12.5 or NULL, is refused.
        if (family == TFieldFamily::Integer && right.Literal.Kind() == foundation::ValueKind::Int64) {
            compiled.op = Op::IntCompare;
        } else if (family == TFieldFamily::Text && right.Literal.IsText() && equality &&
                   !options.CaseInsensitive && !FilterPrefixOf(node, options)) {
            compiled.op = node.Operator == CompareOperator::Equal ? Op::TextEqual : Op::TextNotEqual;
        } else {
            return std::nullopt;
        }
        break;
    }
    default:
        return std::nullopt;
    }
    nodes_.push_back(std::move(compiled));
    return nodes_.size() - 1;
}

std::optional<bool> TQDCompiledFilter::Truth(const TQDRowTable& table, int row, std::size_t index) const
{
    const Node& node = nodes_[index];
    switch (node.op) {
    case Op::And:
    case Op::Or: {
        // SQL's unknown: the deciding value wins over unknown.
        const bool deciding = node.op == Op::Or;
        bool unknown = false;
        for (std::size_t child : node.children) {
            const auto truth = Truth(table, row, child);
            // An empty optional never equals a bool, so an unknown child does not decide. For AND,
            // unknown with false gives false, while unknown with true stays unknown.
            if (truth == deciding) {
                return deciding;
            }
            unknown = unknown || !truth;
        }
        return unknown ? std::nullopt : std::optional<bool>(!deciding);
    }
    case Op::Not: {
        const auto truth = Truth(table, row, node.children[0]);
        return truth ? std::optional<bool>(!*truth) : std::nullopt;
    }
    case Op::IsNull:
    case Op::IsNotNull:
        // The answer is true or false, never unknown: for an empty cell, IsNull compares true with
        // true and IsNotNull compares true with false.
        return table.Cell(row, node.column).HoldsNoValue() == (node.op == Op::IsNull);
    default:
        break;
    }
    const Value& cell = table.Cell(row, node.column);
    // A comparison with an empty cell is unknown, even for <>. NOT keeps it unknown, so NOT (a =
    // 5) does not accept a row whose a is empty.
    if (cell.HoldsNoValue()) {
        return std::nullopt;
    }
    if (node.op == Op::IntCompare) {
        return Holds(*cell.Get<std::int64_t>() <=> *node.literal->Get<std::int64_t>(), node.compare);
    }
    const bool equal = *cell.Get<std::string>() == *node.literal->Get<std::string>();
    return node.op == Op::TextEqual ? equal : !equal;
}

} // namespace ardela::data
