/*
 * Drives the dialog layer with nobody at the screen. The headless implementation answers a plain
 * message itself and throws on whatever needs a real choice, input or browser. A scripted fake
 * takes its place behind Interaction() while the fake object lives: answers are queued first, then
 * the code under test opens its dialogs, and what was asked can be read back.
 */
#include "foundation/messages/interaction.h"

#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(HeadlessInteraction, ShowsMessagesAndRefusesQuestions)
{
    HeadlessInteraction headless;
    EXPECT_EQ(headless.MessageDialog({"Info", DialogType::Error, kButtonsOk, 0}), Answer::Ok);
    EXPECT_THROW(headless.MessageDialog({"Supprimer ?", DialogType::Confirmation, kButtonsYesNo, 0}),
                 EInteraction);
    EXPECT_THROW(headless.InputBox({"Titre", "Nom", "", false}), EInteraction);
    EXPECT_THROW(headless.ChooseFile({}), EInteraction);
    EXPECT_THROW(headless.OpenUrl("https://example.org"), EInteraction);
}

TEST(Interaction, ScriptedFakeIsInstalledForItsLifetimeOnly)
{
    {
        testing::ScriptedInteraction scripted;
        EXPECT_EQ(&Interaction(), &scripted);
        scripted.QueueAnswer(Answer::No);
        EXPECT_EQ(Interaction().MessageDialog({"Q", DialogType::Confirmation, kButtonsYesNo, 7}), Answer::No);
        ASSERT_EQ(scripted.Dialogs().size(), 1u);
        EXPECT_EQ(scripted.Dialogs()[0].helpContext, 7);
    }
    // The inner scope has destroyed the fake, so Interaction() must be back to the headless
    // default.
    EXPECT_NE(dynamic_cast<HeadlessInteraction*>(&Interaction()), nullptr);
}

TEST(Interaction, ScriptedFakeRejectsAnswersTheDialogDoesNotOffer)
{
    testing::ScriptedInteraction scripted;
    // Cancel is not one of the Yes and No buttons, so the queued answer itself makes the first
    // dialog throw.
    scripted.QueueAnswer(Answer::Cancel);
    EXPECT_THROW(Interaction().MessageDialog({"Q", DialogType::Confirmation, kButtonsYesNo, 0}),
                 std::logic_error);
    EXPECT_THROW(Interaction().MessageDialog({"Q", DialogType::Confirmation, kButtonsYesNo, 0}),
                 std::logic_error)
        << "an unscripted question must fail, not be guessed";
}

TEST(Interaction, AnswerAllowedFollowsTheButtons)
{
    EXPECT_TRUE(AnswerAllowed(Answer::Cancel, kButtonsYesNoCancel));
    EXPECT_FALSE(AnswerAllowed(Answer::Ok, kButtonsYesNo));
    // An empty button set still accepts None.
    EXPECT_TRUE(AnswerAllowed(Answer::None, {}));
}

} // namespace
} // namespace ardela::foundation
