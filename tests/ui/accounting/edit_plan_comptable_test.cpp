// The official chart editor on the demonstration base: opened from the menu, browsed by class,
// an account's settings validated, and the users' copies rebuilt once the screen is left after a
// change only.
#include "ui/accounting/edit_plan_comptable.h"

#include "data/model/records_accounting.h"
#include "foundation/core/error_ardela.h"
#include "session/roles/role_comptable.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

class EditPlanComptableTest : public LocalServerStartupTest {
protected:
    ~EditPlanComptableTest() override { window_.reset(); }

    TCadreEditPlanComptable& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterEditPlanComptable(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 800);
        QAction* menu = window_->Menus().Action("PlanEditSimplifie");
        EXPECT_TRUE(menu->isVisible());
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadreEditPlanComptable*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    session::IBaseComptable& Base() { return *window_->Base(); }
    std::vector<data::TSQLPlanComptableOfficielUser> Copies(const std::string& numero)
    {
        return Base().RestClient().RetrieveRows<data::TSQLPlanComptableOfficielUser>(
            "(Numero = ?) AND (Exercice = ?)", {Value(numero), Value(Base().AnneeExercice())});
    }
    void Capture()
    {
        if (const char* capture = std::getenv("ARDELA_CAPTURE"); capture != nullptr) {
            QApplication::processEvents();
            EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
        }
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(EditPlanComptableTest, TheClassTabsShowTheTerminalAccountsOfTheirClassOnly)
{
    auto& ecran = Ouvre();
    EXPECT_EQ(ecran.TabControl1->count(), 9);
    EXPECT_EQ(ecran.TabControl1->currentIndex(), 8) << "every class first";
    const auto tous = ecran.NumerosAffiches();
    ASSERT_FALSE(tous.empty());
    for (int classe = 0; classe < 8; ++classe) {
        ecran.ChoisitClasse(classe);
        const std::string prefixe = std::to_string(classe + 1);
        for (const auto& numero : ecran.NumerosAffiches()) {
            EXPECT_TRUE(numero.starts_with(prefixe)) << numero << " in tab " << classe;
        }
    }
    ecran.ChoisitClasse(8);
    EXPECT_EQ(ecran.NumerosAffiches(), tous);
}

TEST_F(EditPlanComptableTest, AHiddenAccountWithEntriesIsShownAgain)
{
    auto& ecran = Ouvre();
    ecran.DeConnect(true);
    const Value exercice(Base().AnneeExercice());
    for (const char* numero : {"706", "707"}) {
        auto compte = Base().RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
            "(Numero = ?) AND (Exercice = ?)", {Value(numero), exercice});
        ASSERT_EQ(compte.size(), 1u) << numero;
        compte[0].Visible = false;
        Base().RestClient().Update(compte[0], {"Visible"});
    }
    data::TSQLEcriture ligne;
    ligne.Compte = "706";
    ligne.Exercice.value = Base().AnneeExercice();
    Base().RestClient().Add(ligne);
    ecran.Connect(window_->Base(), {});
    const auto affiches = ecran.NumerosAffiches();
    EXPECT_THAT(affiches, ::testing::Contains("706")) << "it generated an entry";
    EXPECT_THAT(affiches, ::testing::Not(::testing::Contains("707")));
}

TEST_F(EditPlanComptableTest, AValidatedLabelReachesTheCopiesOnceTheScreenIsLeft)
{
    auto& ecran = Ouvre();
    ecran.ChoisitClasse(6);
    const auto comptes = ecran.NumerosAffiches();
    ASSERT_FALSE(comptes.empty());
    const std::string numero = comptes.front();
    ASSERT_TRUE(ecran.Selectionne(numero));
    EXPECT_TRUE(ecran.Budget->isEnabled() || ecran.Budget->text().size() > 0);
    ecran.DBEdit4->setText(QStringLiteral("Vente kermesse"));
    emit ecran.DBEdit4->textEdited(ecran.DBEdit4->text());
    ASSERT_TRUE(ecran.EnEdition());
    EXPECT_TRUE(ecran.BPValider->isEnabled());
    EXPECT_FALSE(ecran.TabControl1->isEnabled()) << "the tabs wait for the edit";
    Capture();
    ecran.Valider();
    EXPECT_FALSE(ecran.EnEdition());
    auto officiel = Base().RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
        "(Numero = ?) AND (Exercice = ?)", {Value(numero), Value(Base().AnneeExercice())});
    ASSERT_EQ(officiel.size(), 1u);
    EXPECT_EQ(officiel[0].LibelleAuto, "Vente kermesse");
    for (const auto& copie : Copies(numero)) {
        EXPECT_NE(copie.LibelleAuto, "Vente kermesse") << "not before the screen is left";
    }
    ecran.DeConnect(false);
    const auto copies = Copies(numero);
    ASSERT_FALSE(copies.empty());
    for (const auto& copie : copies) {
        EXPECT_EQ(copie.LibelleAuto, "Vente kermesse");
    }
}

