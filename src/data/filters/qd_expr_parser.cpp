#include "data/filters/qd_expr_parser.h"

#include "data/filters/filter_expression_parser.h"

#include <algorithm>

namespace ardela::data {

namespace {

// Nothing but blanks and control characters. The text is otherwise parsed as written: the
// parser skips those characters itself and so keeps the positions the author sees.
bool IsBlankText(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Filters were written for engines where LIKE knew only "*": "Nom LIKE 'Dup%'" means
// "Nom LIKE 'Dup*'". Only LIKE patterns change, so "= '10%'" stays an exact comparison.
void RewriteTrailingPercent(FilterNode& node)
{
    if (node.Kind == FilterNodeKind::Like && node.Pattern.ends_with('%')) {
        node.Pattern.back() = '*';
    }
    for (FilterNodePtr& child : node.Children) {
        RewriteTrailingPercent(*child);
    }
}

FilterNodePtr Compile(std::string_view text)
{
    try {
        FilterNodePtr expression = ParseFilter(IsBlankText(text) ? std::string_view("true") : text);
        RewriteTrailingPercent(*expression);
        return expression;
    } catch (const EFilterExpression& error) {
        throw EExpressionInvalid({error.MessageLine()});
    }
}

} // namespace

EExpressionInvalid::EExpressionInvalid(std::vector<std::string> erreurMessage)
    : Error("Expression invalid."), FErreurMessage(std::move(erreurMessage))
{}

TQDExprParser::TQDExprParser(const IFilterRow& DataSet, std::string_view Text, FilterOptions Options)
    : FDataset(DataSet), options_(Options), expression_(Compile(Text)), evaluator_(*expression_, options_)
{}

bool TQDExprParser::Evaluate() const
{
    return FilterAccepts(evaluator_.Evaluate(FDataset));
}

} // namespace ardela::data
