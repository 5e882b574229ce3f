// The closing wizard on the demonstration base of a fresh local server, clicked through as a
// person would: its pages, its month list, its confirmations, the certification of the year
// before written only when the closing goes ahead, the month closed on the server, and a year
// closed then carried into the next one and its result allocated there.
#include "ui/accounting/ecran_cloturation.h"

#include "accounting/exercices/affectation_resultat.h"
#include "data/audit/piste_audit_action.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_batch.h"
#include "foundation/work/progress.h"
#include "server/services/genere_compta.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/session/session_builders.h"
#include "ui/accounting/ecran_affectation_resultat.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/nouvel_exercice_form.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"
#include "ui/window/menus_ecran.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;
using foundation::Answer;
using foundation::EncodeDate;

// Drives the closing wizard through its real modal loop. A test queues the answers to the
// confirmations, hands its clicks to Lance and gets the wizard's result back, while Termine sees
// the wizard to its end. The pages and the message text are kept in members because the wizard is
// out of reach once Execute has returned.
class EcranCloturationTest : public LocalServerStartupTest {
protected:
    ~EcranCloturationTest() override { window_.reset(); }

    // Opens the main window and returns its base. It comes first in a test, since the wizard takes
    // window_ as its parent. The allocation form is registered too, as the second test reaches it
    // from the window's menu.
    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterAffectationResultat(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *BaseDe(*window_);
    }

    // Runs the wizard, `etapes` clicking through it once shown, then "&Terminer" on its last page.
    TClotureResult Lance(session::TBase& base, std::function<void(TEcranCloturation&)> etapes)
    {
        // Queued before Execute, which blocks until the wizard closes. An assertion that fails
        // inside the steps leaves the steps alone, so Termine is still called and the wizard does
        // not stay open.
        QTimer::singleShot(0, &ardela::testing::TestScope(), [this, etapes = std::move(etapes)] {
            auto* assistant = dynamic_cast<TEcranCloturation*>(QApplication::activeModalWidget());
            ASSERT_NE(assistant, nullptr);
            etapes(*assistant);
            Termine();
        });
        return TEcranCloturation::Execute(base, window_.get());
    }

    // "&Terminer" once the closing reached its last page; the wizard left otherwise.
    void Termine()
    {
        // Looks at the wizard 5 ms later and, while the closing is under way, queues itself again.
        // This keeps the event loop turning, where a waiting loop would block it.
        QTimer::singleShot(5, &ardela::testing::TestScope(), [this] {
            auto* assistant = dynamic_cast<TEcranCloturation*>(QApplication::activeModalWidget());
            // The wizard has already closed, so there is nothing left to click and the polling
            // ends.
            if (assistant == nullptr) {
                return;
            }
            const auto page = assistant->PageCourante();
            if (page == TEcranCloturation::Echec || page == TEcranCloturation::Reussite) {
                pages_.push_back(page);
                // Taken before the click that closes the wizard; the tests print it when the
                // result is not the expected one.
                memo_ = assistant->MemoErreur->toPlainText().toStdString();
                assistant->btnTerminer->click();
            } else if (page == TEcranCloturation::EnCours) {
                Termine();
            } else {
                // The steps stopped on an ordinary page, because they meant to or because a
                // confirmation was declined. Cancelling makes Execute return clotureAnnule, and
                // the page is kept.
                pages_.push_back(page);
                assistant->btnAnnuler->click();
            }
        });
    }

    // Depends on the base's current year: it asks for the year just before it. After a change of
    // year the tests call Clos with an explicit year instead.
    bool Certifie(session::TBase& base) { return Clos(base, base.AnneeExercice() - 1); }

    // The trail holds the closing of that year.
    static bool Clos(session::TBase& base, data::TID annee)
    {
        // The fiscal year's ID is the year itself, so it serves directly as the key of the records
        // looked for.
        return static_cast<bool>(
            base.PisteAuditDataset().GetRecords(&data::TPAClotureExercice::StaticClass(), annee, {}, {}));
    }

