/*
 * Turns the token list into a tree by recursive descent, with one method per level of precedence:
 * OR binds loosest, then AND, then NOT, then a single predicate, then its operands. Run starts at
 * ParseOr and requires the End token once that returns. The methods share the cursor pos_: each
 * reads the current token, moves past what it accepts and leaves the cursor on the first token it
 * does not use. Errors go through Fail, which throws, so a caller gets a whole tree or none.
 * ParseFilter cuts the full text into tokens before parsing begins.
 */
#include "data/filters/filter_expression_parser.h"

#include "data/filters/filter_expression_lexer.h"
#include "foundation/core/money.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace ardela::data {

using foundation::Money;
using foundation::Value;

namespace {

constexpr std::size_t kMoneyDecimals = 4;

FilterNodePtr MakeNode(FilterNodeKind kind)
{
    auto node = std::make_unique<FilterNode>();
    node->Kind = kind;
    return node;
}

FilterNodePtr MakeLiteral(Value value)
{
    auto node = MakeNode(FilterNodeKind::Literal);
    node->Literal = std::move(value);
    return node;
}

double DoubleOfDigits(std::string_view digits)
{
    double value = 0;
    // from_chars reads "." as the decimal point whatever the locale of the process.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Integers are 64-bit; decimals are exact amounts up to four decimals (amounts are never
// doubles); longer or larger numbers are reals.
Value ValueOfNumber(std::string_view digits)
{
    const std::size_t point = digits.find('.');
    if (point == std::string_view::npos) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
        // An integer past 64 bits, such as 9223372036854775808, makes from_chars report an error,
        // and the literal becomes a real instead.
        if (error == std::errc() && end == digits.data() + digits.size()) {
            return Value(integer);
        }
        return Value(DoubleOfDigits(digits));
    }
    // "12.3456" has 7 characters with the point at index 2, so 7 - 2 - 1 = 4 decimals and Money is
    // tried. "12.34567" has 5 and goes straight to a real, as does an amount that TryParse
    // refuses.
    if (digits.size() - point - 1 <= kMoneyDecimals) {
        if (const std::optional<Money> amount = Money::TryParse(digits)) {
            return Value(*amount);
        }
    }
    return Value(DoubleOfDigits(digits));
}

std::optional<CompareOperator> CompareOperatorOf(FilterTokenKind kind)
{
    switch (kind) {
    case FilterTokenKind::Equal:
        return CompareOperator::Equal;
    case FilterTokenKind::NotEqual:
        return CompareOperator::NotEqual;
    case FilterTokenKind::Less:
        return CompareOperator::Less;
    case FilterTokenKind::LessOrEqual:
        return CompareOperator::LessOrEqual;
    case FilterTokenKind::Greater:
        return CompareOperator::Greater;
    case FilterTokenKind::GreaterOrEqual:
        return CompareOperator::GreaterOrEqual;
    default:
        return std::nullopt;
    }
}

bool IsNullLiteral(const FilterNode& node)
{
    return node.Kind == FilterNodeKind::Literal && node.Literal.IsNull();
}

bool IsReservedWord(const FilterToken& token)
{
    static constexpr std::string_view kKeywords[] = {"AND", "OR",   "NOT",  "LIKE", "IN",
                                                     "IS",  "NULL", "TRUE", "FALSE"};
    return std::ranges::any_of(kKeywords, [&](std::string_view keyword) { return token.IsKeyword(keyword); });
}

// Far beyond any filter a screen writes, well within the stack of the recursive walks.
constexpr int kMaxNesting = 200;

class FilterParser {
public:
    // The list must end with an End token, as TokenizeFilter ensures. Skip does no bounds check:
    // it relies on callers having seen another kind of token first, so the cursor never passes
    // End.
    explicit FilterParser(std::vector<FilterToken> tokens) : tokens_(std::move(tokens)) {}

    FilterNodePtr Run()
    {
        FilterNodePtr root = ParseOr();
        // Without this test, leftovers would be dropped silently: in "a = 1 b" the tree is
        // complete after "1", and "b" is reported here.
        if (Current().Kind != FilterTokenKind::End) {
            Fail(FilterErrorCode::UnexpectedToken, "Fin de l'expression attendue");
        }
        return root;
    }

private:
    const FilterToken& Current() const { return tokens_[pos_]; }
    // On the last token this returns that same token, so looking ahead never reads outside the
    // list.
    const FilterToken& Next() const { return tokens_[pos_ + 1 < tokens_.size() ? pos_ + 1 : pos_]; }
    void Skip() { ++pos_; }

