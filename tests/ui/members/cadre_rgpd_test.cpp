// Screen 21 on the demonstration base of a fresh local server: its opening refreshes the
// register from the reference base once a day, its pages type and save rows, and the printed
// register lists the activities of the register with their measures and data items.
#include "ui/members/cadre_rgpd.h"

#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "session/config/info_config.h"
#include "session/reports/report_base.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/reports/texte_pdf.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using data::TSQLRGPDDonnee;
using data::TSQLRGPDTraitement;
using foundation::Value;
using namespace login_steps;

// Drives the RGPD screen inside a real main window and checks its effects through the REST client
// of that window's base. The window is built on the first opening of a test and kept, so a second
// opening happens in the same session on the same data. One test follows the daily refresh and the
// forced one; the other types a processing, saves it, links an item to it and reads back the text
// of the exported register. Steps build on each other, so the order inside a test matters.
class CadreRGPDTest : public LocalServerStartupTest {
protected:
    // The window is destroyed here, while what the base fixture owns, such as interaction_ and
    // home_, still exists.
    ~CadreRGPDTest() override { window_.reset(); }

    // Dereferences the window without a check, so Ouvre must have run before the first call.
    session::TBase& Base() { return *BaseDe(*window_); }

    TCadreRGPDDetail& Ouvre()
    {
        // Only the first call builds the window. The frames are registered before the factory is
        // moved into it, and later calls go straight to the menu action.
        if (!window_) {
            FabriqueCadres fabrique;
            RegisterShellFrames(fabrique);
            RegisterCadreRGPD(fabrique);
            window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
            window_->resize(1280, 900);
        }
        window_->Menus().Action("actRGPD")->trigger();
        // Lets the events queued by the opening run before the current frame is read.
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadreRGPDDetail*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }

    // Searches the children of parent by object name and by type. A missing control throws with
    // its name, which gtest reports as a failure, instead of leaving a null pointer to be
    // dereferenced.
    template <class T>
    T& Controle(QWidget& parent, const char* nom)
    {
        auto* controle = parent.findChild<T*>(QString::fromUtf8(nom));
        if (controle == nullptr) {
            throw std::runtime_error(std::string("pas de contrôle ") + nom);
        }
        return *controle;
    }

