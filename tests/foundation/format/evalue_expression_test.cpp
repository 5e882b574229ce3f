/*
 * Drives EvalueExpression, a calculator over text, through tables of statements. The returned
 * double has two meanings: the value when ok is set to true, or the position of the error when it
 * is false. Overflow, a divisor that becomes zero and operands out of range raise exceptions
 * instead. Variables stay in shared storage from one call to the next until
 * ReleaseExpressionVariables clears them.
 */
#include "foundation/format/evalue_expression.h"

#include "foundation/core/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace ardela::foundation {
namespace {

class EvalueExpressionTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so this runs after each one; without it a variable
    // such as A=10 would still be set in the next test.
    ~EvalueExpressionTest() override { ReleaseExpressionVariables(); }
};

struct ValueCase {
    const char* texte;
    double attendu;
};

// The worked examples of the amount edit (the "=" already removed, "," already made ".") and
// the grammar's corners.
TEST_F(EvalueExpressionTest, GivesTheValueOfAStatement)
{
    // Powers group from the right: 2^3^2 is 2^9, 512. The operands of % are cut to integers, so
    // 7.9%3.2 is 7%3, and the remainder takes the sign of the left operand. ROUND sends a half to
    // the even neighbour: 2.5 gives 2, 3.5 gives 4. SIN (1), with a blank, reads a new variable
    // SIN worth 0 and stops before the parenthesis.
    const ValueCase cases[] = {
        {"12.5*3+4", 41.5},
        {"2^3^2", 512},
        {"(-2)^2", -4},
        {"-2^2", -4},
        {"0^0", 1},
        {"0^3", 0},
        {"2^-1", 0.5},
        {"7%3", 1},
        {"-7%3", -1},
        {"7%-3", 1},
        {"7.9%3.2", 1},
        {"SIN (1)", 0},
        {"PI", std::numbers::pi},
        {"e", std::numbers::e},
        {"10-2-3", 5},
        {"100/10/2", 5},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {".5*2", 1},
        {"1E3+1", 1001},
        {"1,5+1", 1}, // "1,5" does not read as a number: 0
        {"3 4", 3},   // the statement ends at 3
        {"3+)", 3},   // a token that starts nothing is 0
        {"4;5", 4},
        {"   ", 0}, // no first token
        {"#12", 0}, // an invalid first token
        {"-", 0},
        {"2^", 1}, // the missing exponent is 0
        {"abs(-3)", 3},
        {"ABS(1-4)*2", 6},
        {"SQRT(16)+SQR(3)", 13},
        {"INT(-2.7)", -2},
        {"TRUNC(2.7)", 2},
        {"FRAC(-2.75)", -0.75},
        {"ROUND(2.5)", 2},
        {"ROUND(3.5)", 4},
        {"ROUND(-2.5)", -2},
        {"ROUND(2.6)", 3},
        {"LN(E)", 1},
        {"LOG10(1000)", 3},
        {"LOG2(8)", 3},
        {"EXP(0)", 1},
        {"COS(0)+SIN(0)", 1},
        {"TAN(0)", 0},
        {"DCOS(60)", 0.5},
        {"DSIN(30)", 0.5},
        {"DTAN(45)", 1},
        {"ATAN(1)*4", std::numbers::pi},
        {"ASIN(0.5)", std::numbers::pi / 6},
        {"ACOS(0.5)", std::numbers::pi / 3},
        {"ACOS(-0.5)", -std::numbers::pi / 3},
        {"COSH(0)+SINH(0)+TANH(0)", 1},
        {"COTAN(PI/4)", 1},
        {"SIN(COS(0)-1)", 0},
        {"RANDOM(1)", 0},
        {"RANDOM(0)", 0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.texte);
        bool ok = false;
        const double valeur = EvalueExpression(c.texte, ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(valeur, c.attendu, 1e-9);
    }
}

struct ErrorCase {
    const char* texte;
    // Counted from 1. In the table below each error is reported just after the last character:
    // 1/(2-2) has seven characters and gives 8.
    int position;
};

TEST_F(EvalueExpressionTest, GivesThePositionOfAnError)
{
    const ErrorCase cases[] = {
        {"3+", 3},       {"3*  ", 5},    {"7%0", 4},     {"1/0", 4},     {"1/(2-2)", 8},    {"(1+2", 5},
        {"SIN(1", 6},    {"FOO(1)", 7},  {"PI(1)", 6},   {"LN(0)", 6},   {"LOG10(-1)", 10}, {"LOG2(0)", 8},
        {"SQRT(-1)", 9}, {"ASIN(1)", 8}, {"ACOS(0)", 8}, {"ACOS(1)", 8}, {"COTAN(0)", 9},   {"2*(3+(4", 8},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.texte);
        bool ok = true;
        const double position = EvalueExpression(c.texte, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(position, c.position);
    }
}

TEST_F(EvalueExpressionTest, KeepsItsPositionsWithinOneByte)
{
    bool ok = true;
    // 255 characters are read; an error past them is reported at 255.
    std::string texte(254, '1');
    // The text is now exactly 255 characters; the missing operand would be at 256, but the
    // position stays at 255.
    texte += "+";
    EXPECT_EQ(EvalueExpression(texte, ok), 255);
    EXPECT_FALSE(ok);

    const std::string somme = "1+" + std::string(253, ' ');
    EXPECT_EQ(somme.size(), 255u);
    EvalueExpression(somme, ok);
    EXPECT_FALSE(ok);

    EXPECT_EQ(EvalueExpression(std::string(300, '1'), ok), 255);
    EXPECT_FALSE(ok);

    // A statement at the end of 255 characters is read whole.
    EXPECT_EQ(EvalueExpression(std::string(253, ' ') + "42", ok), 42);
    EXPECT_TRUE(ok);
}

TEST_F(EvalueExpressionTest, KeepsVariablesAcrossEvaluations)
{
    bool ok = false;
    EXPECT_EQ(EvalueExpression("A=10", ok), 10);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EvalueExpression("a*2", ok), 20);
    EXPECT_EQ(EvalueExpression("B = A+1", ok), 11);
    // An assignment is also a value: C becomes 3, and with B at 11 the product is 33.
    EXPECT_EQ(EvalueExpression("(C=3)*B", ok), 33);
    EXPECT_EQ(EvalueExpression("C", ok), 3);
    // Reading a new variable makes it with 0; a variable named like a function is a variable.
    EXPECT_EQ(EvalueExpression("NOUVELLE+1", ok), 1);
    EXPECT_EQ(EvalueExpression("SIN=4", ok), 4);
    EXPECT_EQ(EvalueExpression("SIN (1)", ok), 4);
    EXPECT_EQ(EvalueExpression("SIN(0)", ok), 0);
    // E and PI are constants: "E=3" is the constant, the rest is not read.
    EXPECT_NEAR(EvalueExpression("E=3", ok), std::numbers::e, 1e-12);
    EXPECT_TRUE(ok);
    // A failed statement keeps what was assigned before the failure.
    EXPECT_EQ(EvalueExpression("(D=5)+", ok), 7);
    EXPECT_FALSE(ok);
    EXPECT_EQ(EvalueExpression("D", ok), 5);

    ReleaseExpressionVariables();
    EXPECT_EQ(EvalueExpression("A", ok), 0);
}

