// The new-account wizard on the demonstration base, through each of its routes, and the chart
// editor's "Nouveau" with the corrections it makes after an addition.
#include "ui/accounting/assistant_nouveau_compte.h"

#include "accounting/charts/gestion_plan.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_droits_secteur.h"
#include "data/orm/sql_batch.h"
#include "session/contexts/contexte_utilisateur.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/accounting/edit_plan_comptable.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gmock/gmock.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Answer;
using foundation::Value;
using Form = TAssistantNouveauCompteForm;

// The helpers set up and read the chart directly through the base's `RestClient`, so a test can
// put an account into a state without the wizard and afterwards check what was stored instead of
// what the form displays.
class AssistantNouveauCompte : public DemoComptaTest {
protected:
    void SetUp() override { Fenetre(); }
    data::TSQLPlanComptableOfficiel Compte(const std::string& numero)
    {
        data::TSQLPlanComptableOfficiel compte;
        // The chart has one row per account and fiscal year, hence the second condition. The
        // result of the search is not looked at: an account that is absent comes back as a blank
        // record with ID 0, which the tests use to check absence.
        Base().RestClient().Retrieve("(Numero=?) AND (Exercice=?)",
                                     {Value(numero), Value(Base().AnneeExercice())}, compte);
        return compte;
    }
    void Change(const std::string& numero, bool visible, bool terminal)
    {
        auto compte = Compte(numero);
        ASSERT_NE(compte.ID, 0) << numero;
        compte.Visible = visible;
        compte.CompteTerminal = terminal;
        // Writes these two fields and leaves the rest of the row as the demonstration base has it.
        Base().RestClient().Update(compte, {"Visible", "CompteTerminal"});
    }
    void Efface(const std::string& numero)
    {
        Base().RestClient().Delete(data::TSQLPlanComptableOfficiel::StaticClass(), Compte(numero).ID);
    }
    // Adds an expense entry that uses the account as its article. Its ID lets a test see later,
    // through `Article`, whether the wizard moved the entry to another account.
    data::TID Saisie(const std::string& article)
    {
        auto& base = Base();
        data::TSQLSaisie saisie;
        saisie.Libelle = "Achat";
        saisie.CodeArticle = article;
        saisie.ModePaiement = "512";
        saisie.Origine = foundation::TTypeOperation::C_OPERATION_DEPENSE;
        saisie.Exercice.value = base.AnneeExercice();
        saisie.Secteur.value = base.SecteurCourant();
        saisie.DateOperation = base.DebutExercice();
        return base.RestClient().Add(saisie);
    }
    std::string Article(data::TID id)
    {
        // Read again from the store, since the wizard changes the row and not the record `Saisie`
        // filled.
        data::TSQLSaisie saisie;
        Base().RestClient().Retrieve(id, saisie);
        return saisie.CodeArticle;
    }
    // The wizard on the selection page with the account chosen.
    void Choisit(Form& form, const std::string& numero)
    {
        // Goes from the first page to the selection, then one page further. That last page is left
        // for the test to assert, because it depends on the account: the simple page, the one for
        // existing sub-accounts, or the one for official sub-accounts. A failed assertion here
        // ends this helper only.
        form.Suivant();
        ASSERT_EQ(form.PageCourante(), Form::SelectComptePage);
        ASSERT_TRUE(form.Selectionne(numero)) << numero << " is offered";
        form.Suivant();
    }
    void Capture(QWidget& fenetre, const char* nom)
    {
        // Without the variable nothing is shown or saved, so the tests do not depend on it. Events
        // are processed before the grab to let the window lay itself out and paint.
        if (const char* dossier = std::getenv("ARDELA_CAPTURE_DIR"); dossier != nullptr) {
            fenetre.show();
            QApplication::processEvents();
            fenetre.grab().save(QString::fromLocal8Bit(dossier) + "/" + nom + ".png", "PNG");
        }
    }
};