    // With ARDELA_CAPTURE set to a folder, the window's picture under that name.
    void Capture(const char* nom)
    {
        QApplication::processEvents();
        if (const char* dossier = std::getenv("ARDELA_CAPTURE")) {
            window_->grab().save(QString::fromUtf8(dossier) + "/" + nom + ".png");
        }
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(CadreRGPDTest, OpeningRefreshesTheRegisterOnceADayFromTheShippedReference)
{
    auto& ecran = Ouvre();
    EXPECT_EQ(window_->EcranActif(), TCadreRGPDDetail::kNumeroEcran);
    auto& rest = Base().RestClient();
    // The filter keeps the rows with a positive reference number, which are the ones counted as
    // shipped.
    const auto items = rest.RetrieveRows<TSQLRGPDDonnee>("IdRGPDDonneeBP>0", {});
    const auto traitements = rest.RetrieveRows<TSQLRGPDTraitement>("IdRGPDTraitementBP>0", {});
    EXPECT_GE(items.size(), 30U) << "the shipped items";
    EXPECT_GE(traitements.size(), 3U) << "the shipped processings";
    EXPECT_FALSE(rest.RetrieveRows<data::TSQLRGPDTraitementDonnee>("", {}).empty());
    const auto date = Base().InfoConfig().DateHeure("RGPDLastMiseAJourData");
    // The stored date may lie less than 0.01 behind the base's present time, which ties it to the
    // opening just made and not to an older refresh.
    EXPECT_GT(date.Value(), Base().Maintenant().Value() - 0.01);
    Capture("rgpd-informations");

    // a second opening within the day leaves the register as the user left it
    auto item = items.front();
    item.Finalite = "Changée à la main";
    rest.Update(item);
    Ouvre();
    TSQLRGPDDonnee relu;
    ASSERT_TRUE(rest.Retrieve(item.ID, relu));
    EXPECT_EQ(relu.Finalite, "Changée à la main");
    // the menu item forces it: the item is not personalised, it gets the reference's text back
    dynamic_cast<TCadreRGPDDetail*>(window_->CadreEnCours())->ActionForceMiseAJour->trigger();
    ASSERT_TRUE(rest.Retrieve(item.ID, relu));
    EXPECT_EQ(relu.Finalite, items.front().Finalite);
    (void)ecran;
}

TEST_F(CadreRGPDTest, PagesListTheirRowsAndAProcessingIsTypedSavedAndPrinted)
{
    auto& ecran = Ouvre();
    ecran.pgcRGPD->setCurrentWidget(ecran.TSCategories);
    // The grid is asked for once its page is the current one, and ASSERT stops the test before a
    // null grid is used.
    ASSERT_NE(ecran.GrilleCategorie(), nullptr);
    EXPECT_GE(ecran.GrilleCategorie()->RecordCount(), 2) << "Personne and Famille";
    Capture("rgpd-categories");
    ecran.pgcRGPD->setCurrentWidget(ecran.TSDonnees);
    ASSERT_NE(ecran.GrilleDonnee(), nullptr);
    EXPECT_GE(ecran.GrilleDonnee()->RecordCount(), 30);
    EXPECT_FALSE(ecran.ActionsDonnee.Effacer->isEnabled()) << "a native item cannot be deleted";
    Capture("rgpd-donnees");

    ecran.pgcRGPD->setCurrentWidget(ecran.TSTraitements);
    ASSERT_NE(ecran.GrilleTraitement(), nullptr);
    // The starting count comes from the grid but is compared below with the rows on the server, so
    // it also checks that the grid lists them all. Two refused saves must leave it as it is, and
    // the accepted one must give avant + 1.
    const int avant = ecran.GrilleTraitement()->RecordCount();
    EXPECT_TRUE(ecran.ActionImprimerTraitement->isEnabled());
    ecran.ActionsTraitement.Nouvelle->trigger();
    EXPECT_FALSE(ecran.ActionsTraitement.Nouvelle->isEnabled());
    EXPECT_TRUE(ecran.ActionsTraitement.Valider->isEnabled());
    // no name: refused, marked, nothing saved
    ecran.ActionsTraitement.Valider->trigger();
    EXPECT_EQ(interaction_.Dialogs().back().text,
              "Vous devez indiquer des valeurs pour les champs en erreur");
    EXPECT_EQ(Base().RestClient().RetrieveRows<TSQLRGPDTraitement>("", {}).size(),
              static_cast<std::size_t>(avant));
    Controle<QPlainTextEdit>(ecran, "NomTraitement").setPlainText("Chorale paroissiale");
    Controle<QCheckBox>(ecran, "IsEnCours").setChecked(true);
    Controle<QCheckBox>(ecran, "chkChiffrementDonnees").setChecked(true);
    Controle<QPlainTextEdit>(ecran, "ChiffrementDonnees").setPlainText("Disque chiffré");
    // checked without a text: no measure to save
    Controle<QCheckBox>(ecran, "chkTracabilite").setChecked(true);
    ecran.ActionsTraitement.Valider->trigger();
    // The name is filled in by now, so the checked measure without a text is what stops this save.
    EXPECT_EQ(Base().RestClient().RetrieveRows<TSQLRGPDTraitement>("", {}).size(),
              static_cast<std::size_t>(avant));
    Controle<QCheckBox>(ecran, "chkTracabilite").setChecked(false);
    ecran.ActionsTraitement.Valider->trigger();
    const auto chorale = Base().RestClient().RetrieveRows<TSQLRGPDTraitement>("NomTraitement=?",
                                                                              {Value("Chorale paroissiale")});
    ASSERT_EQ(chorale.size(), 1U);
    EXPECT_EQ(chorale[0].ChiffrementDonnees, "Disque chiffré");
    // The box was unchecked before the save, so no text is stored for this measure.
    EXPECT_TRUE(chorale[0].MesureTracabilite.empty());
    EXPECT_TRUE(chorale[0].IsEnCours);
    // No step of the test sets this flag; it has to come from the screen.
    EXPECT_TRUE(chorale[0].IsPersonnalise);
    EXPECT_EQ(ecran.GrilleTraitement()->RecordCount(), avant + 1);
    EXPECT_TRUE(ecran.ActionsTraitement.Nouvelle->isEnabled());

    // its data: one available item linked
    ASSERT_NE(ecran.GrilleDonneesDispo(), nullptr);
    EXPECT_EQ(ecran.GrilleTraitementDonnee()->RecordCount(), 0);
    // Counted before the link is made: the item must leave this list, giving disponibles - 1, as
    // it enters the other.
    const int disponibles = ecran.GrilleDonneesDispo()->RecordCount();
    EXPECT_GT(disponibles, 0);
    ecran.GrilleDonneesDispo()->SetFocusedRowIndex(0);
    ecran.GrilleDonneesDispo()->SelectFocuced();
    // Called by hand because no events are processed between selecting the row and triggering the
    // action.
    ecran.ALCadreDeailUpdate();
    ecran.ActionAjouteDonnees->trigger();
    EXPECT_EQ(ecran.GrilleTraitementDonnee()->RecordCount(), 1);
    EXPECT_EQ(ecran.GrilleDonneesDispo()->RecordCount(), disponibles - 1);
    ecran.pgcRGPDTraitement->setCurrentIndex(2);
    Capture("rgpd-traitement-donnees");
    ecran.pgcRGPDTraitement->setCurrentIndex(3);
    Capture("rgpd-traitements");

    // the printed register: the activities of the register, with their measures and items
    Rendu rendu;
    // rendu is declared first and so outlives installe, as locals are destroyed in reverse order.
    const ScopedReportRenderer installe(rendu);
    ecran.ActionImprimerRegistre->trigger();
    // If no preview was made, the text of the last dialog is printed with the failure, which tells
    // why printing was refused.
    ASSERT_EQ(rendu.apercus.size(), 1U)
        << (interaction_.Dialogs().empty() ? "" : interaction_.Dialogs().back().text);
    const std::string pdf = (home_.path() / "registre.pdf").string();
    // The preview count says nothing of the content, so the same report is exported to a file and
    // its text is searched.
    ASSERT_TRUE(Base().Report().ExportPDF(pdf, true));
    const std::string texte = TexteDuPdf(pdf);
    EXPECT_NE(texte.find("Registre des activités de traitement"), std::string::npos) << texte;
    EXPECT_NE(texte.find("Chorale paroissiale"), std::string::npos) << texte;
    // A checked measure prints as "Oui : " followed by its text, here the one typed for
    // ChiffrementDonnees.
    EXPECT_NE(texte.find("Oui : Disque chiffré"), std::string::npos) << texte;
    EXPECT_NE(texte.find("Données traitées"), std::string::npos) << texte;
    // the activities outside the register are not printed
    for (const auto& autre :
         Base().RestClient().RetrieveRows<TSQLRGPDTraitement>("IsEnCours=?", {Value(false)})) {
        EXPECT_EQ(texte.find(autre.NomTraitement), std::string::npos) << autre.NomTraitement;
    }
}

} // namespace
} // namespace ardela::ui
