/*
 * Checks the adapter that lets stored settings change the widgets of a screen by name, within a
 * whitelist of properties. The first test calls SetPropriete directly on a small frame; the second
 * stores settings in a database, loads them through TSettingBase and lets InitEcran apply them to
 * the same kind of frame. In both, a refused property must throw EEcranParametrable and leave the
 * widget as it was.
 */
#include "ui/session/ecran_parametrable.h"

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/setting_base.h"
#include "testing/foundation/temp_folder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::ui {
namespace {

class EcranParametrableTest : public ::testing::Test {
protected:
    // The object names are the keys: the frame's name becomes Nom() and the children's names are
    // what SetPropriete looks up. The frame is the parent of the three widgets and deletes them,
    // so the raw pointers are valid as long as frame_ lives.
    EcranParametrableTest()
    {
        frame_.setObjectName("FrameEmprunt");
        libelle_ = new QLabel("Emprunt", &frame_);
        libelle_->setObjectName("lblTitre");
        bouton_ = new QPushButton("OK", &frame_);
        bouton_->setObjectName("btnValider");
        saisie_ = new QLineEdit(&frame_);
        saisie_->setObjectName("edtCompte");
    }

    QWidget frame_;
    QLabel* libelle_;
    QPushButton* bouton_;
    QLineEdit* saisie_;
};

TEST_F(EcranParametrableTest, SetsOnlyTheWhitelistedPropertiesOfNamedWidgets)
{
    EcranParametrableWidget ecran(frame_);
    EXPECT_EQ(ecran.Nom(), "FrameEmprunt");
    // The lookup ignores case: "LBLTITRE" finds lblTitre.
    EXPECT_TRUE(ecran.ExisteComposant("LBLTITRE"));
    EXPECT_FALSE(ecran.ExisteComposant("Absent"));

    // The names are those of the settings, not Qt's: Caption sets the text and hint the tool tip.
    // Values arrive as text, so "False" has to be converted to a boolean.
    ecran.SetPropriete("lblTitre", "Caption", "Prêt");
    ecran.SetPropriete("btnValider", "hint", "Enregistre le prêt");
    ecran.SetPropriete("edtCompte", "Enabled", "False");
    EXPECT_EQ(libelle_->text(), "Prêt");
    EXPECT_EQ(bouton_->toolTip(), "Enregistre le prêt");
    EXPECT_FALSE(saisie_->isEnabled());

    // Properties that Qt has but the whitelist lacks, and one neither knows, are refused and
    // change nothing.
    const std::vector<std::pair<std::string, std::string>> refusees = {{"styleSheet", "background: red"},
                                                                       {"echoMode", "0"},
                                                                       {"objectName", "autre"},
                                                                       {"inputMask", "999"},
                                                                       {"Font", "x"}};
    for (const auto& [propriete, valeur] : refusees) {
        SCOPED_TRACE(propriete);
        EXPECT_THROW(ecran.SetPropriete("edtCompte", propriete, valeur), EEcranParametrable);
    }
    EXPECT_TRUE(saisie_->styleSheet().isEmpty());
    EXPECT_EQ(saisie_->objectName(), "edtCompte");
    EXPECT_EQ(saisie_->echoMode(), QLineEdit::Normal);

    // A whitelisted property needs a value of its kind and a widget that has it.
    EXPECT_THROW(ecran.SetPropriete("edtCompte", "Visible", "peut-être"), EEcranParametrable);
    // An unknown widget is an error here, whereas ExisteComposant just answers false for the same
    // name.
    EXPECT_THROW(ecran.SetPropriete("Absent", "Caption", "x"), EEcranParametrable);
}

TEST_F(EcranParametrableTest, InitEcranRefusesASettingOfAPropertyOutsideTheWhitelist)
{
    ardela::testing::TempFolder folder;
    auto bp = data::TQDConnection::CreateLocal((folder.path() / "BP.s3db").string());
    bp->Model = session::CreateModelBaseParametrage("BP");
    bp->Connect();
    auto base = data::TQDConnection::CreateLocal((folder.path() / "membres.s3db").string());
    base->Model = data::CreateModelArdela("membres");
    base->Connect();
    // NomEcran has to equal the object name given to the frame, since that is how the rows are
    // matched to the screen.
    const auto parametre = [&](const std::string& objet, const std::string& propriete,
                               const std::string& valeur) {
        session::TSQLParametre ligne;
        ligne.IdTypeBase = 0;
        ligne.NomEcran = "FrameEmprunt";
        ligne.NomObjet = objet;
        ligne.NomPropriete = propriete;
        ligne.Valeur.Document() = valeur;
        bp->RestClient()->Add(ligne);
    };
    // One allowed setting, then one refused. The button starts as "OK", so reading "Valider" later
    // proves that the first was applied.
    parametre("btnValider", "Caption", "Valider");
    parametre("edtCompte", "StyleSheet", "background: url(file:///etc/passwd)");
    // Both rows are stored before the cache is built and loaded, so that InitEcran meets them.
    session::TSettingBase cache(*bp, 2024, 7, *base, {});
    cache.InitTablesMemoires(nullptr);

    EcranParametrableWidget ecran(frame_);
    EXPECT_THROW(cache.InitEcran(ecran), EEcranParametrable);
    // The exception undoes nothing: the caption applied before the refusal stays, so a screen can
    // be left partly configured.
    EXPECT_EQ(bouton_->text(), "Valider");
    EXPECT_TRUE(saisie_->styleSheet().isEmpty());
}

} // namespace
} // namespace ardela::ui
