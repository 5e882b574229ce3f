#include "foundation/messages/email.h"

#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using testing::ScriptedInteraction;

TEST(IsEmailAddress, IsTheOneRuleAndShowsNothing)
{
    ScriptedInteraction interaction;
    struct Case {
        const char* address;
        bool valid;
    } cases[] = {
        {"Jean.Dupont@Exemple.FR", true},
        {"a_b-c~d@x.org", true},
        {"x@y.z", true},                  // one letter after the last dot
        {"jean.dupont@localhost", true},  // the dot may be before the "@"
        {"jean+promo@exemple.fr", false}, // "+" is not among the characters
        {"jean%exemple.fr@relais.fr", false},
        {"jean@localhost", false},
        {"a@b@c.fr", false},
        {"sans.arobase", false},
        {"é@x.fr", false},
        {"a b@c.fr", false},
        {"a@b.fr\nBcc: x@y.fr", false},
        {"écrire à jean.dupont@exemple.fr demain", false}, // the whole text is the address
        {"", false},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(IsEmailAddress(one.address), one.valid) << one.address;
    }
    EXPECT_TRUE(interaction.asked().empty());
}

TEST(EmailValide, AcceptsWithoutShowingAnything)
{
    ScriptedInteraction interaction;
    for (const char* address : {"Jean.Dupont@Exemple.FR", "a_b-c~d@x.org", "x@y.z"}) {
        EXPECT_TRUE(EmailValide(address)) << address;
    }
    EXPECT_TRUE(interaction.asked().empty());
}

TEST(EmailValide, RefusesAndShowsTheAddress)
{
    const char* refused[] = {
        "a@b@c.fr", "sans.arobase", "jean+promo@exemple.fr", "pas@depoint", "é@x.fr", "a b@c.fr", ""};
    for (const char* address : refused) {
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
