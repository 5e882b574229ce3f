/*
 * Checks two modal dialogs, one that picks the fiscal year and sector of a session and one that
 * picks only a sector, against a real local database in a temporary folder. The static calls under
 * test block until their dialog closes, so a test that expects a dialog first queues its steps
 * with OnceShown, and these run inside the dialog's own event loop. The fixture fills the base,
 * ContexteSur adds the user's rights and builds the context, and the tests then compare the
 * returned ids, the context and the blob saved in the user's row.
 */
#include "ui/session/dialog_choix_context.h"

#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace ardela::ui {
namespace {

// Runs the steps on the dialog once it is shown modally.
template <class Form>
void OnceShown(std::function<void(Form&)> steps)
{
    // The zero timer fires only when an event loop runs, here the one of the modal dialog, so this
    // must be called before the blocking call, never after it.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [steps = std::move(steps)] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda: the steps are skipped and nothing here
        // closes whatever window is open.
        ASSERT_NE(form, nullptr);
        steps(*form);
    });
}

std::vector<std::string> Items(const QComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i) {
        items.push_back(combo.itemText(i).toStdString());
    }
    return items;
}

// Sectors 1 "Tous les secteurs", 2 "Nord", 3 "Sud"; fiscal years ending in 2023 and 2024; the
// user U1 holds rights rows on the sectors each test gives.
class ChoixContexteFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto model = std::make_shared<const data::TSQLModel>(
            std::vector<const foundation::ClassDescriptor*>{
                &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
                &data::TSQLSecteur::StaticClass(), &session::TSQLDroitsSecteur::StaticClass(),
                &data::TSQLExercices::StaticClass()},
            "root");
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        rest_->CreateMissingTables();
        // The tests use the ids 1, 2 and 3 as literals, so they depend on this order of insertion
        // into a fresh table.
        for (const char* nom : {"Tous les secteurs", "Nord", "Sud"}) {
            ardela::testing::AddSector(*rest_, nom);
        }
        for (int annee : {2023, 2024}) {
            data::TSQLExercices exercice;
            // The year doubles as the row id, which is why the tests can expect ExerciceID() to be
            // 2024 or 2023.
            exercice.ID = annee;
            exercice.Intitule = "Exercice " + std::to_string(annee);
            exercice.FinExercice = foundation::EncodeDate(annee, 12, 31);
            rest_->Add(exercice, true, true);
        }
        userId_ = ardela::testing::AddUser(*rest_, "u1@asso.fr", "U1");
    }

    // The rights are written before the context is built, so it can find them whenever it reads
    // them. The fixture owns the context: a second call in the same test would destroy the one
    // returned first.
    session::TContexteUtilisateur& ContexteSur(const std::vector<data::TID>& secteurs)
    {
        for (data::TID secteur : secteurs) {
            ardela::testing::AddRights(*rest_, secteur, {}, "U1");
        }
        contexte_ = std::make_unique<session::TContexteUtilisateur>(rest_.get(), userId_, false);
        contexte_->SetMembreAssistance({});
        return *contexte_;
    }

    // The context saved in the user's row.
    std::string Saved()
    {
        const auto data = rest_->RetrieveBlob(data::TSQLUtilisateurBase::StaticClass(), userId_, "Data");
        return {data.begin(), data.end()};
    }

    // Members are destroyed in reverse order: the context goes before the database it was given,
    // and the database before the folder that holds its file.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
    std::unique_ptr<session::TContexteUtilisateur> contexte_;
    data::TID userId_ = 0;
};

TEST_F(ChoixContexteFormTest, LoadingGivesTheChosenYearAndSectorAndTheAutoLoadState)
{
    auto& contexte = ContexteSur({3, 2});
    // Year 0 stands for no current year, so the dialog has to fall back on the most recent one,
    // 2024.
    contexte.SetExerciceSecteur(0, 3);
    OnceShown<TDialogChoixContextForm>([](TDialogChoixContextForm& form) {
        EXPECT_EQ(form.windowTitle(), "Choix du contexte de la base");
        EXPECT_EQ(Items(*form.listExercice), (std::vector<std::string>{"Exercice 2024", "Exercice 2023"}));
        EXPECT_EQ(form.ExerciceID(), 2024) << "the most recent without a current year";
        EXPECT_EQ(Items(*form.listSecteur), (std::vector<std::string>{"Sud", "Nord"}));
        EXPECT_EQ(form.SecteurID(), 3);
        EXPECT_TRUE(form.listSecteur->isEnabled());
        EXPECT_FALSE(form.cbAutoLoad->isChecked());
        EXPECT_TRUE(form.IsValide());
        // Index 1 is the second row of each list: "Exercice 2023" and "Nord", whose id is 2. These
        // are the values expected from Execute below.
        form.listExercice->setCurrentIndex(1);
        form.listSecteur->setCurrentIndex(1);
        QTest::mouseClick(form.cbAutoLoad, Qt::LeftButton);
        QTest::mouseClick(form.btnLoadContext, Qt::LeftButton);
    });
    // No row has the id -1, so an output that Execute failed to fill would show.
    data::TID exercice = -1;
    data::TID secteur = -1;
    EXPECT_TRUE(TDialogChoixContextForm::Execute(rest_.get(), contexte, exercice, secteur));
    EXPECT_EQ(exercice, 2023);
    EXPECT_EQ(secteur, 2);
    EXPECT_TRUE(contexte.AutoOpen());
    EXPECT_NE(Saved().find("\"AutoOpen\":true"), std::string::npos) << Saved();
}