TEST_F(EvalueExpressionTest, ArithmeticFailuresAreExceptionsNeverInfinities)
{
    struct Failure {
        const char* texte;
        const char* message;
    };
    // Intermediate results are checked too: EXP(800) already overflows, so the subtraction is not
    // reached and cannot produce a NaN. In the last row 1/1E300 is still representable and the
    // outer division overflows.
    const Failure overflows[] = {
        {"EXP(1000)", "Dépassement de capacité de virgule flottante"},
        {"EXP(800)-EXP(800)", "Dépassement de capacité de virgule flottante"},
        {"10^400", "Dépassement de capacité de virgule flottante"},
        {"1E200*1E200", "Dépassement de capacité de virgule flottante"},
        {"SINH(1000)", "Dépassement de capacité de virgule flottante"},
        {"TANH(1000)", "Dépassement de capacité de virgule flottante"},
        {"SQR(1E200)", "Dépassement de capacité de virgule flottante"},
        {"1E300/(1/1E300)", "Dépassement de capacité de virgule flottante"},
    };
    for (const Failure& f : overflows) {
        SCOPED_TRACE(f.texte);
        bool ok = false;
        try {
            EvalueExpression(f.texte, ok);
            ADD_FAILURE() << "no failure";
        } catch (const EOverflow& e) {
            EXPECT_STREQ(e.what(), f.message);
        }
    }
    // Each divisor is non-zero as written but becomes 0 when cut to an integer. A plain 7%0 is
    // different: it gives an error position and no exception.
    const char* zeroDivides[] = {"7%0.5", "7%-0.9", "1%(1/3)"};
    for (const char* texte : zeroDivides) {
        SCOPED_TRACE(texte);
        bool ok = false;
        EXPECT_THROW(EvalueExpression(texte, ok), EZeroDivide);
    }
    // 1E19 exceeds the largest signed 64-bit integer, about 9.22E18, so it cannot be converted on
    // either side of %.
    const char* invalids[] = {"1E19%2", "2%1E19", "ACOS(-2)", "RANDOM(1E12)"};
    for (const char* texte : invalids) {
        SCOPED_TRACE(texte);
        bool ok = false;
        EXPECT_THROW(EvalueExpression(texte, ok), EInvalidOp);
    }
    // The extremes of the 64-bit remainder.
    bool ok = false;
    // In C++ dividing the smallest 64-bit integer by -1 overflows, even for the remainder, so this
    // case cannot go straight to the % operator.
    EXPECT_EQ(EvalueExpression("-9223372036854775808%-1", ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EvalueExpression("-9223372036854775808%10", ok), -8);
}

TEST_F(EvalueExpressionTest, RandomStaysBelowItsBound)
{
    bool ok = false;
    for (int i = 0; i < 200; ++i) {
        // The bound is cut to 3, so the draws are 0, 1 or 2.
        const double tirage = EvalueExpression("RANDOM(3.9)", ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(tirage == 0 || tirage == 1 || tirage == 2) << tirage;
    }
}

} // namespace
} // namespace ardela::foundation
