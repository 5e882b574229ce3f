// The new fiscal-year dialog on the demonstration base of a fresh local server: the open years
// it lists, the year it proposes, and the order of the preparation, which never reports a refused
// opening balance as a success nor a balance with nothing to carry as a failure.
#include "ui/shell/nouvel_exercice_form.h"

#include "accounting/exercices/gestion_exercice.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "foundation/errors/error.h"
#include "server/services/genere_compta.h"
#include "session/base/base.h"
#include "testing/session/session_builders.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"
#include "ui/window/menus_ecran.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;
using foundation::Value;

class NouvelExerciceFormTest : public LocalServerStartupTest {
protected:
    // Closes the window while the journal and what the base fixture set up still exist; the
    // journal, declared after the window, would otherwise be destroyed first.
    ~NouvelExerciceFormTest() override { window_.reset(); }

    // Logs in on the demonstration base with the shell frames registered. The window owns what the
    // returned reference points to, so the reference must not outlive window_.
    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *BaseDe(*window_);
    }

    PreparationExercice Journal(bool balanceEcrite)
    {
        return {[this](session::IBaseComptable&, data::TID id) {
                    journal_.push_back("generation " + std::to_string(id));
                },
                [this, balanceEcrite](session::IBaseComptable&, data::TID id, foundation::TProgress&) {
                    journal_.push_back("balance " + std::to_string(id));
                    return balanceEcrite;
                },
                [this](session::IBaseComptable&, data::TID id) {
                    journal_.push_back("copies " + std::to_string(id));
                }};
    }

    // The main window's action run on the engine's own preparation, "OK" clicked in the dialog
    // and the context of the new year loaded; answers the texts shown meanwhile.
    std::vector<std::string> NouvelExercice()
    {
        window_->SetPreparationExercice(PreparationExerciceArdela());
        QAction* nouvel = window_->Menus().Action("ActionNouvelExercice");
        EXPECT_TRUE(nouvel->isVisible());
        // The position in the list of messages before the action, so that those of the login are
        // left out of the answer.
        const std::size_t avant = interaction_.asked().size();
        // Queued before the action is triggered, because the dialog is modal and trigger does not
        // return until it closes.
        QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
            auto* form = dynamic_cast<TNouvelExerciceForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            // Armed before the click on "OK", since the context dialog comes up as a consequence
            // of it and nobody else would answer it.
            WhenShown<TDialogChoixContextForm>(
                [](TDialogChoixContextForm& context) { context.btnLoadContext->click(); });
            form->btnOK->click();
        });
        nouvel->trigger();
        // The generations go on after the action returns; without this wait the callers could read
        // a status that is not final yet.
        server::AttendGenerationsEnCours();
        std::vector<std::string> textes;
        for (std::size_t i = avant; i < interaction_.asked().size(); ++i) {
            textes.push_back(interaction_.asked()[i].text);
        }
        return textes;
    }

    // A terminal account of the official chart of that year whose number starts so.
    static std::string Terminal(data::TSQLRest& rest, data::TID exercice, const std::string& debut)
    {
        const auto comptes = rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(
            "(Exercice=?) AND (CompteTerminal=?) AND (Numero LIKE ?) ORDER BY Numero",
            {Value(exercice), Value(true), Value(debut + "%")});
        EXPECT_FALSE(comptes.empty()) << debut;
        return comptes.empty() ? std::string() : comptes.front().Numero;
    }

    std::unique_ptr<TEcranArDeLa> window_;
    std::vector<std::string> journal_;
};

