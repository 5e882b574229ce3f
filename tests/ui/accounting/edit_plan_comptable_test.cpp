// The official chart editor on the demonstration base: opened from the menu, browsed by class,
// an account's settings validated, and the users' copies rebuilt once the screen is left after a
// change only.
#include "ui/accounting/edit_plan_comptable.h"

#include "accounting/valeurs/outils_budget.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "foundation/core/error_ardela.h"
#include "session/config/suppression_base_ini.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/dialog_info_compte.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Runs the official chart editor in a window on the demonstration base. The helpers prepare the
// previous year and the budget history directly in the base, and read back budgets and users'
// copies there, so a test can compare what the screen shows with what is stored. A change made
// behind the screen's back is followed by DeConnect and Connect where the screen has to read it.
class EditPlanComptableTest : public LocalServerStartupTest {
protected:
    ~EditPlanComptableTest() override { window_.reset(); }

    // Builds a new window at each call and replaces window_, so a test calls it once and keeps the
    // reference. Base() can be used only afterwards, since it goes through window_.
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
    // Writes a picture of the window to the path in ARDELA_CAPTURE. Without that variable it does
    // nothing, and the test results do not depend on it.
    void Capture()
    {
        if (const char* capture = std::getenv("ARDELA_CAPTURE"); capture != nullptr) {
            QApplication::processEvents();
            EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
        }
    }

