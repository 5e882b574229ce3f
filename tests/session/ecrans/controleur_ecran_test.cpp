// The screens' state machine on the accounting role alone: the sector of a new row and the
// closing over a pending edit, with no base on disk.
#include "session/ecrans/controleur_ecran.h"

#include "testing/foundation/scripted_interaction.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
namespace {

using foundation::Answer;

// A screen whose row state the test sets, and which counts its saves and cancels.
class Ecran : public ControleurEcran {
public:
    using ControleurEcran::ControleurEcran;

    bool EnSaisie() const override { return Saisie; }
    bool EnInsertion() const override { return Insertion; }
    bool Modifie() const override { return Change; }
    // Counts the attempt before giving the answer, so a refused save still shows as 1.
    bool Valide() override
    {
        ++Validations;
        return ValidationAcceptee;
    }
    void Annule() override { ++Annulations; }

    bool Saisie = false;
    bool Insertion = false;
    // True by default, so that an open edit counts as a pending change unless a test says
    // otherwise.
    bool Change = true;
    bool ValidationAcceptee = true;
    int Validations = 0;
    int Annulations = 0;

protected:
    bool AllerA(const MouvementListe&) override { return true; }
};

TEST(ControleurEcran, TheSectorOfANewRowIsTheContextsWhenItMayTakeOneElseTheUsersChoiceAboveOne)
{
    struct Cas {
        const char* what;
        std::map<TID, std::string> secteurs;
        TID courant;
        std::optional<TID> choix; // none: no chooser given
        TID attendu;
        bool question;
        bool refus;
    };
    const std::map<TID, std::string> un{{1, "Unique"}};
    const std::map<TID, std::string> trois{{1, "Tous secteurs"}, {2, "Nord"}, {3, "Sud"}};
    // A sector above 1, or sector 1 when it is the only one, is taken without a question. With
    // several sectors, 1 stands for all of them and cannot be given to a row, so the user must
    // choose: 2 is returned as it is, while 1 and 0 both end in 0 and an error dialog.
    const std::vector<Cas> cas{
        {"a base of one sector takes its sector 1", un, 1, std::nullopt, 1, false, false},
        {"a current sector above 1 is taken", trois, 3, std::nullopt, 3, false, false},
        {"sector 1 of several asks", trois, 1, TID{2}, 2, true, false},
        {"a choice of sector 1 is refused", trois, 1, TID{1}, 0, true, true},
        {"a cancelled choice is refused", trois, 1, TID{0}, 0, true, true},
        {"without a chooser the row gets none", trois, 1, std::nullopt, 0, false, true},
    };
    for (const auto& c : cas) {
        testing::RoleFake base;
        base.Secteurs = c.secteurs;
        base.SecteurID = c.courant;
        Ecran ecran(base);
        // Not handed to the screen, whose dialogs it still records: building it puts it in place,
        // so it must exist before the call under test.
        ardela::testing::ScriptedInteraction interaction;
        std::vector<std::string> questions;
        ControleurEcran::DemandeSecteur demande;
        // Left empty when the case has no choice, demande then stands for a screen that offers no
        // chooser.
        if (c.choix) {
            demande = [&questions, choix = *c.choix](const std::string& question) {
                questions.push_back(question);
                return choix;
            };
        }
        EXPECT_EQ(ecran.SecteurNouvelleLigne(demande), c.attendu) << c.what;
        EXPECT_EQ(questions, c.question ? std::vector<std::string>{ControleurEcran::kQuestionSecteur}
                                        : std::vector<std::string>{})
            << c.what;
        const auto dialogues = interaction.Dialogs();
        // ASSERT, not EXPECT: the lines below read dialogues[0], which must not happen on an empty
        // list.
        ASSERT_EQ(dialogues.size(), c.refus ? 1U : 0U) << c.what;
        if (c.refus) {
            EXPECT_EQ(dialogues[0].text, ControleurEcran::kRefusSecteur) << c.what;
            EXPECT_EQ(dialogues[0].type, foundation::DialogType::Error) << c.what;
        }
    }
}

TEST(ControleurEcran, ClosingOverAPendingEditSavesCancelsOrKeepsTheScreenAsThePersonAnswers)
{
    struct Cas {
        const char* what;
        bool saisie;
        bool forcee;
        std::optional<Answer> reponse; // none: nothing asked
        bool validationAcceptee;
        bool ferme;
        int validations;
        int annulations;
    };
    // Each row separates the effects of an answer. Yes with a refused save counts one validation
    // and stays open, so the edit is not lost; No and a forced close count one cancel and close;
    // Cancel touches neither counter. The forced close skips the question altogether.
    const std::vector<Cas> cas{
        {"no edit closes at once", false, false, std::nullopt, true, true, 0, 0},
        {"a forced close cancels without asking", true, true, std::nullopt, true, true, 0, 1},
        {"Yes saves, then closes", true, false, Answer::Yes, true, true, 1, 0},
        {"Yes with a refused save keeps the screen", true, false, Answer::Yes, false, false, 1, 0},
        {"No cancels, then closes", true, false, Answer::No, true, true, 0, 1},
        {"Cancel keeps the screen and its edit", true, false, Answer::Cancel, true, false, 0, 0},
    };
    for (const auto& c : cas) {
        testing::RoleFake base;
        Ecran ecran(base);
        ecran.Saisie = c.saisie;
        ecran.ValidationAcceptee = c.validationAcceptee;
        ardela::testing::ScriptedInteraction interaction;
        // An answer is queued only where a question is expected; the two checks at the end then
        // catch both a missing question and an extra one.
        if (c.reponse) {
            interaction.QueueAnswer(*c.reponse);
        }
        EXPECT_EQ(ecran.PeutFermer(c.forcee), c.ferme) << c.what;
        EXPECT_EQ(ecran.Validations, c.validations) << c.what;
        EXPECT_EQ(ecran.Annulations, c.annulations) << c.what;
        EXPECT_EQ(interaction.Dialogs().size(), c.reponse ? 1U : 0U) << c.what;
        EXPECT_TRUE(interaction.AllAnswersUsed()) << c.what;
    }
}

} // namespace
} // namespace ardela::session
