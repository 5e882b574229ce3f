// The tasks screen in the main window on the demonstration base of a fresh local server: a task
// refused without title, saved, finalised and deleted; what the screen enables by state.
#include "ui/members/tache_detail.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_query.h"
#include "data/model/sql_utilisateur_base.h"
#include "session/base/base.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/menus_ecran.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Checks the rule for what is enabled as a plain function of the facts, with no window or server,
// so each case costs nothing and a failure points at the rule and not at the screen.
TEST(ActionsTache, FollowTheRightsAndTheTask)
{
    // The starting point is a user with every right and a list with rows; the facts not named here
    // keep their defaults.
    const FaitsTache tout{.Ajout = true, .Edition = true, .Suppression = true, .Lignes = true};
    // A case is one change to that starting point. The lambdas capture nothing, which is what lets
    // them convert to a plain function pointer.
    struct Cas {
        const char* nom;
        void (*change)(FaitsTache&);
        // Flags left out of the initialiser take their default value, so each case names just what
        // should be on.
        ActionsTache attendu;
    };
    // Neighbouring cases differ by one fact. Inserting is editing plus EnInsertion, and loses
    // Finaliser: a task must be saved before it can be finalised. Faite turns Pages off and
    // Finalisation on, yet keeps Ajouter, because adding does not touch the finished task.
    const std::vector<Cas> cas{
        {"browsing",
         [](FaitsTache&) {},
         {.Ajouter = true, .Supprimer = true, .Finaliser = true, .Grille = true, .Pages = true}},
        {"editing",
         [](FaitsTache& f) { f.EnSaisie = true; },
         {.Valider = true, .Finaliser = true, .Pages = true}},
        {"inserting",
         [](FaitsTache& f) { f.EnSaisie = f.EnInsertion = true; },
         {.Valider = true, .Pages = true}},
        {"empty list",
         [](FaitsTache& f) { f.Lignes = false; },
         {.Ajouter = true, .Grille = true, .Pages = true}},
        {"finalised: only adding and deleting",
         [](FaitsTache& f) { f.Faite = true; },
         {.Ajouter = true, .Supprimer = true, .Grille = true, .Finalisation = true}},
        {"without the right to delete",
         [](FaitsTache& f) { f.Suppression = false; },
         {.Ajouter = true, .Finaliser = true, .Grille = true, .Pages = true}},
        {"a finalised task without the right to delete",
         [](FaitsTache& f) { f.Faite = true, f.Suppression = false; },
         {.Ajouter = true, .Grille = true, .Finalisation = true}},
        {"a reader",
         [](FaitsTache& f) { f.Ajout = f.Edition = f.Suppression = false; },
         {.Grille = true, .Pages = true}},
    };
    for (const auto& c : cas) {
        // A fresh copy for each case, otherwise a right removed by one case would still be missing
        // in the next.
        FaitsTache f = tout;
        c.change(f);
        const auto a = CalculeActionsTache(f);
        const auto& e = c.attendu;
        // Compared flag by flag with the case name, so a failure tells both which button and which
        // situation.
        EXPECT_EQ(a.Ajouter, e.Ajouter) << c.nom;
        EXPECT_EQ(a.Valider, e.Valider) << c.nom;
        EXPECT_EQ(a.Supprimer, e.Supprimer) << c.nom;
        EXPECT_EQ(a.Finaliser, e.Finaliser) << c.nom;
        EXPECT_EQ(a.Grille, e.Grille) << c.nom;
        EXPECT_EQ(a.Finalisation, e.Finalisation) << c.nom;
        EXPECT_EQ(a.Pages, e.Pages) << c.nom;
    }
}

class TacheDetailTest : public LocalServerStartupTest {
protected:
    ~TacheDetailTest() override { window_.reset(); }

