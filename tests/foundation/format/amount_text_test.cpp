/*
 * Checks how typed or pasted text becomes a Money value and how francs convert to euros.
 * StrToMontantDef returns the caller's default when the text is not an amount, and FrancsVersEuros
 * rounds to whole cents.
 */
#include "foundation/format/amount_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::foundation {
namespace {

struct AmountCase {
    std::string text;
    // In ten-thousandths: 1234,50 is 12345000.
    std::int64_t raw;
};

TEST(StrToMontantDef, ReadsTypedAndPastedAmounts)
{
    // No row expects -1, so a row that fell back to the default would fail.
    const Money defaut = Money::FromRaw(-1);
    const AmountCase cases[] = {
        {"1 234,50 €", 12345000},
        {"1234.5", 12345000},
        {"1\xC2\xA0"
         "234,50\xC2\xA0€",
         12345000},
        {"1\xE2\x80\xAF"
         "234,50",
         12345000},
        {"1234,50 \xC3\xA2\xE2\x80\x9A\xC2\xAC", 12345000},
        {"12,5 %", 125000},
        {"-0,01\r\n", -100},
        {"0,00005", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToMontantDef(c.text, defaut).Raw(), c.raw) << c.text;
    }
}

TEST(StrToMontantDef, DefaultWhenNotAnAmount)
{
    const Money defaut = Money::FromCents(4200);
    for (const char* text : {"abc", "", " € ", "1.234,50", "12,5,0", "1 2a"}) {
        EXPECT_EQ(StrToMontantDef(text, defaut), defaut) << text;
    }
}

TEST(FrancsVersEuros, RoundsToTheCentHalfAway)
{
    // One euro is 6.55957 francs: 7 francs give 1.0671 euros, hence 107 cents, and 1 franc gives
    // 0.1524, hence 15.
    const std::pair<std::int64_t, std::int64_t> cents[] = {
        {10000, 1524}, {700, 107}, {-700, -107}, {0, 0}, {655957, 100000}, {100, 15},
    };
    for (const auto& [francs, euros] : cents) {
        EXPECT_EQ(FrancsVersEuros(Money::FromCents(francs)), Money::FromCents(euros)) << francs;
    }
    // 0.0984 francs is 0.0150 euros: the third decimal alone decides, upwards.
    EXPECT_EQ(FrancsVersEuros(Money::FromRaw(984)), Money::FromCents(2));
}

} // namespace
} // namespace ardela::foundation
