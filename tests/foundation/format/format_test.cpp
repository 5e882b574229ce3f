/*
 * Checks the two text formatters, printf-like specifiers in Format and digit pictures in
 * FormatFloat and FormatCurr, mostly through tables. FormatStrict raises EConvertError on a
 * mistake, while Format returns the same message as its text. The settings are passed in, and Fr()
 * gives the decimal comma, the blank between thousands and the euro sign. FormatCurr takes a Money
 * and FormatFloat a double.
 */
#include "foundation/format/format.h"

#include "testing/foundation/core_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;
using ardela::testing::M;

struct FormatCase {
    const char* format;
    std::vector<Value> args;
    const char* text;
};

TEST(Format, SpecifiersOfThePlatform)
{
    // Precision on %d is a minimum number of digits, while the 0 in %05d is only part of the width
    // and pads with blanks. Widths count characters, not UTF-8 bytes: été gets two blanks under
    // %5s. A star takes its number from the arguments before the value. An index moves the reading
    // point, so after %0:s a plain %s reads argument 1. Under %u, -1 shows as 2^64-1.
    const FormatCase cases[] = {
        {"Erreur non décrite : %d", {0}, "Erreur non décrite : 0"},
        {"%s_%d", {"Champ", 2}, "Champ_2"},
        {"(Erreur %d:%d) %s", {4000, 12, "texte"}, "(Erreur 4000:12) texte"},
        {"%5d|%-5d|%.3d|%05d", {42, 42, 7, 3}, "   42|42   |007|    3"},
        {"%d", {-12}, "-12"},
        {"%.4d", {-12}, "-0012"},
        {"%u", {-1}, "18446744073709551615"},
        {"%x %.4X", {255, 255}, "FF 00FF"},
        {"%s", {"été"}, "été"},
        {"%5s|%-5s|%.2s", {"été", "ab", "été"}, "  été|ab   |ét"},
        {"%*d|%-*s|%.*f", {4, 7, 3, "a", 1, 2.25}, "   7|a  |2,3"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%f %.0f %.3f", {1234.5, 2.5, -0.0004}, "1234,50 3 0,000"},
        {"%n", {1234567.891}, "1 234 567,89"},
        {"%m", {M("-1234,5")}, "-1 234,50 €"},
        {"%m", {1234.5}, "1 234,50 €"},
        {"%.4f", {M("0,0001")}, "0,0001"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.00123}, "-1,23E-003"},
        {"%g %g", {0.5, 1e20}, "0,5 1E020"},
        {"%d%%", {50}, "50%"},
        {"%s", {Value::Null()}, ""},
        {"%s %s", {true, M("12,5")}, "true 12,5"},
        {"%s", {EncodeDate(2026, 3, 5)}, "05/03/2026"},
        {"%d", {"12"}, "12"},
        {"%d", {2.5}, "2"},
        {"aucun", {}, "aucun"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatStrict(c.format, c.args, Fr()), c.text);
        EXPECT_EQ(Format(c.format, c.args, Fr()), c.text);
    }
}

