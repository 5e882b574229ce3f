/*
 * Turns a filter tree back into text by walking it recursively from the root. FilterToText hands
 * the root to FilterTextWriter, whose Write picks the layout by node kind and comes back to itself
 * for the children through Connected or Operand, the two rules that decide on parentheses.
 * Literals go through FilterLiteralText, which gives integers, amounts and reals distinct
 * notations. The tree is only read, and nothing is kept between calls.
 */
#include "data/filters/filter_expression_writer.h"

#include "foundation/core/money.h"

#include <charconv>

namespace ardela::data {

using foundation::Money;
using foundation::Value;

namespace {

std::string QuotedText(const std::string& text)
{
    return QuotedWithDoubling(text, '\'');
}

// An amount keeps at least one decimal so that it reads back as an amount, not an integer.
std::string AmountText(Money amount)
{
    const std::int64_t raw = amount.Raw();
    // Negating in unsigned arithmetic also covers the smallest 64-bit integer, whose magnitude
    // does not fit a signed one.
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string fraction = std::to_string(magnitude % Money::kScale);
    // to_string drops leading zeros, so they are put back before trimming: with a scale of 10000,
    // raw 120500 leaves 500, padded to "0500" and trimmed to "05", which gives "12.05".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (fraction.size() > 1 && fraction.back() == '0') {
        fraction.pop_back();
    }
    // The sign is written apart because the whole part of an amount such as -0.5 is 0 and cannot
    // carry it.
    return (raw < 0 ? "-" : "") + std::to_string(magnitude / Money::kScale) + "." + fraction;
}

// A real is only made from a number with more decimals than an amount has (or too large for
// one): it is written with at least that many decimals so that it reads back as the same real.
std::string RealText(double value)
{
    constexpr std::size_t kRealDecimals = 5;
    char buffer[400];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // Fixed notation keeps exponents out, and the buffer has room for the 309 digits of the
    // largest double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    std::size_t point = text.find('.');
    // A whole value such as 1e20 comes without a point: one is added here, and the padding below
    // then appends all five zeros.
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    if (text.size() - point - 1 < kRealDecimals) {
        text.append(kRealDecimals - (text.size() - point - 1), '0');
    }
    return text;
}

class FilterTextWriter {
public:
    std::string Write(const FilterNode& node) const
    {
        switch (node.Kind) {
        case FilterNodeKind::Literal:
            return FilterLiteralText(node.Literal);
        case FilterNodeKind::Field:
            return node.Name;
        case FilterNodeKind::Not:
            return "NOT " + Connected(*node.Children[0]);
        case FilterNodeKind::And:
            return Chain(node, " AND ");
        case FilterNodeKind::Or:
            return Chain(node, " OR ");
        case FilterNodeKind::Compare:
            return Operand(*node.Children[0]) + " " + CompareOperatorText(node.Operator) + " " +
                   Operand(*node.Children[1]);
        case FilterNodeKind::Like:
            return Operand(*node.Children[0]) + (node.Negated ? " NOT LIKE " : " LIKE ") +
                   QuotedText(node.Pattern);
        case FilterNodeKind::In:
            return In(node);
        case FilterNodeKind::IsNull:
            return Operand(*node.Children[0]) + (node.Negated ? " IS NOT NULL" : " IS NULL");
        }
        return {};
    }

private:
    std::string Parenthesized(const FilterNode& node) const { return "(" + Write(node) + ")"; }

    // Inside AND, OR and NOT, an AND or OR child keeps its own parentheses.
    std::string Connected(const FilterNode& node) const
    {
        // Parentheses are kept even where precedence would not ask for them, so that a AND (b AND
        // c) is not read back as one chain of three.
        const bool chain = node.Kind == FilterNodeKind::And || node.Kind == FilterNodeKind::Or;
        return chain ? Parenthesized(node) : Write(node);
    }

    // Stricter than Connected: a comparison, LIKE, IN, IS NULL or NOT used as an operand is
    // wrapped too, as in (a = 1) = TRUE.
    std::string Operand(const FilterNode& node) const
    {
        return IsConditionNode(node.Kind) ? Parenthesized(node) : Write(node);
    }

    std::string Chain(const FilterNode& node, const char* separator) const
    {
        std::string text;
        for (const FilterNodePtr& child : node.Children) {
            text += (text.empty() ? "" : separator) + Connected(*child);
        }
        return text;
    }

    // The first child is the tested operand and the list starts at index 1, hence the comma from
    // the second item on.
    std::string In(const FilterNode& node) const
    {
        std::string items;
        for (std::size_t i = 1; i < node.Children.size(); ++i) {
            items += (i > 1 ? ", " : "") + Operand(*node.Children[i]);
        }
        return Operand(*node.Children[0]) + (node.Negated ? " NOT IN (" : " IN (") + items + ")";
    }
};

} // namespace

std::string QuotedWithDoubling(std::string_view text, char quote)
{
    std::string quoted(1, quote);
    // Going byte by byte cannot split a UTF-8 character when the quote is ASCII, since an ASCII
    // byte does not occur inside a multi-byte sequence.
    for (char c : text) {
        quoted += c;
        if (c == quote) {
            quoted += quote;
        }
    }
    return quoted + quote;
}

std::string FilterLiteralText(const Value& value)
{
    if (value.HoldsNoValue()) {
        return "NULL";
    }
    if (const auto* boolean = value.Get<bool>()) {
        return *boolean ? "TRUE" : "FALSE";
    }
    if (const auto* integer = value.Get<std::int64_t>()) {
        return std::to_string(*integer);
    }
    if (const auto* amount = value.Get<Money>()) {
        return AmountText(*amount);
    }
    if (const auto* real = value.Get<double>()) {
        return RealText(*real);
    }
    // Any kind not tested above is written as quoted text.
    return QuotedText(value.ToText());
}

const char* CompareOperatorText(CompareOperator op)
{
    switch (op) {
    case CompareOperator::Equal:
        return "=";
    case CompareOperator::NotEqual:
        return "<>";
    case CompareOperator::Less:
        return "<";
    case CompareOperator::LessOrEqual:
        return "<=";
    case CompareOperator::Greater:
        return ">";
    case CompareOperator::GreaterOrEqual:
        return ">=";
    }
    return "=";
}

bool IsConditionNode(FilterNodeKind kind)
{
    return kind != FilterNodeKind::Literal && kind != FilterNodeKind::Field;
}

std::string FilterToText(const FilterNode& node)
{
    return FilterTextWriter().Write(node);
}

} // namespace ardela::data
