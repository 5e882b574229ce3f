#include "data/filters/filter_expression_eval.h"

#include "data/filters/filter_expression_compare.h"
#include "data/filters/filter_expression_text.h"

namespace ardela::data {

using foundation::Money;
using foundation::Value;

namespace {

// NOT keeps unknown unknown.
Value Inverted(std::optional<bool> truth)
{
    return truth ? Value(!*truth) : Value::Null();
}

class FilterEvaluator {
public:
    FilterEvaluator(const IFilterRow& row, const FilterOptions& options) : row_(row), options_(options) {}

    Value Evaluate(const FilterNode& node) const
    {
        switch (node.Kind) {
        case FilterNodeKind::Literal:
            return node.Literal;
        case FilterNodeKind::Field:
            return FieldValue(node);
        case FilterNodeKind::Not:
            return Inverted(Condition(*node.Children[0]));
        case FilterNodeKind::And:
            return Connective(node, false);
        case FilterNodeKind::Or:
            return Connective(node, true);
        case FilterNodeKind::Compare:
            return Comparison(node);
        case FilterNodeKind::Like:
            return Like(node);
        case FilterNodeKind::In:
            return In(node);
        case FilterNodeKind::IsNull:
            return Value(Evaluate(*node.Children[0]).HoldsNoValue() != node.Negated);
        }
        return Value::Null();
    }

private:
    Value FieldValue(const FilterNode& field) const
    {
        if (!row_.HasField(field.Name)) {
            throw UnknownFieldError(field);
        }
        Value value = row_.FieldValue(field.Name);
        return value.IsUnassigned() ? Value::Null() : value;
    }

    std::optional<bool> Condition(const FilterNode& node) const { return FilterTruthOf(Evaluate(node)); }

    // AND and OR with SQL's unknown: the deciding value wins over unknown.
    Value Connective(const FilterNode& node, bool deciding) const
    {
        bool decided = false;
        bool unknown = false;
        for (const FilterNodePtr& child : node.Children) {
            const std::optional<bool> truth = Condition(*child);
            decided = decided || truth == deciding;
            unknown = unknown || !truth;
        }
        if (decided) {
            return Value(deciding);
        }
        return unknown ? Value::Null() : Value(!deciding);
    }

    Value Comparison(const FilterNode& node) const
    {
        const Value left = Evaluate(*node.Children[0]);
        const bool notEqual = node.Operator == CompareOperator::NotEqual;
        if (const auto prefix = FilterPrefixOf(node, options_)) {
            const auto text = FilterTextOf(left);
            if (!text) {
                return Value::Null();
            }
            return Value(StartsWithFilterText(*text, *prefix, options_.CaseInsensitive) != notEqual);
        }
        const auto order = CompareFilterValues(left, Evaluate(*node.Children[1]), options_.CaseInsensitive);
        if (!order) {
            return Value::Null();
        }
        switch (node.Operator) {
        case CompareOperator::Equal:
            return Value(*order == 0);
        case CompareOperator::NotEqual:
            return Value(*order != 0 && *order != std::partial_ordering::unordered);
        case CompareOperator::Less:
            return Value(*order < 0);
        case CompareOperator::LessOrEqual:
            return Value(*order <= 0);
        case CompareOperator::Greater:
            return Value(*order > 0);
        case CompareOperator::GreaterOrEqual:
            return Value(*order >= 0);
        }
        return Value::Null();
    }

    Value Like(const FilterNode& node) const
    {
        const auto text = FilterTextOf(Evaluate(*node.Children[0]));
        if (!text) {
            return Value::Null();
        }
        return Value(MatchesLikePattern(*text, node.Pattern, options_.CaseInsensitive) != node.Negated);
    }

    // x IN (a, b): true when x equals one, unknown when none does but one comparison is unknown.
    Value In(const FilterNode& node) const
    {
        const Value left = Evaluate(*node.Children[0]);
        bool found = false;
        bool unknown = false;
        for (std::size_t i = 1; i < node.Children.size(); ++i) {
            const auto order =
                CompareFilterValues(left, Evaluate(*node.Children[i]), options_.CaseInsensitive);
            found = found || (order && *order == 0);
            unknown = unknown || !order;
        }
        if (found) {
            return Value(!node.Negated);
        }
        return unknown ? Value::Null() : Value(node.Negated);
    }

    const IFilterRow& row_;
    const FilterOptions& options_;
};

} // namespace

Value EvaluateFilter(const FilterNode& node, const IFilterRow& row, const FilterOptions& options)
{
    return FilterEvaluator(row, options).Evaluate(node);
}

std::optional<bool> FilterTruthOf(const Value& value)
{
    if (value.HoldsNoValue()) {
        return std::nullopt;
    }
    if (const auto* boolean = value.Get<bool>()) {
        return *boolean;
    }
    if (const auto* integer = value.Get<std::int64_t>()) {
        return *integer != 0;
    }
    if (const auto* real = value.Get<double>()) {
        return *real != 0;
    }
    if (const auto* amount = value.Get<Money>()) {
        return !amount->IsZero();
    }
    if (const auto* text = value.Get<std::string>()) {
        return !text->empty();
    }
    return false;
}

bool FilterAccepts(const Value& value)
{
    return FilterTruthOf(value).value_or(false);
}

std::optional<std::string_view> FilterPrefixOf(const FilterNode& comparison, const FilterOptions& options)
{
    if (options.NoPartialCompare || comparison.Kind != FilterNodeKind::Compare) {
        return std::nullopt;
    }
    if (comparison.Operator != CompareOperator::Equal && comparison.Operator != CompareOperator::NotEqual) {
        return std::nullopt;
    }
    const FilterNode& right = *comparison.Children[1];
    const auto* text = right.Kind == FilterNodeKind::Literal ? right.Literal.Get<std::string>() : nullptr;
    if (!text || !text->ends_with('*')) {
        return std::nullopt;
    }
    return std::string_view(*text).substr(0, text->size() - 1);
}

} // namespace ardela::data