TEST_F(ChoixContexteFormTest, ClosingWithoutLoadingWritesNothing)
{
    auto& contexte = ContexteSur({2});
    contexte.SetExerciceSecteur(2023, 2);
    // Taken after SetExerciceSecteur, so that a difference at the end can only come from the
    // dialog.
    const std::string saved = Saved();
    OnceShown<TDialogChoixContextForm>([](TDialogChoixContextForm& form) {
        EXPECT_FALSE(form.listSecteur->isEnabled()) << "a single allowed sector";
        EXPECT_EQ(form.SecteurID(), 2);
        EXPECT_EQ(form.ExerciceID(), 2023);
        // Row 0 is 2024 while the current year is 2023, and the box is ticked too: Escape has real
        // changes to discard.
        form.listExercice->setCurrentIndex(0);
        QTest::mouseClick(form.cbAutoLoad, Qt::LeftButton);
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    data::TID exercice = 7;
    data::TID secteur = 8;
    // Cancelling must leave the caller's variables alone, so 7 and 8, which match no year or
    // sector, have to survive.
    EXPECT_FALSE(TDialogChoixContextForm::Execute(rest_.get(), contexte, exercice, secteur));
    EXPECT_EQ(exercice, 7);
    EXPECT_EQ(secteur, 8);
    EXPECT_FALSE(contexte.AutoOpen());
    EXPECT_EQ(Saved(), saved);
}

TEST_F(ChoixContexteFormTest, WithoutConnectionTheListsStayEmpty)
{
    auto& contexte = ContexteSur({2});
    // Has to exist before Execute runs, since it records the error message that the click on the
    // button raises.
    ardela::testing::ScriptedInteraction interaction;
    OnceShown<TDialogChoixContextForm>([](TDialogChoixContextForm& form) {
        EXPECT_EQ(form.listExercice->count(), 0);
        EXPECT_EQ(form.listSecteur->count(), 0);
        EXPECT_FALSE(form.IsValide());
        QTest::mouseClick(form.btnLoadContext, Qt::LeftButton);
    });
    data::TID exercice = 7;
    data::TID secteur = 8;
    // With no database the call still returns true and overwrites 7 and 8 with 0, so true alone
    // does not mean that a year and a sector were chosen.
    EXPECT_TRUE(TDialogChoixContextForm::Execute(nullptr, contexte, exercice, secteur));
    EXPECT_EQ(exercice, 0);
    EXPECT_EQ(secteur, 0);
    ASSERT_EQ(interaction.asked().size(), 1u);
    EXPECT_EQ(interaction.asked()[0].text, "Une erreur est survenue, connexion indisponible");
}

TEST_F(ChoixContexteFormTest, TheSectorOfANewRecordIsAskedOnlyWhenNothingElseDecides)
{
    // The user has rights on sector 1 as well, so its absence from the list further down comes
    // from the dialog and not from missing rights.
    auto& contexte = ContexteSur({1, 3, 2});
    contexte.SetExerciceSecteur(2024, 1);
    // A configured default sector, and a current sector above 1, answer without a dialog.
    QTimer guard;
    // An unexpected dialog would block the call for good. The timer fires inside its event loop,
    // records the failure and closes it so that the test can go on.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a dialog was shown";
            modal->close();
        }
    });
    guard.start(0);
    // The pair 3, 3 gives 3 and the pair 0, 1 gives 1 without a question; the pair 0, 3 used below
    // is the one that opens the dialog.
    EXPECT_EQ(TDialogChoixSecteurForm::ExecuteModeSaisie(rest_.get(), contexte, 3, 3, "x"), 3);
    EXPECT_EQ(TDialogChoixSecteurForm::ExecuteModeSaisie(rest_.get(), contexte, 0, 1, "x"), 1);
    // Must stop before the next part, where the guard would close the dialog that is expected.
    guard.stop();

    OnceShown<TDialogChoixSecteurForm>([](TDialogChoixSecteurForm& form) {
        EXPECT_EQ(form.windowTitle(), "Secteur d'attribution");
        EXPECT_EQ(form.lblDescription->text(), "À quel secteur rattacher ce reçu ?");
        EXPECT_EQ(Items(*form.cbSecteur), (std::vector<std::string>{"Sud", "Nord"})) << "never sector 1";
        EXPECT_EQ(form.SecteurSelected(), 3);
        form.cbSecteur->setCurrentIndex(1);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(TDialogChoixSecteurForm::ExecuteModeSaisie(rest_.get(), contexte, 0, 3,
                                                         "À quel secteur rattacher ce reçu ?"),
              2);

    OnceShown<TDialogChoixSecteurForm>(
        [](TDialogChoixSecteurForm& form) { QTest::keyClick(&form, Qt::Key_Escape); });
    // Escape gives -1, which is distinct from the ids of the sectors.
    EXPECT_EQ(TDialogChoixSecteurForm::DemandeUnSecteur(rest_.get(), contexte, "x"), -1);
}

TEST_F(ChoixContexteFormTest, WithNoSectorToOfferTheSectorDialogClosesAtOnce)
{
    auto& contexte = ContexteSur({1});
    // Sector 1 is not offered, so the list is empty. No steps are queued here: a dialog that
    // stayed open would hang the test.
    EXPECT_EQ(TDialogChoixSecteurForm::DemandeUnSecteur(rest_.get(), contexte, "x"), -1);
    // Built without being executed and without a description, to read the default text of the
    // label.
    TDialogChoixSecteurForm form(rest_.get(), contexte);
    EXPECT_EQ(form.lblDescription->text(), "Sur quel secteur voulez-vous l'attribuer ?");
}

} // namespace
} // namespace ardela::ui
