/*
 * Checks two steps of language set-up: turning a POSIX locale name into a numeric language id, and
 * installing the format settings for a language. InitFormatsLangue accepts French here; the other
 * language tried leaves the settings alone and shows a message.
 */
#include "foundation/langues/langue.h"

#include "foundation/core/format_settings.h"
#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using testing::ScriptedInteraction;

TEST(LocaleIdOfName, KnownLanguagesAndCountries)
{
    // Whatever follows the country, such as .UTF-8 or @euro, is ignored. The country matters for
    // English, but fr_CA and de_CH give the same id as France and Germany. Other names, fra
    // included, give 0x7F.
    const std::pair<const char*, int> cases[] = {
        {"fr_FR.UTF-8", 1036},
        {"fr_CA", 1036},
        {"fr", 1036},
        {"de_DE.UTF-8", 1031},
        {"de_CH@euro", 1031},
        {"en_US.UTF-8", 1033},
        {"en_GB", 2057},
        {"en_AU.UTF-8", 3081},
        {"en_CA.UTF-8", 0x7F},
        {"en", 0x7F},
        {"C.UTF-8", 0x7F},
        {"POSIX", 0x7F},
        {"", 0x7F},
        {"fra", 0x7F},
        {"it_IT", 0x7F},
    };
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(LocaleIdOfName(name), id) << name;
    }
}

// Starts from settings with a decimal point, to see whether the call changed them.
class InitFormatsLangueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFormatSettings other = FrenchFormatSettings();
        other.DecimalSeparator = '.';
        SetCurrentFormatSettings(other);
    }
    void TearDown() override { SetCurrentFormatSettings(FrenchFormatSettings()); }

    ScriptedInteraction interaction_;
};

TEST_F(InitFormatsLangueTest, FrenchSetsTheFrenchSettings)
{
    // 12 is the primary language, the low ten bits of 1036; the 9 used below is likewise that of
    // 1033.
    InitFormatsLangue(12);
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(CurrentFormatSettings().ShortDateFormat, "dd/mm/yyyy");
    EXPECT_TRUE(interaction_.asked().empty());
}

TEST_F(InitFormatsLangueTest, OtherLanguageIsRefusedAndChangesNothing)
{
    InitFormatsLangue(9);
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, '.');
    ASSERT_EQ(interaction_.asked().size(), 1u);
    EXPECT_EQ(interaction_.asked()[0].text, "Langue 9 non géré");
}

} // namespace
} // namespace ardela::foundation
