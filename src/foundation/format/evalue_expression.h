#pragma once

#include "foundation/errors/error.h"

#include <string_view>

namespace ardela::foundation {

// The longest expression: positions are held in one byte.
inline constexpr int kLongueurMaxExpression = 255;

// An operation that has no real result (a truncation out of the 64-bit range, the square root
// of a negative number): an arithmetic failure, not an error of the expression.
class EInvalidOp : public Error {
public:
    using Error::Error;
};

// The calculator of the amount edits: one statement of numbers, + - * / % ^, parentheses,
// variables (assignment "NOM=expression"), functions and the constants PI and E. Returns the
// value with `Ok` true, or `Ok` false and the 1-based position of the error (at most 255; a
// longer text is refused at 255). Arithmetic failures leave as exceptions: EOverflow (a result
// out of the range of doubles, EXP(1000)), EZeroDivide (a remainder by a divisor that truncates
// to 0), EInvalidOp. Variables keep their values for the whole process, shared by every caller.
double EvalueExpression(std::string_view Texte, bool& Ok);

// Forgets every variable of the calculator: the end of the program.
void ReleaseExpressionVariables();

} // namespace ardela::foundation