    // The year before the working one, closed or not; none removes it.
    void AnneePrecedente(std::optional<bool> cloturee)
    {
        auto& rest = Base().RestClient();
        const data::TID annee = Base().AnneeExercice() - 1;
        rest.Delete(data::TSQLExercices::StaticClass(), annee);
        if (cloturee) {
            data::TSQLExercices precedent;
            precedent.ID = annee;
            precedent.Cloturee = *cloturee;
            rest.Add(precedent, true, true);
        }
    }
    void Historique(data::TID exercice, data::TID secteur, const std::string& numero, const char* budget,
                    const char* solde)
    {
        data::TSQLPlanComptableOfficielHistorique ligne;
        ligne.Exercice.value = exercice;
        ligne.Secteur.value = secteur;
        ligne.Numero = numero;
        // A one-digit number stands for a class and is not terminal: "6" is a class total, "6064"
        // an account that can carry a budget.
        ligne.CompteTerminal = numero.size() > 1;
        ligne.Budget = foundation::Money::Parse(budget);
        ligne.SoldeCourant = foundation::Money::Parse(solde);
        Base().RestClient().Add(ligne);
    }
    // Reads the working year's budget from the base. A missing line and a budget of zero both give
    // Money(), so a test for a cleared budget holds whether the tool empties the line or removes
    // it. More than one line for the same sector and account is a failure.
    foundation::Money BudgetDe(data::TID secteur, const std::string& numero)
    {
        const auto lignes = Base().RestClient().RetrieveRows<data::TSQLPlanComptableOfficielHistorique>(
            "(Exercice = ?) AND (Secteur = ?) AND (Numero = ?)",
            {Value(Base().AnneeExercice()), Value(secteur), Value(numero)});
        EXPECT_LE(lignes.size(), 1u);
        return lignes.empty() ? foundation::Money() : lignes.front().Budget;
    }
    // Compares the full text of the item. Null means the item is not in the menu, a result that
    // one test expects for the support entry.
    QAction* ItemDuMenu(TCadreEditPlanComptable& ecran, const QString& texte)
    {
        for (QAction* item : ecran.MenuAction()->actions()) {
            if (item->text() == texte) {
                return item;
            }
        }
        return nullptr;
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
    // Tabs 0 to 7 stand for classes 1 to 8, so tab 6 must show numbers starting with 7. Tab 8
    // shows the whole chart, and returning to it must give the same list in the same order.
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
    // The screen is left while the accounts are changed in the base, and the later Connect makes
    // it read them again.
    ecran.DeConnect(true);
    const Value exercice(Base().AnneeExercice());
    // Both accounts are hidden in the same way and only 706 then gets an entry. The entry is thus
    // the one difference that can explain why 706 comes back and 707 does not.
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
    // Tab 6 is class 7. The test takes the first account listed there and does not rely on a given
    // number.
    ecran.ChoisitClasse(6);
    const auto comptes = ecran.NumerosAffiches();
    ASSERT_FALSE(comptes.empty());
    const std::string numero = comptes.front();
    ASSERT_TRUE(ecran.Selectionne(numero));
    EXPECT_TRUE(ecran.Budget->isEnabled() || ecran.Budget->text().size() > 0);
    ecran.DBEdit4->setText(QStringLiteral("Vente kermesse"));
    // setText alone does not emit textEdited, so the signal is sent by hand to open the edit.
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
    // Validation writes to the official chart only. At this point there may be no copies at all,
    // whereas after DeConnect at least one must exist and carry the new label.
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
    // Leaving with an edit open asks a question. Cancel makes DeConnect throw EAbort, which stops
    // the departure before anything is undone: the screen stays connected and the typed text is
    // kept.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    EXPECT_THROW(ecran.DeConnect(false), foundation::EAbort);
    EXPECT_TRUE(ecran.Connecter());
    EXPECT_TRUE(ecran.EnEdition());
    EXPECT_EQ(ecran.DBEdit4->text(), QStringLiteral("En cours"));
    // With true the screen is left although the edit is still open, and no reply is queued for a
    // question.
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
    // Perso = 1 marks a keyword that is not the user's own, while one added from the screen gets
    // 0. The value reads the opposite way to the field's name, and the removal below depends on
    // it.
    reference.Perso = 1;
    Base().RestClient().Add(reference);
    const auto motsDe706 = [&] {
        return Base().RestClient().RetrieveRows<data::TSQLListemotsclefs>("(NumeroPlanOfficiel = ?)",
                                                                          {Value("706")});
    };
    // Counted after the reference keyword is stored, so that one is included. The user's keyword
    // brings the count to avant + 1, and its removal must bring it back to avant.
    const auto avant = motsDe706().size();
    interaction_.QueueInput(std::string("Fête d'été"));
    QTest::mouseClick(ecran.AjouteMotClef, Qt::LeftButton);
    auto mots = motsDe706();
    ASSERT_EQ(mots.size(), avant + 1);
    const auto ajoute =
        std::find_if(mots.begin(), mots.end(), [](const auto& m) { return m.Mot1 == "Fête d'été"; });
    ASSERT_NE(ajoute, mots.end());
    EXPECT_EQ(ajoute->Mot2, "(perso)");
    // Mottri1 holds the word in capitals without accents, while Mot1 keeps it as typed: "Fête
    // d'été" gives "FETE D'ETE".
    EXPECT_EQ(ajoute->Mottri1, "FETE D'ETE");
    EXPECT_EQ(ajoute->Perso, 0);

    // Finds a keyword's row by the beginning of its first cell, or returns -1. It is called again
    // before each use because adding or removing a keyword can move the rows.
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
    // The refusal is checked twice: by the message and by the count, which still includes both the
    // reference and the user's keyword.
    QTest::mouseClick(ecran.SupprimeMotClef, Qt::LeftButton);
    EXPECT_THAT(interaction_.asked().back().text,
                ::testing::HasSubstr("Impossible de supprimer les entrées non personnelles"));
    EXPECT_EQ(motsDe706().size(), avant + 1);
    ecran.JvDBGrid1->setCurrentCell(ligneDe(QStringLiteral("Fête d'été")), 0);
    QTest::mouseClick(ecran.SupprimeMotClef, Qt::LeftButton);
    EXPECT_EQ(motsDe706().size(), avant);
    EXPECT_LT(ligneDe(QStringLiteral("Fête d'été")), 0);
}

TEST_F(EditPlanComptableTest, TheBudgetToolsFillTheWorkingSectorFromTheYearBefore)
{
    auto& ecran = Ouvre();
    const data::TID annee = Base().AnneeExercice();
    const data::TID secteur = Base().SecteurCourant();
    constexpr data::TID kAutreSecteur = 999;
    auto* recopie = ItemDuMenu(ecran, QStringLiteral("Recopie le budget de l'exercice précédent"));
    auto* realise = ItemDuMenu(
        ecran, QStringLiteral("Initialiser le budget avec les informations de l'année précedente"));
    ASSERT_NE(recopie, nullptr);
    ASSERT_NE(realise, nullptr);
    EXPECT_EQ(ItemDuMenu(ecran, QStringLiteral("Reset compte nominatif non conforme (assistance)")), nullptr)
        << "for the support team only";

    // Without the previous year there is nothing to copy from, so the tool only shows its message.
    // The year is then added open, which is enough for the tools to work.
    AnneePrecedente(std::nullopt);
    recopie->trigger();
    EXPECT_EQ(interaction_.asked().back().text,
              "Ce menu n'est utilisable que si l'ancien exercice est présent dans la base");

    AnneePrecedente(false);
    // Each row gives the account, last year's budget and last year's balance. The first tool uses
    // the budgets, the second the balances. Rows 6 and 7 hold the class totals, 10,000 and 8,000,
    // against which the second tool measures its threshold.
    for (const auto& [numero, budget, solde] :
         std::vector<std::tuple<std::string, const char*, const char*>>{{"6", "0", "10000"},
                                                                        {"7", "0", "8000"},
                                                                        {"6064", "1000", "50"},
                                                                        {"6063", "0", "5000"},
                                                                        {"706", "200", "8000"}}) {
        Historique(annee - 1, secteur, numero, budget, solde);
    }
    // These three lines show which rows the tools may touch. The 4,000 of another sector must not
    // be added to the working one, the 55 already in the working sector must be cleared, and the
    // 77 of the other sector must stay.
    Historique(annee - 1, kAutreSecteur, "6064", "4000", "0");
    Historique(annee, secteur, "6068", "55", "0");
    Historique(annee, kAutreSecteur, "6064", "77", "0");

    interaction_.QueueAnswer(foundation::Answer::Cancel);
    recopie->trigger();
    EXPECT_EQ(BudgetDe(secteur, "6068"), foundation::Money::Parse("55")) << "cancelled";

    interaction_.QueueAnswer(foundation::Answer::Ok);
    // The variation applies to last year's budgets: 1,000 less 10 % gives 900 for 6064, and 200
    // gives 180 for 706.
    interaction_.QueueInput(std::string("-10 %"));
    recopie->trigger();
    EXPECT_EQ(BudgetDe(secteur, "6064"), foundation::Money::Parse("900"));
    EXPECT_EQ(BudgetDe(secteur, "706"), foundation::Money::Parse("180"));
    EXPECT_EQ(BudgetDe(secteur, "6068"), foundation::Money()) << "the sector's other budgets are cleared";
    EXPECT_EQ(BudgetDe(kAutreSecteur, "6064"), foundation::Money::Parse("77"))
        << "another sector is left alone";

    interaction_.QueueAnswer(foundation::Answer::Ok);
    // Two inputs are asked in order: the variation, then the threshold as a share of the class
    // total. With 0 % and 1 %, class 6 has a limit of 100, so 6064 with 50 is dropped and 6063
    // keeps 5,000. Class 7 has a limit of 80, so 706 keeps 8,000.
    interaction_.QueueInput(std::string("0%"));
    interaction_.QueueInput(std::string("1%"));
    realise->trigger();
    EXPECT_EQ(interaction_.asked().back().text, "Fait");
    EXPECT_EQ(BudgetDe(secteur, "6064"), foundation::Money()) << "50 is below 1 % of the class's 10 000";
    EXPECT_EQ(BudgetDe(secteur, "6063"), foundation::Money::Parse("5000"));
    EXPECT_EQ(BudgetDe(secteur, "706"), foundation::Money::Parse("8000"));
    EXPECT_EQ(BudgetDe(kAutreSecteur, "6064"), foundation::Money::Parse("77"));
    // Replies and inputs left in the queue would mean that a tool asked fewer questions than
    // expected.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(EditPlanComptableTest, BankDetailsAreKeptForBankAccountsOnlyAndOnlyWhenValidated)
{
    auto& ecran = Ouvre();
    // The previous year is replaced by a closed one while the screen is open, so the screen is
    // disconnected and connected again to work from that state.
    AnneePrecedente(true);
    ecran.DeConnect(true);
    ecran.Connect(window_->Base(), {});
    ASSERT_TRUE(ecran.Selectionne("706"));
    EXPECT_FALSE(ecran.EditBanque->isEnabled()) << "not a bank or cash account";
    ASSERT_TRUE(ecran.Selectionne("512"));
    ASSERT_TRUE(ecran.EditBanque->isEnabled());
    // Schedules the filling of the next dialog and must be called before the click that opens it,
    // since that click returns only once the dialog is closed. The inner lambda copies its values
    // because remplit has ended by the time it runs. The iban pointer stays valid because the
    // callers pass string literals.
    const auto remplit = [](const char* iban, bool valide) {
        QTimer::singleShot(0, [iban, valide] {
            auto* boite = dynamic_cast<TDialog_InfoCompte*>(QApplication::activeModalWidget());
            ASSERT_NE(boite, nullptr);
            EXPECT_EQ(boite->windowTitle(), "POUR LE COMPTE : 512");
            boite->Iban->setText(QString::fromUtf8(iban));
            boite->NumCompte->setText(QStringLiteral("00012345678"));
            (valide ? boite->BPValider : boite->BPAnnuler)->click();
        });
    };
    remplit("FR76 3000 2005 5000", false);
    ecran.EditBanque->click();
    // Read from the base and not from the dialog, so this tells whether the cancelled input was
    // stored.
    EXPECT_EQ(session::TInfoBanque::Lit(Base().RestClient(), "512").Iban, "") << "ANNULER writes nothing";
    remplit("FR76 3000 2005 5000", true);
    ecran.EditBanque->click();
    const auto banque = session::TInfoBanque::Lit(Base().RestClient(), "512");
    EXPECT_EQ(banque.Iban, "FR76 3000 2005 5000");
    EXPECT_EQ(banque.NumCompte, "00012345678");
    // The third opening checks the way back: the dialog has to start with the stored IBAN. It is
    // then cancelled, so that the modal loop ends.
    QTimer::singleShot(0, [] {
        auto* boite = dynamic_cast<TDialog_InfoCompte*>(QApplication::activeModalWidget());
        ASSERT_NE(boite, nullptr);
        EXPECT_EQ(boite->Iban->text(), "FR76 3000 2005 5000") << "found again";
        boite->BPAnnuler->click();
    });
    ecran.EditBanque->click();
}

TEST_F(EditPlanComptableTest, TheNominativeResetIsRefusedOutsideTheSupportTeam)
{
    // The screen itself is not used. Opening it gives the window, and through it the base of a
    // user outside the support team.
    Ouvre();
    auto& rest = Base().RestClient();
    auto comptes = rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(
        "(Numero = ?) AND (Exercice = ?)", {Value("401"), Value(Base().AnneeExercice())});
    ASSERT_EQ(comptes.size(), 1u);
    comptes[0].Nominatif = true;
    rest.Update(comptes[0], {"Nominatif"});
    EXPECT_THROW(accounting::ResetCompteNominatifNonConforme(Base()), foundation::Error);
    // The record is read again over the local copy. Without this the last check would only see the
    // true set by the test, not what the refused reset left in the base.
    rest.Retrieve(comptes[0].ID, comptes[0]);
    EXPECT_TRUE(comptes[0].Nominatif);
}

} // namespace
} // namespace ardela::ui