TEST_F(NouvelExerciceFormTest, TheMainWindowCreatesTheYearWithItsGenerationsAndOpeningBalance)
{
    auto& base = Ouvre();
    auto& rest = base.RestClient();
    const data::TID courant = base.AnneeExercice();
    data::TSQLExercices annee;
    ASSERT_TRUE(rest.Retrieve(courant, annee));
    const std::string banque = Terminal(rest, courant, "512");
    const std::string produit = Terminal(rest, courant, "706");
    // A receipt of 25000 cents, that is 250.00, stored as an entry with no accounting lines of its
    // own. The lines checked further down must therefore come from the generation that the action
    // starts.
    data::TSQLSaisie recette;
    recette.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
    recette.CodeArticle = produit;
    recette.ModePaiement = banque;
    recette.Montant = foundation::Money::FromCents(25000);
    recette.Libelle = "Cotisations";
    recette.DateOperation = annee.DebutExercice + 40;
    recette.Exercice.value = courant;
    recette.Secteur.value = 1;
    rest.Add(recette);

    // Runs the real preparation to its end, generations included, before anything is read back.
    const auto textes = NouvelExercice();
    EXPECT_THAT(textes, ::testing::Contains("Le nouvel exercice a bien été créé."))
        << ::testing::PrintToString(textes);
    // Asked of the window again and not taken from the earlier reference, since the action ended
    // by loading the context of the new year.
    auto& apres = window_->Base()->RestClient();
    // Counts on the new year receiving the key that follows the current one; the Retrieve below
    // fails the test at once if it does not.
    const data::TID suivant = courant + 1;
    data::TSQLExercices nouvelle;
    ASSERT_TRUE(apres.Retrieve(suivant, nouvelle));
    // the year before generated first: its lines and its history, which the opening balance read
    EXPECT_EQ(apres.RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(recette.ID)}).size(), 2u);
    data::TSQLPlanComptableOfficielHistorique historique;
    ASSERT_TRUE(apres.Retrieve("(Exercice=?) AND (Secteur=?) AND (Numero=?)",
                               {Value(courant), Value(1), Value(banque)}, historique));
    // Money received is a debit of the bank account, so its history holds the full 250.00.
    EXPECT_EQ(historique.TotalDebit, foundation::Money::FromCents(25000));
    data::TSQLMultiligne ouverture;
    ASSERT_TRUE(apres.Retrieve(
        "(TypeMultiligne=?) AND (Exercice=?)",
        {Value(static_cast<std::int64_t>(foundation::TMultiLigneType::MultiLigneANouveau)), Value(suivant)},
        ouverture));
    // One line on the bank account with an amount other than zero is enough; the other lines of
    // the opening entry are not looked at.
    bool banqueReportee = false;
    for (const auto& ligne : apres.RetrieveRows<data::TSQLSaisie>("Ventilation=?", {Value(ouverture.ID)})) {
        banqueReportee = banqueReportee || (ligne.CodeArticle == banque && ligne.Montant.Raw() != 0);
    }
    EXPECT_TRUE(banqueReportee);
    // both years generated to their end, the new one after it existed
    for (const data::TID exercice : {courant, suivant}) {
        data::TSQLParametreGeneration demande;
        ASSERT_TRUE(apres.Retrieve("Exercice=?", {Value(exercice)}, demande)) << exercice;
        EXPECT_EQ(demande.Status, foundation::TStatusGeneration::sgValide)
            << exercice << demande.ErrorMessage;
    }
    // The new year has its own rows in the user's chart of accounts, which the last step of the
    // preparation copies.
    EXPECT_FALSE(
        apres.RetrieveRows<data::TSQLPlanComptableOfficielUser>("Exercice=?", {Value(suivant)}).empty());
}

TEST_F(NouvelExerciceFormTest, OnACleanBaseNothingToCarryIsNoErrorAndTheNewYearGetsItsChartCopies)
{
    auto& base = Ouvre();
    const data::TID courant = base.AnneeExercice();
    // No receipt is added beforehand, so the opening balance finds nothing to carry. The action
    // must still announce success and go on to the copies and the generation.
    const auto textes = NouvelExercice();
    EXPECT_THAT(textes, ::testing::Contains("Le nouvel exercice a bien été créé."))
        << ::testing::PrintToString(textes);
    EXPECT_THAT(textes, ::testing::Not(::testing::Contains(::testing::HasSubstr("Erreur"))));
    auto& apres = window_->Base()->RestClient();
    data::TSQLExercices nouvelle;
    EXPECT_TRUE(apres.Retrieve(courant + 1, nouvelle));
    data::TSQLMultiligne ouverture;
    EXPECT_FALSE(
        apres.Retrieve("(TypeMultiligne=?) AND (Exercice=?)",
                       {Value(static_cast<std::int64_t>(foundation::TMultiLigneType::MultiLigneANouveau)),
                        Value(courant + 1)},
                       ouverture))
        << "nothing carried, no opening entry";
    // The copies come after the balance in the preparation, so their presence shows that an empty
    // balance did not stop it.
    EXPECT_FALSE(
        apres.RetrieveRows<data::TSQLPlanComptableOfficielUser>("Exercice=?", {Value(courant + 1)}).empty());
    data::TSQLParametreGeneration demande;
    ASSERT_TRUE(apres.Retrieve("Exercice=?", {Value(courant + 1)}, demande)) << "the new year is generated";
    EXPECT_EQ(demande.Status, foundation::TStatusGeneration::sgValide) << demande.ErrorMessage;
}