TEST_F(EditPlanComptableTest, LeavingWithAPendingEditAndCancelKeepsTheScreenAndTheEdit)
{
    auto& ecran = Ouvre();
    ecran.DBEdit4->setText(QStringLiteral("En cours"));
    emit ecran.DBEdit4->textEdited(ecran.DBEdit4->text());
    ASSERT_TRUE(ecran.EnEdition());
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    EXPECT_THROW(ecran.DeConnect(false), foundation::EAbort);
    EXPECT_TRUE(ecran.Connecter());
    EXPECT_TRUE(ecran.EnEdition());
    EXPECT_EQ(ecran.DBEdit4->text(), QStringLiteral("En cours"));
    ecran.DeConnect(true);
    EXPECT_FALSE(ecran.Connecter());
}

TEST_F(EditPlanComptableTest, OnlyTheKeywordsOfTheUserCanBeRemoved)
{
    auto& ecran = Ouvre();
    ecran.ChoisitClasse(6);
    ASSERT_TRUE(ecran.Selectionne("706"));
    data::TSQLListemotsclefs reference;
    reference.Mot1 = "Billetterie";
    reference.Mot2 = "spectacle";
    reference.Mottri1 = "BILLETTERIE";
    reference.NumeroPlanOfficiel = "706";
    reference.Perso = 1;
    Base().RestClient().Add(reference);
    const auto motsDe706 = [&] {
        return Base().RestClient().RetrieveRows<data::TSQLListemotsclefs>("(NumeroPlanOfficiel = ?)",
                                                                          {Value("706")});
    };
    const auto avant = motsDe706().size();
    interaction_.QueueInput(std::string("Fête d'été"));
    QTest::mouseClick(ecran.AjouteMotClef, Qt::LeftButton);
    auto mots = motsDe706();
    ASSERT_EQ(mots.size(), avant + 1);
    const auto ajoute =
        std::find_if(mots.begin(), mots.end(), [](const auto& m) { return m.Mot1 == "Fête d'été"; });
    ASSERT_NE(ajoute, mots.end());
    EXPECT_EQ(ajoute->Mot2, "(perso)");
    EXPECT_EQ(ajoute->Mottri1, "FETE D'ETE");
    EXPECT_EQ(ajoute->Perso, 0);

    const auto ligneDe = [&](const QString& debut) {
        for (int ligne = 0; ligne < ecran.JvDBGrid1->rowCount(); ++ligne) {
            if (ecran.JvDBGrid1->item(ligne, 0)->text().startsWith(debut)) {
                return ligne;
            }
        }
        return -1;
    };
    ASSERT_GE(ligneDe(QStringLiteral("Billetterie")), 0) << "the keywords of the root are shown";
    ecran.JvDBGrid1->setCurrentCell(ligneDe(QStringLiteral("Billetterie")), 0);
    QTest::mouseClick(ecran.SupprimeMotClef, Qt::LeftButton);
    EXPECT_THAT(interaction_.asked().back().text,
                ::testing::HasSubstr("Impossible de supprimer les entrées non personnelles"));
    EXPECT_EQ(motsDe706().size(), avant + 1);
    ecran.JvDBGrid1->setCurrentCell(ligneDe(QStringLiteral("Fête d'été")), 0);
    QTest::mouseClick(ecran.SupprimeMotClef, Qt::LeftButton);
    EXPECT_EQ(motsDe706().size(), avant);
    EXPECT_LT(ligneDe(QStringLiteral("Fête d'été")), 0);
}

} // namespace
} // namespace ardela::ui