TEST(Format, MistakesGiveAnErrorTextOrRaiseInTheStrictForm)
{
    // The content of an argument counts as well as its type: the text 12 passes under %d above but
    // abc does not, and Null is empty under %s yet an error under %d. An index past the list
    // counts as a missing argument.
    const FormatCase cases[] = {
        {"%d %d", {1}, "Aucun argument pour le format '%d %d'"},
        {"%s", {}, "Aucun argument pour le format '%s'"},
        {"%d", {"abc"}, "Format '%d' incorrect ou incompatible avec l'argument"},
        {"%d", {Value::Null()}, "Format '%d' incorrect ou incompatible avec l'argument"},
        {"%f", {Bytes{1}}, "Format '%f' incorrect ou incompatible avec l'argument"},
        {"%q", {1}, "Format '%q' incorrect ou incompatible avec l'argument"},
        {"fin %", {}, "Format 'fin %' incorrect ou incompatible avec l'argument"},
        {"%5:s", {"a"}, "Aucun argument pour le format '%5:s'"},
        {"%*d", {"x", 1}, "Format '%*d' incorrect ou incompatible avec l'argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, c.args, Fr()), c.text);
        try {
            FormatStrict(c.format, c.args, Fr());
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(Format, HugeWidthsAreCapped)
{
    // This width cannot simply be negated, since its opposite does not fit in 64 bits. The result
    // stops at 2^20 characters.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Format("%*d", {huge, 1}, Fr()).size(), std::size_t{1} << 20);
    EXPECT_EQ(Format("%99999999999999999999d", {1}, Fr()).size(), std::size_t{1} << 20);
    EXPECT_EQ(Format("%.*d", {std::numeric_limits<std::int64_t>::max(), 1}, Fr()).size(),
              std::size_t{1} << 20);
}

TEST(FormatFloat, PicturesOfThePlatform)
{
    struct Case {
        const char* picture;
        double value;
        const char* text;
    };
    // Sections separated by semicolons serve positive, negative and zero values. A value that
    // rounds to zero takes the third: -0.001 under two decimals does. A negative section writes
    // its own sign, and an empty one falls back to the first with a minus. 2.675 gives 2,68
    // although the nearest double lies slightly below it. E- writes a sign for negative exponents
    // only, and 9.99996 rounds up to ten and is scaled again to 1,0000E+01.
    const Case cases[] = {
        {"0.00", 1234.567, "1234,57"},
        {"0.00", 2.675, "2,68"},
        {"#,##0.00", 1234567.891, "1 234 567,89"},
        {",0.00 €;-,0.00 €", 1234.5, "1 234,50 €"},
        {",0.00 €;-,0.00 €", -1234.5, "-1 234,50 €"},
        {"# ### ##0.00 €", 1234.5, " 1 234,50 €"},
        {"# ### ##0.00", 5, "  5,00"},
        {"# ### ### ##0.000 €", 1234567.5, " 1 234 567,500 €"},
        {"### ### ###0.00 €", 12.3, "  12,30 €"},
        {"# ### #00.00 €", 5, "  05,00 €"},
        {"0.0 %", 12.345, "12,3 %"},
        {"#0.0 heure(s)", 1.25, "1,3 heure(s)"},
        {"#0.0 heure(s)", 0.04, "0,0 heure(s)"},
        {"#", 0, ""},
        {"0", 123456789, "123456789"},
        {"00", 123, "123"},
        {"000", 7, "007"},
        {"0.##", 5, "5"},
        {"0.##", 1.05, "1,05"},
        {"0.0#", 1.5, "1,5"},
        {"0.0#", 1.257, "1,26"},
        {".00", 0.5, ",50"},
        {".00", 12.5, "12,50"},
        {"0.00", -0.001, "0,00"},
        {"0.00", -1.5, "-1,50"},
        {"'Total : '0.00", 3, "Total : 3,00"},
        {"\"x\"0", 3, "x3"},
        {"0.00;(0.00)", -2, "(2,00)"},
        {"0.00;;'zéro'", 0.001, "zéro"},
        {"0.00;;'zéro'", -0.001, "zéro"},
        {"0.00;", -2, "-2,00"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.00E-00", 0.0012345, "1,23E-03"},
        {"00.0E+0", 1234.5, "12,3E+2"},
        {"0.00E+00", 0, "0,00E+00"},
        {"0.0000000E+00", 0, "0,0000000E+00"},
        {"0.00E+00", -0.000123, "-1,23E-04"},
        {"0.0000E+00", 9.99996, "1,0000E+01"},
        {"0", 999.5, "1000"},
        {"#.##", 0.5, ",5"},
        {"0.00", -0.004, "0,00"},
        {"0.0", 9.96, "10,0"},
        {"", 12.5, "12,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatFloat(c.picture, c.value, Fr()), c.text);
    }
}

TEST(FormatFloat, AmountsKeepTheirExactDigits)
{
    EXPECT_EQ(FormatCurr("# ### ##0.00 €", M("1234567,895"), Fr()), "1 234 567,90 €");
    // The smallest Money, the lowest 64-bit integer in ten-thousandths: its 19 digits are more
    // than a double keeps.
    EXPECT_EQ(FormatCurr("0.0000", M("-922337203685477,5808"), Fr()), "-922337203685477,5808");
    EXPECT_EQ(FormatCurr("", M("12,50"), Fr()), "12,5");
    TFormatSettings dot = Fr();
    // In a picture the point and the comma are fixed marks; the settings choose the characters
    // written.
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ',';
    EXPECT_EQ(FormatCurr("#,##0.00", M("1234,5"), dot), "1,234.50");
}

} // namespace
} // namespace ardela::foundation

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;

// The masks that the accounting screens write, over amounts of every sign and size: the digits
// fill the groups from the right, the blanks between groups stay, an empty "#" writes nothing, a
// half rounds away from zero, and a number longer than the mask keeps all its digits in front.
TEST(FormatCurr, TheScreensMasksAsATable)
{
    struct Cas {
        const char* masque;
        const char* montant;
        const char* texte;
    };
    // The first # takes all surplus digits: 123456789012 under # ### ##0 fills 012 and 789 from
    // the right and leaves 123456 in front. The minus precedes even the blanks left by empty
    // places. In ### ### ###0 the last group has four places, hence 987 6543.
    const Cas cas[] = {
        {"# ### ##0.00 €", "0", "  0,00 €"},
        {"# ### ##0.00 €", "-1234,5", "- 1 234,50 €"},
        {"# ### ##0.00 €", "1234567,89", "1 234 567,89 €"},
        {"# ### ##0.00 €", "123456789012,34", "123456 789 012,34 €"},
        {"# ### #00.00 €", "7", "  07,00 €"},
        {"# ### #00.00 €", "-0,5", "-  00,50 €"},
        {"### ### ###0.00 €", "0,004", "  0,00 €"},
        {"### ### ###0.00 €", "9876543,21", " 987 6543,21 €"},
        {"##0 %", "45", "45 %"},
        {"##0 %", "0", "0 %"},
        {"##0 %", "-12,5", "-13 %"},
        {"##0 %", "1234", "1234 %"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.masque) + " " + c.montant);
        EXPECT_EQ(FormatCurr(c.masque, Money::Parse(c.montant), Fr()), c.texte);
    }
}

} // namespace
} // namespace ardela::foundation