TEST_F(AssistantNouveauCompte, AHiddenAccountWithoutSubAccountsIsActivatedAlone)
{
    Change("7542", false, false);
    Form form(nullptr, Base(), "7542");
    Choisit(form, "7542");
    ASSERT_EQ(form.PageCourante(), Form::CompteSimplePage);
    EXPECT_THAT(form.TexteCompteSimple->text().toStdString(), ::testing::HasSubstr("va être ajouté"));
    // Neither route is chosen in advance, so the user has to decide before going on.
    EXPECT_FALSE(form.RBSimple->isChecked() || form.RBSousCompte->isChecked());
    form.RBSimple->click();
    EXPECT_TRUE(form.btnSuivant->isEnabled());
    Capture(form, "nouveau-compte-simple");
    form.Suivant();
    EXPECT_EQ(form.PageCourante(), Form::EndPage);
    EXPECT_TRUE(form.Modifie());
    const auto compte = Compte("7542");
    EXPECT_TRUE(compte.Visible && compte.CompteTerminal);
}

TEST_F(AssistantNouveauCompte, StartingFromAPersonalAccountTheListStandsOnItsOfficialAccount)
{
    accounting::TGestionPlan plan(Base());
    // The personal number is padded to four digits behind the account filled up to six: 401
    // becomes 401000, and 3 becomes 0003, hence 4010000003.
    ASSERT_EQ(plan.AddComptePerso("401", 3, "Fournisseur Durand", false), "4010000003");
    Form form(nullptr, Base(), "4010000003");
    form.Suivant();
    EXPECT_EQ(form.CompteCourant(), "401");
}

TEST_F(AssistantNouveauCompte, TwoSubAccountsTakeTheFreeNumbersAndTheUsesMoveOnlyWhenTheAccountStoodAlone)
{
    accounting::TGestionPlan plan(Base());
    // Recorded while 401 has no personal sub-account; the end of the test checks that the entry
    // did not follow the new ones.
    const data::TID achat = Saisie("401");
    ASSERT_EQ(plan.AddComptePerso("401", 1, "Fournisseur un", false), "4010000001");
    ASSERT_EQ(plan.AddComptePerso("401", 3, "Fournisseur trois", false), "4010000003");
    Form form(nullptr, Base(), "401");
    Choisit(form, "401");
    ASSERT_EQ(form.PageCourante(), Form::MultiSousComptePage) << "sub-accounts are there";
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), Form::AjouterDesSousComptePage);
    EXPECT_EQ(form.SENbSousCompte->value(), 2);
    ASSERT_EQ(form.GrilleNewCompte->rowCount(), 2);
    const auto libres = form.NumerosPersoOfferts();
    ASSERT_GE(libres.size(), 2u);
    // 0001 and 0003 are taken, so the offer begins in the gap, with 0002, and continues at 0004.
    EXPECT_EQ(libres[0], "0002");
    EXPECT_EQ(libres[1], "0004");
    form.SetNouveauSousCompte(0, "0002", "Fournisseur deux");
    // The same number twice on purpose. It is refused before the confirmation, which is why no
    // answer is queued yet.
    form.SetNouveauSousCompte(1, "0002", "Fournisseur quatre");
    form.Suivant();
    EXPECT_EQ(form.PageCourante(), Form::AjouterDesSousComptePage);
    EXPECT_THAT(interaction_.asked().back().text, ::testing::HasSubstr("deux fois le même numéro"));
    form.SetNouveauSousCompte(1, "0004", "Fournisseur quatre");
    Capture(form, "nouveau-compte-perso");
    interaction_.QueueAnswer(Answer::No);
    form.Suivant();
    EXPECT_EQ(form.PageCourante(), Form::AjouterDesSousComptePage) << "No stays";
    // Answering No leaves the page as it was and writes nothing; the same entries are then
    // accepted with Yes, without being typed again.
    EXPECT_EQ(Compte("4010000002").ID, 0);
    interaction_.QueueAnswer(Answer::Yes);
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), Form::EndPage);
    EXPECT_EQ(interaction_.asked().back().text, "Souhaitez-vous créer 2 sous-compte(s) au compte 401 ?");
    EXPECT_EQ(Compte("4010000002").Intitule, "Fournisseur deux");
    EXPECT_EQ(Compte("4010000004").Intitule, "Fournisseur quatre");
    EXPECT_EQ(Article(achat), "401") << "the account had sub-accounts: its uses stay";
}

