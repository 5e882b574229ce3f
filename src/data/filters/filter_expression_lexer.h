#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {

enum class FilterTokenKind {
    Name,   // a field name or a keyword (AND, OR, NOT, LIKE, IN, IS, NULL, TRUE, FALSE)
    Text,   // a quoted text, quotes removed and doubled quotes undone
    Number, // digits with an optional sign and "." fraction, as written
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    OpenParenthesis,
    CloseParenthesis,
    Comma,
    End,
};

struct FilterToken {
    FilterTokenKind Kind = FilterTokenKind::End;
    std::string Text;
    int Line = 1;
    int Column = 1; // in characters, from 1

    // A keyword, compared without regard to ASCII case.
    bool IsKeyword(std::string_view keyword) const;
};

// Cuts a filter text into tokens, ending with an End token. Raises EFilterExpression on a
// character that starts no token and on a text without its closing quote.
std::vector<FilterToken> TokenizeFilter(std::string_view text);

} // namespace ardela::data
