#pragma once

#include "data/filters/filter_expression.h"

#include <string>
#include <string_view>

namespace ardela::data {

// The canonical filter text of a tree: keywords in capitals, texts between single quotes with
// doubled quotes, numbers with ".", an AND or OR inside another one or under NOT between
// parentheses, conditions used as operands too. Parsing it gives the same tree back.
std::string FilterToText(const FilterNode& node);

// A literal as the filter language writes it: 'it''s', 12, 12.5, TRUE, NULL.
std::string FilterLiteralText(const foundation::Value& value);

// The text between two quotes, a quote inside it written twice.
std::string QuotedWithDoubling(std::string_view text, char quote);

const char* CompareOperatorText(CompareOperator op);

// Whether a child of that kind needs parentheses as an operand of a comparison, LIKE, IN or IS.
bool IsConditionNode(FilterNodeKind kind);

} // namespace ardela::data
