#pragma once

#include "foundation/core/value.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>
#include <vector>

// The filter language of views and memory tables (docs/filters.md): the expression tree, its
// errors and the options that change how texts compare.
namespace ardela::data {

enum class FilterNodeKind {
    Literal, // a text, a number, TRUE, FALSE or NULL
    Field,   // a column of the current row
    Not,
    And, // two or more children
    Or,  // two or more children
    Compare,
    Like,   // child 0 LIKE Pattern
    In,     // child 0 IN (children 1..n)
    IsNull, // child 0 IS NULL, also "= NULL"
};

enum class CompareOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// One node of a parsed filter. Nodes own their children.
struct FilterNode {
    FilterNodeKind Kind = FilterNodeKind::Literal;
    foundation::Value Literal;  // Literal
    std::string Name;           // Field: the name as written
    std::string Pattern;        // Like: the pattern text without quotes
    CompareOperator Operator{}; // Compare
    bool Negated = false;       // NOT LIKE, NOT IN, IS NOT NULL
    std::vector<std::unique_ptr<FilterNode>> Children;
    int Line = 0; // where a field was written, for the unknown-field error
    int Column = 0;

    // Same meaning: positions are not compared.
    friend bool operator==(const FilterNode& a, const FilterNode& b);
};

using FilterNodePtr = std::unique_ptr<FilterNode>;

// How a memory table compares texts (the dataset's filter options).
struct FilterOptions {
    bool CaseInsensitive = false;  // letters compare without regard to case
    bool NoPartialCompare = false; // a trailing "*" of "= 'text*'" is an ordinary character
};

// Codes of the filter errors, shown as "(CodeErr=n)".
enum class FilterErrorCode {
    UnexpectedCharacter = 1,
    UnterminatedText = 2,
    UnexpectedToken = 3,
    MissingClosingParenthesis = 4,
    PatternExpected = 5,
    UnknownField = 6,
    TooDeep = 7,
};

// A filter that does not parse, or names a field the row does not have.
class EFilterExpression : public foundation::Error {
public:
    EFilterExpression(const std::string& message, FilterErrorCode code, int line, int column);

    int Line() const { return line_; }
    int Column() const { return column_; }
    // The error as a line of the error list: "Ligne 1 : message (CodeErr=3)".
    std::string MessageLine() const;

private:
    int line_;
    int column_;
};

// "Champ 'X' non trouvé" at the place of a field node.
EFilterExpression UnknownFieldError(const FilterNode& field);

} // namespace ardela::data