    // The year before the demonstration's, with the same charts: a base begun a year earlier,
    // whose year is over whatever the day.
    static data::TID AnneePassee(session::TBase& base)
    {
        // Creates the fiscal year, copies both charts into it row by row, then has CopiesPlan
        // complete it. The base stays on its current year; the caller switches when it is ready.
        auto& rest = base.RestClient();
        const auto courante = base.AnneeExercice();
        const auto passee = ardela::testing::AddDefaultFiscalYear(rest, static_cast<int>(courante) - 1);
        // One body for both charts. The record type cannot be deduced from an empty argument list,
        // which is why the calls below name it explicitly.
        const auto copie = [&]<typename Plan>() {
            data::TSQLBatch lot(rest, Plan::StaticClass());
            for (auto compte : rest.RetrieveRows<Plan>("Exercice=?", {foundation::Value(courante)})) {
                // With the ID back to zero the row is added as a new record, and with the year
                // changed it belongs to the new one. The source row is untouched, as the loop
                // works on a copy.
                compte.ID = 0;
                compte.Exercice.value = passee;
                lot.Add(compte);
            }
            rest.BatchSend(lot);
        };
        copie.template operator()<data::TSQLPlanComptableOfficiel>();
        copie.template operator()<data::TSQLPlanComptableInterne>();
        PreparationExerciceArdela().CopiesPlan(base, passee);
        return passee;
    }

    // A terminal account of the official chart of that year whose number starts so.
    static std::string Terminal(session::TBase& base, data::TID annee, const std::string& debut)
    {
        const auto comptes = base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
            "(Exercice=?) AND (CompteTerminal=?) AND (Numero LIKE ?) ORDER BY Numero",
            {foundation::Value(annee), foundation::Value(true), foundation::Value(debut + "%")});
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // account is reported here and an empty string returned, which keeps front() off an empty
        // list.
        EXPECT_FALSE(comptes.empty()) << debut;
        return comptes.empty() ? std::string() : comptes.front().Numero;
    }

    // Stores one receipt or expense of a year, according to its origin. The amount is in whole
    // euros and turned into cents: 250 becomes 25000. It is settled on the year's first terminal
    // account in 512, so the bank moves with each call.
    static void Saisie(session::TBase& base, data::TID annee, foundation::TTypeOperation origine,
                       const std::string& compte, std::int64_t euros, foundation::TDateTime date)
    {
        data::TSQLSaisie saisie;
        saisie.Origine = origine;
        saisie.CodeArticle = compte;
        saisie.ModePaiement = Terminal(base, annee, "512");
        saisie.Montant = foundation::Money::FromCents(euros * 100);
        saisie.Libelle = "Saisie de l'année";
        saisie.DateOperation = date;
        saisie.Exercice.value = annee;
        saisie.Secteur.value = 1;
        base.RestClient().Add(saisie);
    }

    // Credits less debits of the year's lines on the accounts that start so.
    static foundation::Money Solde(session::TBase& base, data::TID annee, const std::string& debut)
    {
        foundation::Money solde;
        // Reads the generated ledger lines and not the entries, so a generation has to have
        // finished for new entries to count. A credit balance is positive: credits of 250 and
        // debits of 100 give 150.
        for (const auto& ligne : base.RestClient().RetrieveRows<data::TSQLEcriture>(
                 "(Exercice=?) AND (Compte LIKE ?)",
                 {foundation::Value(annee), foundation::Value(debut + "%")})) {
            solde = solde + ligne.MontantCredit - ligne.MontantDebit;
        }
        return solde;
    }

    // Null until Ouvre has run.
    std::unique_ptr<TEcranArDeLa> window_;
    // The page each run ended on. It is not cleared between runs, so a test that runs the wizard
    // twice finds both pages here.
    std::vector<TEcranCloturation::Page> pages_;
    // The message text of the last run that reached the success or failure page; a cancelled run
    // leaves it as it was.
    std::string memo_;
};