    bool SkipKeyword(std::string_view keyword)
    {
        if (!Current().IsKeyword(keyword)) {
            return false;
        }
        Skip();
        return true;
    }

    [[noreturn]] void Fail(FilterErrorCode code, const std::string& what) const
    {
        // The position and the quoted text come from the current token, so Fail must be called
        // before the faulty token is skipped.
        const FilterToken& token = Current();
        const std::string found =
            token.Kind == FilterTokenKind::End ? "la fin du texte" : "'" + token.Text + "'";
        throw EFilterExpression(what + " à la position " + std::to_string(token.Column) + ", trouvé " + found,
                                code, token.Line, token.Column);
    }

    // A chain of one operator becomes one node with every operand as a child.
    template <class ParseOperand>
    FilterNodePtr ParseChain(std::string_view keyword, FilterNodeKind kind, ParseOperand parseOperand)
    {
        FilterNodePtr first = (this->*parseOperand)();
        // A lone operand is returned as it is, so And and Or nodes have at least two children. "a
        // AND b AND c" gives one node with three children: a long chain adds neither nesting nor
        // depth.
        if (!Current().IsKeyword(keyword)) {
            return first;
        }
        auto chain = MakeNode(kind);
        chain->Children.push_back(std::move(first));
        while (SkipKeyword(keyword)) {
            chain->Children.push_back((this->*parseOperand)());
        }
        return chain;
    }

    FilterNodePtr ParseOr() { return ParseChain("OR", FilterNodeKind::Or, &FilterParser::ParseAnd); }

    // Parentheses and NOT nest; each level is one more call of every recursive walk.
    FilterNodePtr Nested(FilterNodePtr (FilterParser::*parse)())
    {
        // Level 200 is accepted and level 201 fails. An exception leaves depth_ raised, which does
        // no harm because ParseFilter drops the parser with it.
        if (++depth_ > kMaxNesting) {
            Fail(FilterErrorCode::TooDeep, "Expression trop imbriquée");
        }
        FilterNodePtr node = (this->*parse)();
        --depth_;
        return node;
    }
    FilterNodePtr ParseAnd() { return ParseChain("AND", FilterNodeKind::And, &FilterParser::ParseNot); }

    FilterNodePtr ParseNot()
    {
        if (!SkipKeyword("NOT")) {
            return ParsePredicate();
        }
        auto node = MakeNode(FilterNodeKind::Not);
        // Recursing into ParseNot allows "NOT NOT x", with each NOT counted as a level. Since the
        // operand is a whole predicate but not an AND chain, "NOT a = 1 AND b" reads as (NOT a =
        // 1) AND b.
        node->Children.push_back(Nested(&FilterParser::ParseNot));
        return node;
    }

    FilterNodePtr ParsePredicate()
    {
        FilterNodePtr left = ParseOperand();
        if (const auto op = CompareOperatorOf(Current().Kind)) {
            Skip();
            // Comparisons do not chain: in "a = b = c" the second "=" is left as the current token
            // and is rejected further up.
            return MakeComparison(*op, std::move(left), ParseOperand());
        }
        if (Current().IsKeyword("IS")) {
            return ParseIsNull(std::move(left));
        }
        // NOT is taken here just when LIKE or IN follows. Otherwise it stays current, so that "a
        // NOT b" is reported at NOT itself.
        const bool negated =
            Current().IsKeyword("NOT") && (Next().IsKeyword("LIKE") || Next().IsKeyword("IN"));
        if (negated) {
            Skip();
        }
        if (SkipKeyword("LIKE")) {
            return ParseLike(std::move(left), negated);
        }
        if (SkipKeyword("IN")) {
            return ParseIn(std::move(left), negated);
        }
        // A bare operand is a valid predicate. This is also how a parenthesised condition passes
        // through, since ParseOperand returns its inner tree.
        return left;
    }

    // "x = NULL" and "x <> NULL" ask whether x is null (docs/filters.md).
    static FilterNodePtr MakeComparison(CompareOperator op, FilterNodePtr left, FilterNodePtr right)
    {
        const bool nullTest = op == CompareOperator::Equal || op == CompareOperator::NotEqual;
        // NULL may stand on either side: "NULL <> x" becomes a negated IsNull over x. Other
        // operators keep their Compare node, so "x < NULL" is not a null test.
        if (nullTest && (IsNullLiteral(*left) || IsNullLiteral(*right))) {
            auto node = MakeNode(FilterNodeKind::IsNull);
            node->Negated = op == CompareOperator::NotEqual;
            node->Children.push_back(IsNullLiteral(*right) ? std::move(left) : std::move(right));
            return node;
        }
        auto node = MakeNode(FilterNodeKind::Compare);
        node->Operator = op;
        node->Children.push_back(std::move(left));
        node->Children.push_back(std::move(right));
        return node;
    }

