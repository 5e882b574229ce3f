// The GDPR colours of a screen: editors bound to a field of a table take the colour that the
// field's key gives; unbound editors, editors of a field without colour and grids keep theirs.
#include "ui/shell/couleur_rgpd.h"

#include "data/connection/qd_connection.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/model/model_ardela.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/widgets/db_currency_calc_edit.h"

#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

// Puts bound and unbound controls under one parent widget over a real member table, runs
// MetAJourCouleurRGPD on it and compares each control's Base palette colour with what the lookup
// returned. The lookup is a lambda that also logs the keys it receives, so the test checks both
// the colours applied and which controls were asked about. Nothing is shown on screen; the
// palettes are read directly.
TEST(CouleurRGPD, TheEditorsOfAScreenTakeTheColourOfTheirFieldsClass)
{
    ardela::testing::TempFolder folder;
    const std::string fichier = (folder.path() / "membres.s3db").string();
    ardela::testing::CreateMemberBase(fichier, "membres");
    auto connection = data::TQDConnection::CreateLocal(fichier);
    connection->Model = data::CreateModelArdela("membres");
    connection->Connect();
    const auto personnes = connection->CreateDatasetTable("Personne", "", {});

    // declared after personnes, so the editors are destroyed before the dataset they are bound to
    QWidget ecran;
    auto* groupe = new QWidget(&ecran);
    const auto editeur = [&](const char* champ, QWidget* parent) {
        auto* edit = new DBLineEdit(parent);
        edit->SetDataField(champ);
        edit->SetDataSource(personnes.get());
        return edit;
    };
    auto* nom = editeur("Nom", groupe); // inside a child: every level is visited
    auto* email = editeur("Email", &ecran);
    auto* profession = editeur("Profession", &ecran);
    new DBLineEdit(&ecran); // bound to nothing
    auto* montant = new TDBCurrencyCalcEdit(&ecran);
    montant->SetDataField("Cotisation");
    montant->SetDataSource(personnes.get());
    auto* grille = new QTableView(&ecran);
    // the default Base colour depends on the style in use, so it is read before the call rather
    // than written down
    const QColor avant = profession->palette().color(QPalette::Base);
    const QColor grilleAvant = grille->palette().color(QPalette::Base);

    std::vector<std::string> cles;
    const std::map<std::string, std::uint32_t> couleurs = {
        {"personne-nom", 0x0000FF}, {"personne-email", 0xFF0000}, {"personne-cotisation", 0x00FF00}};
    MetAJourCouleurRGPD(ecran, [&](const std::string& cle) -> std::optional<std::uint32_t> {
        // logged before the search, so a key without colour, such as Profession's, is counted too
        cles.push_back(cle);
        const auto couleur = couleurs.find(cle);
        return couleur == couleurs.end() ? std::nullopt : std::optional(couleur->second);
    });
    // 0x0000FF becomes red and 0xFF0000 blue; 0x00FF00 reads the same in either byte order, so
    // Cotisation alone could not prove it
    EXPECT_EQ(nom->palette().color(QPalette::Base), QColor(0xFF, 0, 0)) << "red in the low byte";
    EXPECT_EQ(email->palette().color(QPalette::Base), QColor(0, 0, 0xFF));
    EXPECT_EQ(montant->palette().color(QPalette::Base), QColor(0, 0xFF, 0));
    EXPECT_EQ(profession->palette().color(QPalette::Base), avant) << "a field without colour";
    EXPECT_EQ(grille->palette().color(QPalette::Base), grilleAvant);
    // Nom, Email, Profession and Cotisation give one key each
    EXPECT_EQ(cles.size(), 4U) << "the unbound editor and the grid are not asked";
}

} // namespace
} // namespace ardela::ui