// Three runs on the same base, each building on the one before: declined, confirmed, then reopened
// on what the second run left. Their order matters, since the last one expects March closed and
// the previous year certified.
TEST_F(EcranCloturationTest, AMonthIsClosedAfterTheFirstYearIsCertifiedAndConfirmed)
{
    auto& base = Ouvre();
    const auto annee = base.AnneeExercice();
    std::vector<std::string> mois;
    // the user answers "No" to the closing of March: nothing is closed nor certified
    interaction_.QueueAnswer(Answer::No);
    // The answer is queued before the wizard starts because the question comes up during the last
    // click of the steps. Declined, the wizard stays on its month page, from which Termine cancels
    // it.
    EXPECT_EQ(Lance(base,
                    [&](TEcranCloturation& assistant) {
                        // the year is not over: only the monthly closing is offered
                        EXPECT_FALSE(assistant.RBClotureAnnuel->isEnabled());
                        EXPECT_TRUE(assistant.RBClotureMensuel->isChecked());
                        EXPECT_EQ(assistant.lblMessageClotureAnnuelle->text().toStdString(),
                                  "Vous ne pouvez pas clôturer une base avant la fin de son exercice");
                        assistant.btnSuivant->click();
                        ASSERT_EQ(assistant.PageCourante(), TEcranCloturation::ExerciceAnterieur);
                        EXPECT_EQ(assistant.NomOldExercice->text().toStdString(), "Aucun exercice");
                        EXPECT_EQ(assistant.EtatOldExercice->text().toStdString(), "Inconnu");
                        EXPECT_FALSE(assistant.GBPasInfo->isHidden());
                        // With no year before to vouch for the opening, the way forward stays shut
                        // until the user ticks the box.
                        EXPECT_FALSE(assistant.btnSuivant->isEnabled());
                        assistant.CBForceCloture->setChecked(true);
                        EXPECT_TRUE(assistant.btnSuivant->isEnabled());
                        assistant.btnSuivant->click();
                        ASSERT_EQ(assistant.PageCourante(), TEcranCloturation::ClotureMensuelle);
                        EXPECT_EQ(assistant.InfoLastPeriode->text().toStdString(),
                                  "Aucune période de votre exercice n'est clôturé");
                        EXPECT_EQ(assistant.InfoDebutPeriode->text().toStdString(),
                                  "janvier " + std::to_string(annee));
                        // Collected here and compared once the wizard has closed, as the list goes
                        // with it.
                        for (int i = 0; i < assistant.ListeMois->count(); ++i) {
                            mois.push_back(assistant.ListeMois->itemText(i).toStdString());
                        }
                        // No month is selected at first, and there is nothing to close without
                        // one.
                        EXPECT_FALSE(assistant.btnSuivant->isEnabled());
                        // Counted from zero: 2 is March, so the closing covers January to March.
                        assistant.ListeMois->setCurrentIndex(2);
                        assistant.btnSuivant->click();
                        EXPECT_EQ(assistant.PageCourante(), TEcranCloturation::ClotureMensuelle);
                    }),
              TClotureResult::clotureAnnule);
    const auto a = " " + std::to_string(annee);
    EXPECT_THAT(mois, ::testing::ElementsAre("janvier" + a, "février" + a, "mars" + a, "avril" + a, "mai" + a,
                                             "juin" + a, "juillet" + a, "août" + a, "septembre" + a,
                                             "octobre" + a, "novembre" + a, "décembre" + a));
    EXPECT_THAT(interaction_.Dialogs().back().text,
                ::testing::StartsWith("Vous avez demandé de clôturer du mois de janvier" + a +
                                      " au mois de mars" + a + ".\r\nCette procédure est irréversible"));
    // The box was ticked and its page left in the declined run, yet no certification may be in the
    // trail.
    EXPECT_FALSE(Certifie(base)) << "certified only when the closing goes ahead";

    // the same, confirmed
    interaction_.QueueAnswer(Answer::Yes);
    EXPECT_EQ(Lance(base,
                    [](TEcranCloturation& assistant) {
                        assistant.btnSuivant->click();
                        assistant.CBForceCloture->setChecked(true);
                        assistant.btnSuivant->click();
                        assistant.ListeMois->setCurrentIndex(2);
                        assistant.btnSuivant->click();
                    }),
              TClotureResult::clotureMensuel)
        << memo_;
    // The wizard can be done while the server is still generating, so the wait comes before the
    // results are read.
    server::AttendGenerationsEnCours();
    // The declined run has already left its month page in the list, hence a search for the success
    // page and not a comparison of the whole list.
    EXPECT_THAT(pages_, ::testing::Contains(TEcranCloturation::Reussite));
    EXPECT_TRUE(Certifie(base));
    data::TSQLExercices exercice;
    // Read again from the server. The date must be the last day of the month chosen, 31 March,
    // both in the stored year and in the base's own context, which has to follow without being
    // reopened.
    ASSERT_TRUE(base.RestClient().Retrieve(annee, exercice));
    EXPECT_EQ(exercice.DateFinPeriodeCloture, EncodeDate(static_cast<int>(annee), 3, 31));
    EXPECT_EQ(base.DateFinPeriodeCloture(), EncodeDate(static_cast<int>(annee), 3, 31));

    // a second run starts afresh from April, the year before now certified
    mois.clear();
    // No answer is queued and the box is not ticked: the previous year is certified, so the second
    // click leads straight to the months. The steps stop there and Termine cancels.
    EXPECT_EQ(Lance(base,
                    [&](TEcranCloturation& assistant) {
                        assistant.btnSuivant->click();
                        EXPECT_EQ(assistant.EtatOldExercice->text().toStdString(), "Clôturé");
                        assistant.btnSuivant->click();
                        EXPECT_EQ(assistant.InfoLastPeriode->text().toStdString(),
                                  "Votre exercice est clôturé jusqu'au 31 mars" + a);
                        // March closed, the first month offered is the one after it.
                        mois.push_back(assistant.ListeMois->itemText(0).toStdString());
                    }),
              TClotureResult::clotureAnnule);
    EXPECT_THAT(mois, ::testing::ElementsAre("avril" + a));
}

