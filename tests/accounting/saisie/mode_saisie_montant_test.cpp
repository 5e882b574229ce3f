/*
 * Checks that the label and hint change together when Bascule replaces implied cents by a typed
 * separator, the separator and currency sign coming from the settings passed in.
 */
#include "accounting/saisie/mode_saisie_montant.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

TEST(ModeSaisieMontant, TheLabelAndHintTellHowCentsAreTyped)
{
    const auto& francais = foundation::FrenchFormatSettings();
    TModeSaisieMontant mode;
    EXPECT_EQ(mode.Libelle(francais), "( 12340 => 123,40 €)");
    EXPECT_EQ(mode.Hint(), "Les deux derniers chiffres correspondent aux centimes");
    mode.Bascule();
    EXPECT_TRUE(mode.AvecVirgule());
    EXPECT_EQ(mode.Libelle(francais), "( 123,40 => 123,40 €)");
    EXPECT_EQ(mode.Hint(), "Pour entrer des centimes, vous devez saisir la virgule");
    // A copy is changed because the French settings are held by const reference.
    foundation::TFormatSettings autre = francais;
    autre.DecimalSeparator = '.';
    autre.CurrencyString = "$";
    EXPECT_EQ(mode.Libelle(autre), "( 123.40 => 123.40 $)");
}

} // namespace
} // namespace ardela::accounting