    FilterNodePtr ParseIsNull(FilterNodePtr operand)
    {
        // The caller has checked that the current token is IS, which is skipped here unread.
        Skip();
        auto node = MakeNode(FilterNodeKind::IsNull);
        node->Negated = SkipKeyword("NOT");
        if (!SkipKeyword("NULL")) {
            Fail(FilterErrorCode::UnexpectedToken, "NULL attendu après IS");
        }
        node->Children.push_back(std::move(operand));
        return node;
    }

    FilterNodePtr ParseLike(FilterNodePtr operand, bool negated)
    {
        if (Current().Kind != FilterTokenKind::Text) {
            Fail(FilterErrorCode::PatternExpected, "Motif entre apostrophes attendu après LIKE");
        }
        auto node = MakeNode(FilterNodeKind::Like);
        node->Negated = negated;
        // The pattern is kept as written, wildcards included, in the node itself. The node's
        // single child is the operand being tested.
        node->Pattern = Current().Text;
        node->Children.push_back(std::move(operand));
        Skip();
        return node;
    }

    FilterNodePtr ParseIn(FilterNodePtr operand, bool negated)
    {
        if (Current().Kind != FilterTokenKind::OpenParenthesis) {
            Fail(FilterErrorCode::UnexpectedToken, "Parenthèse ouvrante attendue après IN");
        }
        Skip();
        auto node = MakeNode(FilterNodeKind::In);
        node->Negated = negated;
        node->Children.push_back(std::move(operand));
        // Child 0 is the tested operand and the list starts at child 1, so "x IN ()" leaves a node
        // with one child, a case FilterToSql handles apart. After a comma an operand is required:
        // "(1,)" fails in ParseOperand.
        if (Current().Kind != FilterTokenKind::CloseParenthesis) {
            do {
                node->Children.push_back(ParseOperand());
            } while (SkipComma());
        }
        ExpectClosingParenthesis();
        return node;
    }

    bool SkipComma()
    {
        if (Current().Kind != FilterTokenKind::Comma) {
            return false;
        }
        Skip();
        return true;
    }

    void ExpectClosingParenthesis()
    {
        if (Current().Kind != FilterTokenKind::CloseParenthesis) {
            Fail(FilterErrorCode::MissingClosingParenthesis, "Parenthèse fermante attendue");
        }
        Skip();
    }

    FilterNodePtr ParseOperand()
    {
        // The reference outlives Skip, which moves the cursor and leaves tokens_ unchanged.
        const FilterToken& token = Current();
        switch (token.Kind) {
        case FilterTokenKind::Text:
            Skip();
            return MakeLiteral(Value(token.Text));
        case FilterTokenKind::Number:
            Skip();
            return MakeLiteral(ValueOfNumber(token.Text));
        case FilterTokenKind::OpenParenthesis: {
            Skip();
            FilterNodePtr inner = Nested(&FilterParser::ParseOr);
            ExpectClosingParenthesis();
            // Parentheses leave no node of their own, so "x = (NULL)" is still recognised as a
            // null test.
            return inner;
        }
        case FilterTokenKind::Name:
            return ParseNameOperand();
        default:
            Fail(FilterErrorCode::UnexpectedToken, "Champ ou valeur attendu");
        }
    }

    FilterNodePtr ParseNameOperand()
    {
        const FilterToken& token = Current();
        if (SkipKeyword("NULL")) {
            return MakeLiteral(Value::Null());
        }
        if (SkipKeyword("TRUE")) {
            return MakeLiteral(Value(true));
        }
        if (SkipKeyword("FALSE")) {
            return MakeLiteral(Value(false));
        }
        // NULL, TRUE and FALSE were taken above as values. The remaining keywords cannot name a
        // field, so "AND = 1" fails here instead of yielding a field called AND.
        if (IsReservedWord(token)) {
            Fail(FilterErrorCode::UnexpectedToken, "Champ ou valeur attendu");
        }
        auto field = MakeNode(FilterNodeKind::Field);
        field->Name = token.Text;
        // The position goes into the node because the tokens are gone once parsing ends, while an
        // unknown field is detected later, when the tree is written as SQL.
        field->Line = token.Line;
        field->Column = token.Column;
        Skip();
        return field;
    }

    std::vector<FilterToken> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

FilterNodePtr ParseFilter(std::string_view text)
{
    return FilterParser(TokenizeFilter(text)).Run();
}

} // namespace ardela::data