// A year over: closed whole by the wizard, its result carried into the next year's opening
// balance on 120, then allocated there by the main window's form to the reserve, which the
// next year's lines then carry.
TEST_F(EcranCloturationTest, AYearClosedIsCarriedIntoTheNextOneWhereItsResultIsAllocated)
{
    // The following year is the demonstration's own, and the one closed is added before it, so the
    // closing is possible on whatever day the test runs.
    auto& base = Ouvre();
    const data::TID suivante = base.AnneeExercice();
    const data::TID annee = AnneePassee(base);
    const auto debut = EncodeDate(static_cast<int>(annee), 1, 1);
    // A receipt of 250 on 10 February and an expense of 100 in July: the year ends with a surplus
    // of 150, the figure followed through the rest of the test.
    Saisie(base, annee, foundation::TTypeOperation::C_OPERATION_RECETTE, Terminal(base, annee, "706"), 250,
           debut + 40);
    Saisie(base, annee, foundation::TTypeOperation::C_OPERATION_DEPENSE, Terminal(base, annee, "606"), 100,
           debut + 200);
    // The wizard closes the base's current year, so the base is moved to the past one first; the
    // assertion makes sure of it before anything irreversible is run.
    base.MetAJourContexteAndCo(annee, 1, false, nullptr);
    ASSERT_EQ(base.AnneeExercice(), annee);

    interaction_.QueueAnswer(Answer::Yes);
    // For a whole year there is no month page: the click that leaves the previous year's page asks
    // for the confirmation and starts the closing.
    EXPECT_EQ(Lance(base,
                    [](TEcranCloturation& assistant) {
                        ASSERT_TRUE(assistant.RBClotureAnnuel->isEnabled()) << "the year is over";
                        assistant.RBClotureAnnuel->setChecked(true);
                        assistant.btnSuivant->click();
                        assistant.CBForceCloture->setChecked(true);
                        assistant.btnSuivant->click();
                    }),
              TClotureResult::clotureAnnuel)
        << memo_;
    server::AttendGenerationsEnCours();
    EXPECT_THAT(interaction_.Dialogs().back().text,
                ::testing::StartsWith("Vous avez demandé de clôturer l'exercice."));
    data::TSQLExercices close;
    ASSERT_TRUE(base.RestClient().Retrieve(annee, close));
    EXPECT_TRUE(close.Cloturee);
    // A full closing brings the closed period up to the last day of the year.
    EXPECT_EQ(close.DateFinPeriodeCloture, close.FinExercice);
    EXPECT_TRUE(Clos(base, annee)) << "the server's closing is in the trail";
    // The year before the one closed had to be certified by ticking the box, so the trail holds
    // two closings.
    EXPECT_TRUE(Clos(base, annee - 1)) << "and the user's certification of the year before";

    // the next year: its opening balance brought up to date, then its lines generated
    base.MetAJourContexteAndCo(suivante, 1, false, nullptr);
    const auto preparation = PreparationExerciceArdela();
    foundation::TProgress progression(1);
    // The generation that follows builds on this opening balance, so there is no point in going on
    // without it.
    ASSERT_TRUE(preparation.BalanceOuverture(base, suivante, progression));
    preparation.Generation(base, suivante);
    server::AttendGenerationsEnCours();
    // 250 received less 100 spent is 150.00, that is 15000 cents, a credit and so positive. The
    // bank carries the same amount as a debit, hence the negative sign below.
    EXPECT_EQ(Solde(base, suivante, "120"), foundation::Money::FromCents(15000))
        << "the surplus opens the year on 120";
    EXPECT_EQ(Solde(base, suivante, "512"), foundation::Money::FromCents(-15000)) << "and the bank";

    // the allocation from the main window: the surplus alone, to the first reserve 1068
    std::string reserve;
    // Triggering the action opens the form modally and returns once it is closed, so these steps
    // are queued before it.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [&] {
        auto* forme = dynamic_cast<TEcranAffectationResultat*>(QApplication::activeModalWidget());
        ASSERT_NE(forme, nullptr);
        EXPECT_TRUE(forme->Compte1Debit->isHidden()) << "no deficit to offset";
        EXPECT_EQ(forme->Compte2->text().toStdString(), "120 Résultat exécédent");
        EXPECT_EQ(forme->Montant2->text().toStdString(), "150,00 €");
        // Kept for the checks made after the form has closed, which need the full account number.
        reserve = forme->CompteReserve->currentData().toString().toStdString();
        forme->Button2->click();
        EXPECT_FALSE(forme->Button2->isEnabled()) << "posted once";
        // Closes the form; without it the action's trigger would not return.
        forme->Button1->click();
    });
    window_->Menus().Action("ActionAffectionResultat")->trigger();
    EXPECT_THAT(reserve, ::testing::StartsWith("1068"));
    EXPECT_EQ(interaction_.asked().back().text, "Fait, regénérez les écritures");
    // Ventilation above zero keeps the lines that belong to a multi-line entry, and the label
    // picks out those of the allocation.
    const auto ecritures = base.RestClient().RetrieveRows<data::TSQLSaisie>(
        "(Exercice=?) AND (Ventilation>0) AND (Libelle=?) ORDER BY ID",
        {foundation::Value(suivante), foundation::Value("Affectation de résultat antérieur")});
    // Each line is put as side, first three digits of the account, amount and date, as in "D 120
    // 150,00" followed by the day. The reserve account therefore appears as 106, and the
    // comparison does not depend on the order of the lines.
    std::vector<std::string> lignes;
    for (const auto& ligne : ecritures) {
        lignes.push_back(std::string(ligne.Origine == foundation::TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT
                                         ? "D "
                                         : "C ") +
                         ligne.CodeArticle.substr(0, 3) + " " +
                         ligne.Montant.ToFixed(2, foundation::FrenchFormatSettings()) + " " +
                         foundation::DateToISO8601(ligne.DateOperation));
    }
    // The allocation is dated the first day of the year that receives it.
    const std::string jour = foundation::DateToISO8601(EncodeDate(static_cast<int>(suivante), 1, 1));
    EXPECT_THAT(lignes, ::testing::UnorderedElementsAre("D 120 150,00 " + jour, "C 106 150,00 " + jour));

    // generated, the year carries the surplus on the reserve and nothing on 120
    preparation.Generation(base, suivante);
    server::AttendGenerationsEnCours();
    EXPECT_TRUE(Solde(base, suivante, "120").IsZero());
    EXPECT_EQ(Solde(base, suivante, reserve), foundation::Money::FromCents(15000));
    // One existing allocation is what makes ProposeAffectation refuse another.
    EXPECT_GT(accounting::LitAffectation(base).Existantes, 0) << "a second allocation is refused";
}

TEST_F(EcranCloturationTest, OffTheGlobalSectorTheWizardDoesNotOpen)
{
    auto& base = Ouvre();
    // The new sector's ID is set as the user's current one, which takes the base off the global
    // sector.
    base.ContexteUtilisateur().SetSecteurID(ardela::testing::AddSector(base.RestClient(), "Deux"));
    // No steps are queued, as the call has to return by itself after the message; a wizard that
    // opened here would wait for a click that never comes.
    EXPECT_EQ(TEcranCloturation::Execute(base, window_.get()), TClotureResult::clotureAnnule);
    EXPECT_EQ(interaction_.Dialogs().back().text, "Vous devez basculer sur le secteur global pour continuer");
}

} // namespace
} // namespace ardela::ui
