// What every screen and grid shows of a date, an amount and a rate.
#include "foundation/format/display_text.h"

#include "foundation/core/value.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(DisplayText, DatesAmountsAndRatesAreShownOnceInFrench)
{
    EXPECT_EQ(DisplayDate(TDateTime()), "") << "no date is not the calendar's origin";
    EXPECT_EQ(DisplayDate(EncodeDate(2026, 1, 15)), "15/01/2026");
    // A screen amount has grouped thousands and the euro sign, whereas DisplayValue below writes
    // the same amount as a bare 20000,00.
    EXPECT_EQ(DisplayAmount(Money::FromCents(2000000)), "20 000,00 €");
    EXPECT_EQ(DisplayAmount(Money::FromCents(-150)), "-1,50 €");
    // A rate has two decimals in both cases: 100/3 is cut down to 33,33 and 3.5 is padded to 3,50.
    EXPECT_EQ(DisplayRate(100.0 / 3), "33,33");
    EXPECT_EQ(DisplayRate(3.5), "3,50");
}

TEST(DisplayText, ACellShowsItsValueWithoutNoise)
{
    struct Cas {
        Value valeur;
        const char* texte;
    };
    // The text depends on the type held by the Value. Null and the default date both give an empty
    // cell; a double drops needless decimals, so 5.0 shows 5, while an amount keeps its two.
    for (const auto& c : std::vector<Cas>{{Value::Null(), ""},
                                          {Value(TDateTime()), ""},
                                          {Value(EncodeDate(2026, 12, 31)), "31/12/2026"},
                                          {Value(Money::FromCents(2000000)), "20000,00"},
                                          {Value(100.0 / 3), "33,33"},
                                          {Value(5.0), "5"},
                                          {Value(std::int64_t{42}), "42"},
                                          {Value("Orgue"), "Orgue"}}) {
        EXPECT_EQ(DisplayValue(c.valeur), c.texte) << c.texte;
    }
}

} // namespace
} // namespace ardela::foundation
