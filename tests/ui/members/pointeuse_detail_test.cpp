// The time-sheet screen in the main window on the demonstration base of a fresh local server:
// the persons offered and named, an entry refused over 24 hours then saved.
#include "ui/members/pointeuse_detail.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_query.h"
#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/menus_ecran.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// The window belongs to the fixture rather than to the test body, so the destructor can take it
// down in a known order before the base fixture goes.
class PointeuseDetailTest : public LocalServerStartupTest {
protected:
    // A derived destructor's body runs before the base destructor, so the window and its frames
    // are gone while everything the base fixture holds is still alive.
    ~PointeuseDetailTest() override { window_.reset(); }

    std::unique_ptr<TEcranArDeLa> window_;
};

// Gives the labels as the user reads them, in list order. An empty combo gives an empty list, so a
// contains() check on it is simply false.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) {
        items << combo.itemText(i);
    }
    return items;
}

TEST_F(PointeuseDetailTest, NamesWithAMissingPartAreShownAndAnEntryOver24HoursIsRefused)
{
    // The frames have to be registered before the factory is moved into the window, as the local
    // one is not usable afterwards.
    FabriqueCadres fabrique;
    RegisterShellFrames(fabrique);
    RegisterCadrePointeuseDetail(fabrique);
    window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
    window_->resize(1280, 860);
    auto& rest = window_->Base()->RestClient();
    // Both persons are added before the menu opens the screen, so they already exist when its list
    // of persons is filled.
    data::TSQLPersonne sansPrenom;
    sansPrenom.Nom = "Lenoir";
    sansPrenom.Secteur.value = window_->Base()->SecteurCourant();
    const data::TID lenoir = rest.Add(sansPrenom);
    // Forces a real NULL whatever Add stored for the first name left unset. In SQL, joining NULL
    // to a text gives NULL, so a label made by plain concatenation would lose "Lenoir" altogether.
    rest.Execute("UPDATE Personne SET Prenom=NULL WHERE ID=" + std::to_string(lenoir));
    data::TSQLPersonne archivee;
    archivee.Nom = "Ancien";
    archivee.Prenom = "Paul";
    // This person has both names and the current sector, which leaves the archive flag as the
    // reason for being left out.
    archivee.Archive = true;
    archivee.Secteur.value = window_->Base()->SecteurCourant();
    rest.Add(archivee);

    QAction* menu = window_->Menus().Action("actPointeuse");
    ASSERT_TRUE(menu->isVisible());
    menu->trigger();
    QApplication::processEvents();
    auto* ecran = dynamic_cast<TCadrePointeuseDetail*>(window_->CadreEnCours());
    // Fatal, because the lines below dereference ecran. On failure it prints the last dialog
    // shown, after checking that there is one, since back() on an empty list is undefined.
    ASSERT_NE(ecran, nullptr) << (interaction_.Dialogs().empty() ? "" : interaction_.Dialogs().back().text);
    EXPECT_EQ(window_->EcranActif(), 22);
    EXPECT_TRUE(Items(*ecran->IdPersonne).contains(QStringLiteral("Lenoir"))) << "a NULL first name";
    EXPECT_FALSE(Items(*ecran->IdPersonne).contains(QStringLiteral("Paul Ancien"))) << "archived";

    QTest::mouseClick(ecran->BNouveau, Qt::LeftButton);
    auto& table = *ecran->Table();
    ASSERT_EQ(table.State(), data::TDataSetState::dsInsert);
    EXPECT_EQ(table.FieldValue("Exercice").ToInt64Or(0), window_->Base()->AnneeExercice());
    table.SetFieldValue("IDPersonne", Value(std::to_string(lenoir)));
    table.SetFieldValue("IdProjet", Value(std::string("1")));
    // Taken from the session rather than from the clock, so the test gives the same result
    // whatever day it runs.
    table.SetFieldValue("Jour", Value(window_->Base()->DebutExercice()));
    // Half an hour over the limit, with the person, project and day already filled in, so that the
    // hours are what gets refused.
    table.SetFieldValue("Value", Value(24.5));
    QTest::mouseClick(ecran->BValider, Qt::LeftButton);
    EXPECT_EQ(ecran->Erreur("Value"), "Vous ne pouvez pas pointer plus de 24h sur une journée.");
    // A refusal leaves the insertion open: the same record is corrected to 7.5 and saved without
    // pressing BNouveau again.
    EXPECT_EQ(table.State(), data::TDataSetState::dsInsert);
    table.SetFieldValue("Value", Value(7.5));
    QTest::mouseClick(ecran->BValider, Qt::LeftButton);
    EXPECT_EQ(table.State(), data::TDataSetState::dsBrowse);
    // Read back with SQL, not from the dataset, to prove that the row was written. With no row the
    // default 0.0 comes back and the check fails; 7.5 is exact in binary, so plain equality is
    // enough.
    EXPECT_EQ(window_->Base()
                  ->Connection()
                  .ValueFromSQL("SELECT Value FROM Pointage", {}, Value(0.0))
                  .ToDoubleOr(0),
              7.5);
    QApplication::processEvents();
    EXPECT_EQ(ecran->CadreGrille()->RecordCount(), 1);
    EXPECT_TRUE(ecran->BSupprimer->isEnabled());
    // The picture is written only when the environment variable names a file; an ordinary run
    // skips this.
    if (const char* capture = std::getenv("ARDELA_CAPTURE_POINTEUSE"); capture != nullptr) {
        EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
}

} // namespace
} // namespace ardela::ui
