/*
 * Checks that a valid address passes silently and that a refused one shows exactly one message
 * quoting it, as recorded by a scripted interaction that stands in for the user.
 */
#include "foundation/text/email.h"

#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using testing::ScriptedInteraction;

TEST(EmailValide, AcceptsWithoutShowingAnything)
{
    ScriptedInteraction interaction;
    for (const char* address : {"Jean.Dupont@Exemple.FR", "a_b-c~d@x.org", "x@y.z"})
        EXPECT_TRUE(EmailValide(address)) << address;
    EXPECT_TRUE(interaction.asked().empty());
}

TEST(EmailValide, RefusesAndShowsTheAddress)
{
    const char* refused[] = {
        "a@b@c.fr", "sans.arobase", "jean+promo@exemple.fr", "pas@depoint", "é@x.fr", "a b@c.fr", ""};
    for (const char* address : refused) {
        // A new recorder for each address keeps the count at one; a shared one would add up the
        // messages of earlier addresses.
        ScriptedInteraction interaction;
        EXPECT_FALSE(EmailValide(address)) << address;
        ASSERT_EQ(interaction.asked().size(), 1u);
        EXPECT_EQ(interaction.asked()[0].kind, ScriptedInteraction::Kind::PlainMessage);
        EXPECT_EQ(interaction.asked()[0].text,
                  std::string("Le courriel \"") + address + "\" est invalide : Ignoré");
    }
}

} // namespace
} // namespace ardela::foundation
