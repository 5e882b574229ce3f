#include "foundation/messages/confirm.h"

#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using testing::ScriptedInteraction;

TEST(MessageConfirmer, AsksAQuestionWithTheGivenButtons)
{
    ScriptedInteraction interaction;
    interaction.QueueAnswer(Answer::No);
    EXPECT_EQ(MessageConfirmer("Supprimer la ligne ?", kButtonsYesNo), Answer::No);
    ASSERT_EQ(interaction.Dialogs().size(), 1u);
    EXPECT_EQ(interaction.Dialogs()[0].text, "Supprimer la ligne ?");
    EXPECT_EQ(interaction.Dialogs()[0].type, DialogType::Confirmation);
    EXPECT_EQ(interaction.Dialogs()[0].buttons, kButtonsYesNo);
}

} // namespace
} // namespace ardela::foundation