    // Opens the screen through the menu, as a user would, and leaves the window in window_. The
    // reference returned is valid only while that window lives. The checks are EXPECT_ because the
    // fatal ASSERT_ macros of GoogleTest need a function returning void.
    TCadreTacheDetail& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterCadreTacheDetail(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 860);
        QAction* menu = window_->Menus().Action("actTache");
        EXPECT_TRUE(menu->isVisible());
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadreTacheDetail*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    // Reads one value straight from the base, so the tests check what was stored and not what the
    // screen shows. Everything comes back as text, hence counts compared with "0" and "1"; no row
    // gives an empty text.
    std::string Texte(const std::string& sql)
    {
        return window_->Base()->Connection().ValueFromSQL(sql, {}, Value(std::string())).ToTextOr("");
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(TacheDetailTest, ATaskIsRefusedWithoutTitleThenSavedFinalisedAndDeleted)
{
    auto& ecran = Ouvre();
    EXPECT_EQ(window_->EcranActif(), 16);
    // Kept as text to compare with both the field and the stored column.
    const std::string moi = std::to_string(window_->Base()->Utilisateur()->ID);

    QTest::mouseClick(ecran.BAjouter, Qt::LeftButton);
    auto& table = *ecran.Table();
    ASSERT_EQ(table.State(), data::TDataSetState::dsInsert);
    // The label for a priority not chosen; the same task is stored with -1 further down.
    EXPECT_EQ(ecran.Priorite->currentText(), "Non définie");
    EXPECT_EQ(table.FieldValue("IDPersonneEmetteur").ToTextOr(""), moi);
    EXPECT_FALSE(ecran.Emetteur->isEnabled()) << "the issuer is who adds";
    EXPECT_FALSE(ecran.BFinaliser->isEnabled()) << "not while inserting";

    // no title and 101 %: both marked, nothing written
    table.SetFieldValue("PourcentageRealise", Value(std::int64_t{101}));
    // Counting the dialogs before the click shows that two faulty fields raise a single message,
    // the details being left to each field's own error.
    const auto avant = interaction_.Dialogs().size();
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_EQ(interaction_.Dialogs().back().text, "Veuillez vérifier les valeurs des champs en erreur.");
    EXPECT_EQ(ecran.Erreur("Titre"), "Champ obligatoire.");
    EXPECT_EQ(ecran.Erreur("PourcentageRealise"), "Veuillez saisir une valeur entre 0 et 100.");
    EXPECT_EQ(table.State(), data::TDataSetState::dsInsert);
    EXPECT_EQ(Texte("SELECT count(*) FROM Tache"), "0");

    // The title is typed in the editor instead of being set on the table, so this also covers the
    // path from the keyboard to the record. The focus comes first, as for a real user.
    ecran.Titre->setFocus();
    QTest::keyClicks(ecran.Titre, QStringLiteral("Relancer les cotisations"));
    // The upper bound is included: 101 was refused above, 100 is accepted.
    table.SetFieldValue("PourcentageRealise", Value(std::int64_t{100}));
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    ASSERT_EQ(table.State(), data::TDataSetState::dsBrowse);
    EXPECT_TRUE(ecran.Erreur("Titre").empty());
    EXPECT_EQ(Texte("SELECT Titre FROM Tache"), "Relancer les cotisations");
    EXPECT_EQ(Texte("SELECT IDPersonneEmetteur FROM Tache"), moi);
    EXPECT_EQ(Texte("SELECT Priorite FROM Tache"), "-1");
    EXPECT_NE(Texte("SELECT Log FROM Tache").find(" : Création par "), std::string::npos);
    // Reaching 100 % does not finalise a task by itself; the moment stays empty until the task is
    // marked as done.
    EXPECT_EQ(Texte("SELECT FaiteLe FROM Tache"), "") << "not finalised";
    QApplication::processEvents();
    EXPECT_EQ(ecran.CadreGrille()->RecordCount(), 1);
    // Asks whether the box would show if the screen were shown, so the answer does not depend on
    // the window being on display.
    EXPECT_FALSE(ecran.GBFinalisation->isVisibleTo(&ecran));

    ASSERT_TRUE(ecran.BFinaliser->isEnabled());
    // Pressed while browsing: the button makes its change and saves it on its own, which is why
    // the table is expected back in dsBrowse without BValider.
    QTest::mouseClick(ecran.BFinaliser, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(table.State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(Texte("SELECT TacheFaite FROM Tache"), "1");
    EXPECT_EQ(Texte("SELECT PourcentageRealise FROM Tache"), "100");
    EXPECT_NE(Texte("SELECT FaiteLe FROM Tache"), "");
    // find gives the first match, so position 14 means that just 14 characters precede it: the
    // finalisation line heads the log, above the creation line.
    EXPECT_EQ(Texte("SELECT Log FROM Tache").find(" : Finalisation par "), 14u) << "the newest line first";
    EXPECT_TRUE(ecran.GBFinalisation->isVisibleTo(&ecran));
    EXPECT_FALSE(ecran.pgcTache->widget(0)->isEnabled()) << "a finalised task is read-only";
    EXPECT_FALSE(ecran.BFinaliser->isEnabled());
    EXPECT_FALSE(ecran.BValider->isEnabled());
    if (const char* capture = std::getenv("ARDELA_CAPTURE_TACHE"); capture != nullptr) {
        EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // deleting asks first; No keeps it
    ASSERT_TRUE(ecran.BSupprimer->isEnabled());
    // The answer must be queued before the click, because the question is asked while the click is
    // being handled.
    interaction_.QueueAnswer(foundation::Answer::No);
    QTest::mouseClick(ecran.BSupprimer, Qt::LeftButton);
    EXPECT_EQ(Texte("SELECT count(*) FROM Tache"), "1");
    interaction_.QueueAnswer(foundation::Answer::Yes);
    QTest::mouseClick(ecran.BSupprimer, Qt::LeftButton);
    EXPECT_EQ(interaction_.Dialogs().back().text, "Etes-vous sur de vouloir supprimer cette tâche ?");
    EXPECT_EQ(Texte("SELECT count(*) FROM Tache"), "0");
}

// The moment has to come from saving the record, whichever way the task was marked, and not from
// the finalise button alone.
TEST_F(TacheDetailTest, ATaskTickedFinalisedInTheListGetsItsMoment)
{
    auto& ecran = Ouvre();
    auto& table = *ecran.Table();
    QTest::mouseClick(ecran.BAjouter, Qt::LeftButton);
    table.SetFieldValue("Titre", Value(std::string("Archiver 2024")));
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    ASSERT_EQ(table.State(), data::TDataSetState::dsBrowse);
    // the box ticked from elsewhere than the finalise button
    table.Edit();
    // Only the flag is set here, never FaiteLe, so a value found there after Post was filled in by
    // the save.
    table.SetFieldValue("TacheFaite", Value(true));
    table.Post();
    EXPECT_NE(Texte("SELECT FaiteLe FROM Tache"), "");
}

} // namespace
} // namespace ardela::ui