TEST_F(AssistantNouveauCompte, PersonalSubAccountsOfAnAccountAloneTakeItsUses)
{
    const data::TID achat = Saisie("6064");
    Form form(nullptr, Base(), "6064");
    Choisit(form, "6064");
    ASSERT_EQ(form.PageCourante(), Form::CompteSimplePage);
    EXPECT_THAT(form.TexteCompteSimple->text().toStdString(), ::testing::HasSubstr("déjà présent"));
    form.RBSousCompte->click();
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), Form::AjouterDesSousComptePage);
    // The grid follows the number asked for. The row is left as the wizard fills it, so the
    // account created takes the first free number, 0001, which gives 6064000001.
    form.SENbSousCompte->setValue(1);
    ASSERT_EQ(form.GrilleNewCompte->rowCount(), 1);
    interaction_.QueueAnswer(Answer::Yes);
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), Form::EndPage);
    EXPECT_EQ(Article(achat), "6064000001");
    const auto officiel = Compte("6064");
    // Once it has a sub-account, the official one is neither terminal nor visible, and its entry
    // has moved to the sub-account.
    EXPECT_FALSE(officiel.CompteTerminal || officiel.Visible);
    EXPECT_TRUE(Compte("6064000001").CompteTerminal);
}

TEST_F(AssistantNouveauCompte, OfficialSubAccountsAreAllAddedTheUnticketHiddenAndTheUsesMoveToTheChosenOne)
{
    // With its sub-accounts removed, 606 stands alone and the wizard has exactly these four to
    // offer. 606 is then made visible and terminal, as an account that carries entries itself.
    for (const char* numero : {"6061", "6063", "6064", "6068"}) {
        Efface(numero);
    }
    Change("606", true, true);
    const data::TID achat = Saisie("606");
    Form form(nullptr, Base(), "606");
    Choisit(form, "606");
    ASSERT_EQ(form.PageCourante(), Form::AjouterCompteOfficielPage);
    EXPECT_EQ(form.GrilleSSCompteOfficiel->topLevelItemCount(), 4);
    EXPECT_FALSE(form.ListeSSCompteOfficiel->isEnabled());
    form.Suivant();
    EXPECT_EQ(form.PageCourante(), Form::AjouterCompteOfficielPage);
    // Going on with nothing ticked is refused, and the page stays.
    EXPECT_EQ(interaction_.asked().back().text,
              "Veuillez cocher au moins une case et sélectionner un compte dans la liste.");
    ASSERT_TRUE(form.Coche("6068", true));
    // The list holds the ticked accounts, and its current one will receive the entries. 6068 was
    // ticked first and keeps that place when 6063 joins; unticking it leaves 6063 as the choice.
    ASSERT_TRUE(form.Coche("6063", true));
    EXPECT_EQ(form.ListeSSCompteOfficiel->count(), 2);
    EXPECT_EQ(form.ListeSSCompteOfficiel->currentText(), "6068") << "the first ticked stays chosen";
    form.Coche("6068", false);
    EXPECT_EQ(form.ListeSSCompteOfficiel->currentText(), "6063");
    Capture(form, "nouveau-compte-officiel");
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), Form::EndPage);
    EXPECT_EQ(Article(achat), "6063");
    // 6068 was ticked and then unticked, and ends like the two never touched: added to the chart
    // but hidden.
    for (const char* numero : {"6061", "6064", "6068"}) {
        const auto compte = Compte(numero);
        EXPECT_NE(compte.ID, 0) << numero;
        EXPECT_FALSE(compte.Visible) << numero;
    }
    EXPECT_TRUE(Compte("6063").Visible && Compte("6063").CompteTerminal);
    EXPECT_FALSE(Compte("606").CompteTerminal || Compte("606").Visible);
}

TEST_F(AssistantNouveauCompte, WhenEveryPersonalNumberIsTakenTheCreationCannotGoOn)
{
    auto& base = Base();
    data::TSQLBatch lot(base.RestClient(), data::TSQLPlanComptableOfficiel::StaticClass());
    for (int i = 1; i <= 9999; ++i) {
        data::TSQLPlanComptableOfficiel compte;
        // Fills the number with zeros to six digits after 6064: 42 gives 6064000042, and 9999
        // gives 6064009999, the last number that four digits can express.
        compte.Numero = "6064" + std::string(6 - std::to_string(i).size(), '0') + std::to_string(i);
        compte.ComptePere = "6064";
        compte.CompteTerminal = true;
        compte.Exercice.value = base.AnneeExercice();
        lot.Add(compte);
    }
    // One batch instead of 9999 separate additions.
    base.RestClient().BatchSend(lot);
    Form form(nullptr, base, "6064");
    Choisit(form, "6064");
    ASSERT_EQ(form.PageCourante(), Form::MultiSousComptePage);
    form.Suivant();
    ASSERT_EQ(form.PageCourante(), Form::AjouterDesSousComptePage);
    EXPECT_FALSE(form.btnSuivant->isEnabled());
    // `isVisibleTo` asks whether the grid would appear if the form were shown. The form is not
    // shown here, so `isVisible` would be false in either case and prove nothing.
    EXPECT_FALSE(form.GrilleNewCompte->isVisibleTo(&form));
}