TEST_F(NouvelExerciceFormTest, TheNextYearIsAddedBeforeItsBalanceCopiesAndGeneration)
{
    auto& base = Ouvre();
    const TNouvelExerciceForm form(base, nullptr);
    ASSERT_GT(form.ListeExercices->count(), 0);
    for (int ligne = 0; ligne < form.ListeExercices->count(); ++ligne) {
        // The closed part and the plural are optional: "Exercice 2024 : 12 mois ouverts" matches,
        // and so does a year with "1 mois ouvert". The whole text has to match, not a part of it.
        EXPECT_THAT(form.ListeExercices->item(ligne)->text().toStdString(),
                    ::testing::MatchesRegex("Exercice [0-9]+(, clôturé jusqu'à .+)? : [0-9]+ mois ouverts?"));
    }
    ASSERT_TRUE(form.btnOK->isEnabled()) << form.lCreerNonAutorise->text().toStdString();
    ASSERT_NE(form.ExerciceN1(), nullptr);
    const data::TID courant = base.AnneeExercice();
    // Counted before the creation, to compare with the number of open years after it.
    const std::size_t avant = accounting::TGestionExercice(base.RestClient()).ExercicesOuverts().size();

    TNouvelExerciceForm creation(base, nullptr);
    // The balance step answers false here, and Creation still answers true.
    EXPECT_TRUE(creation.Creation(Journal(false))) << "nothing to carry is no failure";
    // Read after Creation, once the proposed year has been added and has its key.
    const std::string nouvel = std::to_string(creation.ExerciceN1()->ID);
    // The current year is generated first, because the opening balance is drawn from its figures.
    // The steps that follow carry the key of the new year, which they could not have if it were
    // added later.
    EXPECT_THAT(journal_, ::testing::ElementsAre("generation " + std::to_string(courant), "balance " + nouvel,
                                                 "copies " + nouvel, "generation " + nouvel));
    EXPECT_EQ(accounting::TGestionExercice(base.RestClient()).ExercicesOuverts().size(), avant + 1);
}

TEST_F(NouvelExerciceFormTest, AnOpeningBalanceRefusedIsAFailureWithItsReasonAndTheYearIsNotGenerated)
{
    auto& base = Ouvre();
    TNouvelExerciceForm form(base, nullptr);
    ASSERT_TRUE(form.btnOK->isEnabled()) << form.lCreerNonAutorise->text().toStdString();
    auto preparation = Journal(true);
    // Replaces the balance step alone; the other two still write to the journal, which is how the
    // test sees whether they ran.
    preparation.BalanceOuverture = [](session::IBaseComptable&, data::TID, foundation::TProgress&) -> bool {
        throw foundation::Error("ligne refusée");
    };
    try {
        form.Creation(preparation);
        // Reached if Creation returns normally. ADD_FAILURE records the failure without throwing,
        // so the handler below cannot hide it.
        ADD_FAILURE() << "a refused balance is reported";
    } catch (const foundation::Error& e) {
        // The reason given by the step is kept at the end of the message shown to the user.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("n'a pas pu être écrite : ligne refusée"));
    }
    const std::string nouvel = std::to_string(form.ExerciceN1()->ID);
    // A refused balance stops the preparation: neither the copies nor the generation of the new
    // year may follow it.
    EXPECT_THAT(journal_, ::testing::Not(::testing::Contains("generation " + nouvel)));
    EXPECT_THAT(journal_, ::testing::Not(::testing::Contains("copies " + nouvel)));
}

TEST_F(NouvelExerciceFormTest, MoreThanTwelveOpenMonthsOrAnotherSectorShowTheReasonsInPlaceOfTheYear)
{
    auto& base = Ouvre();
    const data::TID exercice = base.AnneeExercice();
    const data::TID autre = ardela::testing::AddSector(base.RestClient(), "Annexe");
    const std::string mois =
        "Le nombre de mois ouverts est supérieur à 12, vous ne pouvez pas créer de nouvel exercice.";
    const std::string secteur = "Vous devez avoir sélectionné le contexte \"Tous les secteurs\".";

    // The context is narrowed to the new sector, which is reason enough to refuse the creation
    // even though the number of open months is still acceptable.
    base.MetAJourContexteAndCo(exercice, autre, false, nullptr);
    {
        const TNouvelExerciceForm form(base, nullptr);
        EXPECT_FALSE(form.btnOK->isEnabled());
        EXPECT_EQ(form.lCreerNonAutorise->text().toStdString(), secteur);
        // The form is never shown, so isVisible would be false for each of its widgets; isHidden
        // tells what the form itself decided.
        EXPECT_FALSE(form.lCreerNonAutorise->isHidden());
        EXPECT_TRUE(form.edtInituleEx->isHidden());
        EXPECT_EQ(form.ExerciceN1(), nullptr);
    }

    // a second open year: 24 open months, both reasons one after the other
    base.MetAJourContexteAndCo(exercice, 1, false, nullptr);
    {
        TNouvelExerciceForm creation(base, nullptr);
        ASSERT_TRUE(creation.btnOK->isEnabled());
        // With the bypass the year is added and the preparation skipped, so the steps passed to
        // Creation must not be called.
        creation.chkBypass->setChecked(true);
        ASSERT_TRUE(creation.Creation(Journal(true)));
    }
    EXPECT_TRUE(journal_.empty()) << "the support member's bypass adds the year only";
    // Back to the single sector, now with two open years of 12 months. 24 is above 12, so both
    // reasons apply, and they are joined in this order with nothing between them.
    base.MetAJourContexteAndCo(exercice, autre, false, nullptr);
    const TNouvelExerciceForm form(base, nullptr);
    EXPECT_EQ(form.lNbMoisOuverts->text(), QStringLiteral("24"));
    EXPECT_EQ(form.lCreerNonAutorise->text().toStdString(), mois + secteur);
    EXPECT_FALSE(form.btnOK->isEnabled());
}

} // namespace
} // namespace ardela::ui
