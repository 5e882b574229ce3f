// The frame of the generation findings: the references read as IDs only, the help links that may
// be opened, the tree of levels and categories, and the concerned rows of a selection on the
// demonstration base with the corrective action that opens one on its screen.
#include "ui/accounting/log_generation_frame.h"

#include "accounting/generation/niveau_messages.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/accounting/ecriture_ecran.h"
#include "ui/accounting/recette_depense.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::TNiveauErreur;
using foundation::Value;
using namespace login_steps;

TEST(LogGenerationReferences, OnlyWholePositiveNumbersAreIDs)
{
    EXPECT_EQ(accounting::IdentifiantsReference(
                  {"12", "7", "12", "", "0", "-3", "1 OR 1=1", "4a", "99999999999999999999", "5"}),
              (std::vector<std::int64_t>{12, 7, 5}));
    const struct {
        const char* lien;
        bool ouvrable;
    } liens[] = {{"https://wiki.exemple.fr/page", true}, {"HTTP://wiki", true}, {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},         {"", false},           {"wiki.exemple.fr", false}};
    for (const auto& c : liens) {
        EXPECT_EQ(accounting::LienAideOuvrable(c.lien), c.ouvrable) << c.lien;
    }
    EXPECT_EQ(NomNiveau(TNiveauErreur::neWarning), "Avertissement");
    EXPECT_EQ(NomCategorie(7), "Résumé des tests effectués");
    EXPECT_EQ(NomCategorie(42), "Inconnu");
}

class LogGenerationTest : public DemoComptaTest {
protected:
    void Constat(session::IBaseComptable& base, int test, TNiveauErreur niveau, int categorie,
                 const std::string& reference, foundation::TTypeResultat resultat,
                 const std::string& aide = {})
    {
        data::TSQLLogGeneration constat;
        constat.Exercice = base.AnneeExercice();
        constat.Secteur = base.SecteurCourant();
        constat.NiveauErreur = niveau;
        constat.IdCategorie = categorie;
        constat.IdTestGeneration = test;
        constat.Message = "Test " + std::to_string(test);
        constat.WikiHelp = aide;
        constat.TableReference = "saisie";
        constat.TypeAction = static_cast<std::int64_t>(foundation::TTypeAction::taViewSaisie);
        constat.TypeResultat = static_cast<std::int32_t>(resultat);
        constat.IDReference = reference;
        base.RestClient().Add(constat);
    }
};

TEST_F(LogGenerationTest, ASelectionListsItsConcernedEntriesAndADoubleClickOpensOne)
{
    Fenetre();
    auto& base = Base();
    data::TSQLSaisie saisie;
    saisie.Libelle = "Kermesse";
    saisie.NumeroPiece = "R-12";
    saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
    saisie.Exercice.value = base.AnneeExercice();
    saisie.Secteur.value = base.SecteurCourant();
    saisie.DateOperation = base.DebutExercice();
    const auto id = base.RestClient().Add(saisie);
    using R = foundation::TTypeResultat;
    Constat(base, 4, TNiveauErreur::neError, 2, std::to_string(id), R::trListIDInteger);
    Constat(base, 4, TNiveauErreur::neError, 2, "1) OR (1=1", R::trListIDInteger);
    Constat(base, 9, TNiveauErreur::neWarning, 2, std::to_string(id), R::trListIDBool, "https://wiki/aide");
    Constat(base, 20, TNiveauErreur::neInformation, 7, {}, R::trListIDBool, "file:///etc/passwd");

    TLogGenerationFrame cadre(base, {Value(base.AnneeExercice()), Value(base.SecteurCourant())},
                              "(Exercice=:Exo) and (Secteur=:Sect)", window_.get());
    // the summary of the tests beside the root; levels highest last, as read
    ASSERT_EQ(cadre.LogTree->topLevelItemCount(), 2);
    auto* racine = cadre.LogTree->topLevelItem(0);
    EXPECT_EQ(racine->text(0), "Messages");
    EXPECT_EQ(cadre.LogTree->topLevelItem(1)->text(0), "Résumé des tests effectués");
    // the levels highest first; the root's last child is chosen at first
    ASSERT_EQ(racine->childCount(), 3);
    EXPECT_EQ(racine->child(0)->text(0), "Erreur");
    EXPECT_EQ(racine->child(1)->text(0), "Avertissement");
    EXPECT_EQ(racine->child(2)->text(0), "Information");
    EXPECT_EQ(cadre.LogTree->currentItem(), racine->child(2));
    EXPECT_EQ(cadre.FCadreGrille, nullptr) << "nothing concerned under it";

    // the error's message lists the entry once: the reference that is no ID is left out
    cadre.LogTree->setCurrentItem(racine->child(0));
    ASSERT_NE(cadre.FCadreGrille, nullptr);
    EXPECT_FALSE(cadre.LMessageValeurs->isHidden());
    auto& lignes = *cadre.ListeErreur();
    ASSERT_EQ(lignes.RecordCount(), 1);
    lignes.First();
    EXPECT_EQ(lignes.FieldValue("Numero").ToTextOr(""), "R-12");
    EXPECT_EQ(lignes.FieldValue("Libelle").ToTextOr(""), "Kermesse");
    EXPECT_EQ(lignes.FieldValue("Erreur").ToTextOr(""), "Test 4");

    // a test of result trListIDBool lists nothing, and its help opens; another scheme does not
    cadre.LogTree->setCurrentItem(racine->child(1)->child(0)->child(0));
    EXPECT_EQ(cadre.FCadreGrille, nullptr);
    cadre.OuvreAide(racine->child(1)->child(0)->child(0));
    cadre.OuvreAide(cadre.LogTree->topLevelItem(1)->child(0));
    const auto ouverts = interaction_.asked();
    ASSERT_EQ(std::count_if(
                  ouverts.begin(), ouverts.end(),
                  [](const auto& a) { return a.kind == ardela::testing::ScriptedInteraction::Kind::Url; }),
              1);
    EXPECT_EQ(ouverts.back().text, "https://wiki/aide");

    // the root lists the rows of every message below it, but only a message has an action
    cadre.LogTree->setCurrentItem(racine);
    EXPECT_EQ(cadre.ListeErreur()->RecordCount(), 1);
    cadre.FCadreGrille->SetFocusedRowIndex(0);
    cadre.ActionSurLigne();
    QApplication::processEvents();
    EXPECT_EQ(window_->EcranActif(), 20);
    // on the message, a double click opens the entry
    cadre.LogTree->setCurrentItem(racine->child(0)->child(0)->child(0));
    ASSERT_NE(cadre.FCadreGrille, nullptr);
    cadre.ActionSurLigne();
    QApplication::processEvents();
    EXPECT_EQ(window_->EcranActif(), 20) << "no row focused: nothing";
    cadre.FCadreGrille->SetFocusedRowIndex(0);
    cadre.ActionSurLigne();
    for (int passe = 0; passe < 5; ++passe) {
        QApplication::processEvents();
    }
    EXPECT_EQ(window_->EcranActif(), 3) << "the receipt screen";
}

} // namespace
} // namespace ardela::ui
