#include "ui/session/ecran_parametrable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

class EcranParametrableTest : public ::testing::Test {
protected:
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
    EXPECT_TRUE(ecran.ExisteComposant("LBLTITRE"));
    EXPECT_FALSE(ecran.ExisteComposant("Absent"));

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
    EXPECT_THROW(ecran.SetPropriete("Absent", "Caption", "x"), EEcranParametrable);
}

TEST_F(EcranParametrableTest, InitEcranStopsAtAPropertyOutsideTheWhitelist)
{
    std::vector<std::unique_ptr<data::TSQLRecord>> lignes;
    const auto ligne = [&](const std::string& objet, const std::string& propriete,
                           const std::string& valeur) {
        auto parametre = std::make_unique<session::TSQLParametre>();
        parametre->NomEcran = "FrameEmprunt";
        parametre->NomObjet = objet;
        parametre->NomPropriete = propriete;
        parametre->Valeur = valeur;
        lignes.push_back(std::move(parametre));
    };
    ligne("btnValider", "Caption", "Valider");
    ligne("edtCompte", "StyleSheet", "background: red");
    ligne("lblTitre", "Caption", "jamais");
    EcranParametrableWidget ecran(frame_);
    EXPECT_THROW(session::AppliqueParametresEcran(lignes, ecran), EEcranParametrable);
    EXPECT_EQ(bouton_->text(), "Valider");
    EXPECT_TRUE(saisie_->styleSheet().isEmpty());
}

} // namespace
} // namespace ardela::ui