TEST_F(AssistantNouveauCompte, WithoutTheChartRightNothingIsShown)
{
    auto& rest = Base().RestClient();
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // The open base works from rights it has already read, so clearing the rows has no effect on
    // it until the context is refreshed.
    Base().ContexteUtilisateur().UpdateContexte();
    // Counted beforehand so that dialogs asked earlier do not matter: exactly one more is
    // expected.
    const auto avant = interaction_.asked().size();
    EXPECT_FALSE(Form::Execute(nullptr, Base(), "706"));
    EXPECT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog, nothing else";
}

TEST_F(AssistantNouveauCompte, NouveauInTheEditorReloadsAfterACancelledRunAndCorrectsOpenYearsOnly)
{
    auto& base = Base();
    auto& rest = base.RestClient();
    // the year before is closed, so the chart may change; it keeps what the correction would change
    data::TSQLExercices ferme;
    const bool existe = rest.Retrieve(base.AnneeExercice() - 1, ferme);
    // A fiscal year's ID is the year itself. Setting it matters when the search found nothing, and
    // changes nothing when it did.
    ferme.ID = base.AnneeExercice() - 1;
    ferme.Cloturee = true;
    if (existe) {
        rest.Update(ferme, {"Cloturee"});
    } else {
        rest.Add(ferme, true, true);
    }
    data::TSQLPlanComptableOfficiel ancien;
    ancien.Numero = "4010000009";
    ancien.IdSoldeCreditPlus = "B12";
    ancien.Exercice.value = ferme.ID;
    const data::TID idAncien = rest.Add(ancien);
    // A nominative account that is not terminal is the state the correction has to undo in the
    // open year.
    auto courant = Compte("401");
    courant.CompteTerminal = false;
    courant.Nominatif = true;
    rest.Update(courant, {"CompteTerminal", "Nominatif"});
    Change("7542", false, false);

    FabriqueCadres fabrique;
    RegisterShellFrames(fabrique);
    RegisterEditPlanComptable(fabrique);
    // Closes the first window before the second is made. Assigning directly would build the new
    // one while the old one was still open.
    window_.reset();
    window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
    window_->Menus().Action("PlanEditSimplifie")->trigger();
    QApplication::processEvents();
    auto* ecran = dynamic_cast<TCadreEditPlanComptable*>(window_->CadreEnCours());
    ASSERT_NE(ecran, nullptr);
    ASSERT_TRUE(ecran->BPNouveau->isEnabled());
    EXPECT_THAT(ecran->NumerosAffiches(), ::testing::Not(::testing::Contains("7542")));
    // The click below runs the wizard modally and does not return until it closes, so the steps
    // are queued first and run inside the wizard's own event loop, where it is the active modal
    // widget.
    QTimer::singleShot(0, [this] {
        auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Choisit(*form, "7542");
        form->RBSimple->click();
        form->Suivant();
        // The account was activated by the step before, so the wizard ends as cancelled although
        // the chart has changed. The editor has to reload in that case too.
        form->reject(); // the chart is changed already
    });
    ecran->BPNouveau->click();
    EXPECT_THAT(ecran->NumerosAffiches(), ::testing::Contains("7542")) << "reloaded";
    EXPECT_FALSE(Compte("401").Nominatif) << "a non-terminal account is no more nominative";
    data::TSQLPlanComptableOfficiel garde;
    // Looked up by its ID, because `Compte` searches the current year alone and would miss this
    // row.
    ASSERT_TRUE(Base().RestClient().Retrieve(idAncien, garde));
    EXPECT_EQ(garde.IdSoldeCreditPlus, "B12") << "the closed year is left alone";
    ecran->DeConnect(true);
}

} // namespace
} // namespace ardela::ui
