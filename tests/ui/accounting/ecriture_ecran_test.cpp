// The generated-entries screen: the state of the last generation request as its light and
// question, the screen on the demonstration base reading it only while a request runs, and the
// lines of the last generation browsed by the accounts of the official chart.
#include "ui/accounting/ecriture_ecran.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/accounting/generer_ecriture.h"
#include "ui/accounting/log_generation_frame.h"
#include "ui/accounting/ventilation_mois_cadre.h"
#include "ui/accounting/verif_compta.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::TNiveauErreur;
using foundation::TStatusGeneration;
using C = TEtatGeneration::Couleur;
using Q = TEtatGeneration::Question;
using namespace login_steps;

// EtatGeneration is called directly, without window or base. It turns a status, an error level and
// the message flag into a light colour, a picture number, a question and whether to read the
// request again. The rows show which input decides. For sgErreur and sgException the flag does:
// false removes the question but leaves red and picture 32. For sgValide the level does: neWarning
// gives orange and 33, neError gives red and 32, and no question follows.
TEST(EtatGeneration, EachStatusGivesItsColourPictureQuestionAndReading)
{
    const struct {
        TStatusGeneration status;
        TNiveauErreur niveau;
        bool showMessage;
        C couleur;
        int image;
        Q question;
        bool relire;
    } cas[] = {
        {TStatusGeneration::sgObsolete, TNiveauErreur::neNone, true, C::Rouge, 15, Q::Aucune, false},
        {TStatusGeneration::sgEnCours, TNiveauErreur::neError, true, C::Inchangee, 58, Q::Aucune, true},
        {TStatusGeneration::sgErreur, TNiveauErreur::neError, true, C::Rouge, 32, Q::ConsulterMessages,
         false},
        {TStatusGeneration::sgErreur, TNiveauErreur::neError, false, C::Rouge, 32, Q::Aucune, false},
        {TStatusGeneration::sgException, TNiveauErreur::neNone, true, C::Rouge, 32, Q::ErreurDeGeneration,
         false},
        {TStatusGeneration::sgException, TNiveauErreur::neNone, false, C::Rouge, 32, Q::Aucune, false},
        {TStatusGeneration::sgValide, TNiveauErreur::neNone, true, C::TexteFenetre, 31, Q::Aucune, false},
        {TStatusGeneration::sgValide, TNiveauErreur::neInformation, false, C::TexteFenetre, 31, Q::Aucune,
         false},
        {TStatusGeneration::sgValide, TNiveauErreur::neWarning, true, C::Orange, 33, Q::Aucune, false},
        {TStatusGeneration::sgValide, TNiveauErreur::neError, true, C::Rouge, 32, Q::Aucune, false},
        {TStatusGeneration::sgInvalide, TNiveauErreur::neWarning, false, C::Orange, 33, Q::Aucune, false},
    };
    for (const auto& c : cas) {
        const auto etat = EtatGeneration(c.status, c.niveau, c.showMessage);
        // The checks sit in a loop, so a failure needs the row's inputs to be found again. The
        // trace gives status, level and flag as numbers, the flag as 1 or 0.
        const std::string trace = std::to_string(static_cast<int>(c.status)) + "/" +
                                  std::to_string(static_cast<int>(c.niveau)) + "/" +
                                  std::to_string(c.showMessage);
        EXPECT_EQ(etat.couleur, c.couleur) << trace;
        EXPECT_EQ(etat.Image, c.image) << trace;
        EXPECT_EQ(etat.question, c.question) << trace;
        EXPECT_EQ(etat.Relire, c.relire) << trace << ": read again only while the request runs";
    }
}

// Opens the generated-entries screen inside the demonstration window by its menu action, as a user
// would. The tests then prepare records through the window's base and read the result from the
// screen's own widgets.
class EcritureTest : public DemoComptaTest {
protected:
    // Fenetre() must come first, since it sets window_, which the tests use afterwards. Pending
    // events are processed before the current frame is read, and the cast checks that the menu led
    // to a TEcriture. The reference is to the window's current frame, so it must not outlive
    // window_.
    TEcriture& Ecran()
    {
        Fenetre().Menus().Action("actEcriture")->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TEcriture*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
};

TEST_F(EcritureTest, WithoutRequestNothingIsReadAgainAndAFailedRequestAsksOnce)
{
    auto& ecran = Ecran();
    QApplication::processEvents();
    EXPECT_TRUE(ecran.TypeGeneration->text().isEmpty());
    EXPECT_FALSE(ecran.tmrStatusGeneration->isActive()) << "no request runs: no reading every second";

    // a request the server refused, its findings in the year and sector
    auto& base = *BaseDe(*window_);
    // The request covers the whole working year for sector 1. Its result is not what this test
    // looks at: the call is there to leave a stored request, which IDDerniereGeneration() then
    // finds and the next lines rewrite.
    const auto id = base.LanceGeneration(
        foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgToutExercice,
        static_cast<int>(base.AnneeExercice()), base.DebutExercice(), base.FinExercice(),
        base.Utilisateur()->ID, "(Secteur = 1)", false, foundation::TGEOption::geoDateOp);
    (void)id;
    data::TSQLParametreGeneration demande;
    ASSERT_TRUE(base.RestClient().Retrieve(base.IDDerniereGeneration(), demande));
    // The stored request is turned into a failed one. sgErreur together with ShowMessage is the
    // pair that maps to ConsulterMessages in the table of the first test, so the next reading has
    // to ask.
    demande.Status = TStatusGeneration::sgErreur;
    demande.ShowMessage = true;
    demande.MessageComplet = "Génération en erreur";
    base.RestClient().Update(demande);
    data::TSQLLogGeneration constat;
    // The finding carries the working year and current sector of the base the screen is connected
    // to. Its level and category choose its place in the tree checked below: neError becomes the
    // branch "Erreur", category 2 the branch "Problème dans les saisies comptables".
    constat.Exercice = base.AnneeExercice();
    constat.Secteur = base.SecteurCourant();
    constat.NiveauErreur = TNiveauErreur::neError;
    constat.IdCategorie = 2;
    constat.Message = "La saisie n'a pas de compte de trésorerie.";
    base.RestClient().Add(constat);

    // The answer is queued before the call because EcritTypeGeneration asks its question while it
    // runs and acts on the reply before it returns.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    ecran.EcritTypeGeneration();
    EXPECT_EQ(ecran.TypeGeneration->text().toStdString(), "Génération en erreur");
    EXPECT_FALSE(ecran.tmrStatusGeneration->isActive());
    // A total of one also shows that opening the screen asked nothing. The ASSERT protects the
    // back() that follows, which needs a list that is not empty.
    ASSERT_EQ(interaction_.Dialogs().size(), 1u);
    EXPECT_NE(interaction_.Dialogs().back().text.find("Voulez-vous consulter les messages"),
              std::string::npos);
    EXPECT_EQ(ecran.Plan->currentWidget(), ecran.LogGenerationTab) << "Yes shows the messages";
    ASSERT_NE(ecran.CadreLog, nullptr);
    const auto* tree = ecran.CadreLog->LogTree;
    // The tree is nested by root, level, category and message text. One finding must therefore
    // give a single chain four nodes deep, and a second child under the root would mean findings
    // of another level.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const auto* racine = tree->topLevelItem(0);
    EXPECT_EQ(racine->text(0), "Messages");
    ASSERT_EQ(racine->childCount(), 1);
    EXPECT_EQ(racine->child(0)->text(0), "Erreur");
    EXPECT_EQ(racine->child(0)->child(0)->text(0), "Problème dans les saisies comptables");
    EXPECT_EQ(racine->child(0)->child(0)->child(0)->text(0), "La saisie n'a pas de compte de trésorerie.");

    // No answer is queued this time. The first call has cleared the stored message flag, and
    // sgErreur without the flag maps to no question, so the number of dialogs stays at 1.
    ecran.EcritTypeGeneration();
    EXPECT_EQ(interaction_.Dialogs().size(), 1u) << "asked once per request: the flag is stored";

    // a request that runs is read again a second later
    demande.Status = TStatusGeneration::sgEnCours;
    // Only Status is written. The local record still holds ShowMessage = true from above, and a
    // full update would put back the flag that the screen has cleared.
    base.RestClient().Update(demande, {"Status"});
    ecran.EcritTypeGeneration();
    EXPECT_TRUE(ecran.tmrStatusGeneration->isActive());

    ecran.Plan->setCurrentWidget(ecran.SyntheseTab);
    ASSERT_NE(ecran.CadreVerif, nullptr);
    // isHidden() reads the light's own state. isVisible() would also depend on whether its parents
    // are shown, which is not the point here.
    EXPECT_FALSE(ecran.CadreVerif->FeuRouge->isHidden()) << "the synthesis light of the findings";
}

// Two receipts generated: an official account chosen in the list or in the tree shows its lines
// (those of the accounts below it for a parent), and every line once the filter is lifted.
TEST_F(EcritureTest, AnOfficialAccountShowsItsLinesUnlessTheFilterIsLifted)
{
    // The window is opened without the screen, because the base comes from the window and the
    // receipts have to be generated before the screen is opened on them.
    Fenetre();
    auto& base = *BaseDe(*window_);
    auto& rest = base.RestClient();
    // Finds the first terminal account of the working year whose number starts with the given
    // digits. "512" becomes the pattern "512%", which accepts 512 itself or an account below it
    // such as 5121, and the ORDER BY keeps the choice stable. A lambda that returns a value cannot
    // use ASSERT, so a missing account is reported by EXPECT and gives an empty string.
    const auto terminal = [&](const std::string& debut) {
        const auto comptes = rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(
            "(Exercice=?) AND (CompteTerminal=?) AND (Numero LIKE ?) ORDER BY Numero",
            {foundation::Value(base.AnneeExercice()), foundation::Value(true),
             foundation::Value(debut + "%")});
        EXPECT_FALSE(comptes.empty()) << debut;
        return comptes.empty() ? std::string() : comptes.front().Numero;
    };
    const std::string banque = terminal("512");
    const std::string cotisations = terminal("756");
    const std::string dons = terminal("754");
    // Two receipts on different product accounts but paid into the same bank account. Generation
    // gives a product line and a bank line for each, so four lines in all, and the counts further
    // down rest on this.
    for (const auto& [compte, euros] : {std::pair{cotisations, 30}, std::pair{dons, 70}}) {
        data::TSQLSaisie recette;
        recette.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
        recette.CodeArticle = compte;
        recette.ModePaiement = banque;
        recette.Montant = foundation::Money::FromUnits(euros);
        recette.Libelle = "Recette";
        // as the entry screen stores an empty analytic code
        recette.CodeAnalytique1 = "9999";
        recette.CodeAnalytique2 = "9999";
        recette.CodeAnalytique3 = "9999";
        // The tenth day after the start of the year and sector 1 place the receipt within the
        // period and the "(Secteur = 1)" condition given to the generation below.
        recette.DateOperation = base.DebutExercice() + 10;
        recette.Exercice.value = base.AnneeExercice();
        recette.Secteur.value = 1;
        rest.Add(recette);
    }
    // The call returns an error level, and anything but neError is accepted here. The test stops
    // on an error because the later counts need the generated lines.
    ASSERT_NE(base.LanceGeneration(
                  foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgToutExercice,
                  static_cast<int>(base.AnneeExercice()), base.DebutExercice(), base.FinExercice(),
                  base.Utilisateur()->ID, "(Secteur = 1)", false, foundation::TGEOption::geoDateOp),
              TNiveauErreur::neError);
    auto& ecran = Ecran();
    ASSERT_EQ(ecran.Plan->currentWidget(), ecran.Plan1) << "the official chart first";
    EXPECT_EQ(ecran.Plan->tabText(0).toStdString(), "Plan comptable officiel");
    EXPECT_FALSE(ecran.Panel1->isHidden());
    ASSERT_NE(ecran.FCadreGrille_PlanSimple, nullptr);
    // The count is read from the grid at each call, since a change of account or filter changes
    // what the grid holds.
    const auto lignes = [&] { return ecran.FCadreGrille_Ecriture->RecordCount(); };
    // From the four lines, the donation account keeps its own one and the bank keeps one per
    // receipt, so two. The last row takes the donation account again, so only the lifted filter
    // explains the step from 1 to 4.
    const struct {
        const char* quoi;
        std::string compte;
        bool filtre;
        int lignes;
    } cas[] = {
        {"a product account: its line", dons, true, 1},
        {"the bank: both lines", banque, true, 2},
        {"the filter lifted: every line of the generation", dons, false, 4},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        ecran.ActionFiltrerEcriture->setChecked(c.filtre);
        ASSERT_TRUE(ecran.FCadreGrille_PlanSimple->AllerAIndex(foundation::Value(c.compte)));
        EXPECT_EQ(lignes(), c.lignes);
        // rfind with position 0 returning 0 means "starts with". The title has to begin with the
        // account number, and what follows it is left unchecked.
        EXPECT_EQ(ecran.InfoCompte->title().toStdString().rfind("Solde du compte " + c.compte, 0), 0u)
            << "the panel shows the account chosen";
    }

    // the tree: each account under its parent; a parent shows the lines of those below it
    ecran.ActionFiltrerEcriture->setChecked(true);
    ecran.pgcOfficiel->setCurrentIndex(1);
    // Searches every depth of the tree for a node whose text starts with the number and a space.
    // The space ends the number: "7 " finds class 7 but not 70 or 754. The result is null when no
    // node matches.
    const auto noeud = [&](const std::string& numero) -> QTreeWidgetItem* {
        auto trouves = ecran.TreePlanOfficiel->findItems(QString::fromStdString(numero + " "),
                                                         Qt::MatchStartsWith | Qt::MatchRecursive);
        return trouves.empty() ? nullptr : trouves.front();
    };
    auto* classe7 = noeud("7");
    ASSERT_NE(classe7, nullptr);
    EXPECT_EQ(classe7->parent(), nullptr);
    auto* don = noeud(dons);
    ASSERT_NE(don, nullptr);
    bool sous7 = false;
    // Intermediate accounts can stand between the donation account and its class, so the whole
    // line of parents is followed. It starts at the parent, so the account itself does not count.
    for (auto* p = don->parent(); p != nullptr; p = p->parent()) {
        sous7 = sous7 || p == classe7;
    }
    EXPECT_TRUE(sous7) << "a class 7 account under class 7";
    ecran.TreePlanOfficiel->setCurrentItem(classe7);
    // The two lines come from the 754 and 756 accounts, both below class 7. The bank lines belong
    // to class 5 and stay out.
    EXPECT_EQ(lignes(), 2) << "both product lines";
    ecran.TreePlanOfficiel->setCurrentItem(don);
    EXPECT_EQ(lignes(), 1);

    // an analytic code filters whatever the check says: the product lines carry the default one
    ecran.ActionFiltrerEcriture->setChecked(false);
    // With the filter lifted, an official account showed four lines. The analytic tab shows two in
    // the same state, so its code is applied without regard to the check box.
    ecran.Plan->setCurrentWidget(ecran.Plan3);
    EXPECT_EQ(ecran.InfoCompte->title().toStdString().rfind("Solde du compte 9999", 0), 0u);
    EXPECT_EQ(lignes(), 2);
}

// Entries are written straight to the base, without a generation, so that accounts, months and
// amounts are known exactly. The screen is opened first, but the monthly tab is chosen only after
// the lines exist.
TEST_F(EcritureTest, TheMonthlyTabSpreadsTheResultAccountsOfTheSector)
{
    auto& ecran = Ecran();
    auto& base = *BaseDe(*window_);
    // Stores one entry of the working year and current sector. Account and month form the number,
    // as in "706000-2", so the three lines stay distinct. The month is an offset from the start of
    // the year: 2 is its third month.
    const auto ligne = [&](const char* compte, foundation::Money credit, foundation::Money debit, int mois,
                           foundation::TTypeOperation origine) {
        data::TSQLEcriture e;
        e.Numero = std::string(compte) + "-" + std::to_string(mois);
        e.NumeroPiece = e.Numero;
        e.Libelle = compte;
        e.Compte = compte;
        e.MontantCredit = credit;
        e.MontantDebit = debit;
        e.Origine = origine;
        e.DateOperation = foundation::IncMonth(base.DebutExercice(), mois);
        e.Secteur.value = base.SecteurCourant();
        e.Exercice.value = base.AnneeExercice();
        base.RestClient().Add(e);
    };
    ligne("706000", foundation::Money::FromUnits(50), {}, 2, foundation::TTypeOperation::C_OPERATION_RECETTE);
    ligne("606000", {}, foundation::Money::FromUnits(20), 4, foundation::TTypeOperation::C_OPERATION_DEPENSE);
    // The treasury side of the 20 spent on 606000. It has the same month and origin as the
    // expense, so only its account can keep it out of the result accounts.
    ligne("512000", foundation::Money::FromUnits(20), {}, 4, foundation::TTypeOperation::C_OPERATION_DEPENSE);

    ecran.Plan->setCurrentWidget(ecran.tsVentilMois);
    ASSERT_NE(ecran.CadreVentilation, nullptr);
    auto& cadre = *ecran.CadreVentilation;
    // The tests use two of the seven choices: index 1 is the official chart, which waits for an
    // account, and index 6 the result accounts, which fill the grids without one.
    EXPECT_EQ(cadre.cbbPlanComptable->count(), 7);
    EXPECT_FALSE(cadre.cbbPlanComptableCompte->isEnabled()) << "an account once a chart is chosen";
    EXPECT_TRUE(ecran.Panel1->isHidden()) << "the ledger belongs to the charts' tabs";
    cadre.cbbPlanComptable->setCurrentIndex(1);
    EXPECT_GT(cadre.cbbPlanComptableCompte->count(), 1) << "the official chart's accounts";
    EXPECT_EQ(cadre.fCadreGrille_VentilMoisResu, nullptr) << "nothing before an account";
    // the result accounts: at once, the treasury line left out
    cadre.cbbPlanComptable->setCurrentIndex(6);
    ASSERT_NE(cadre.fCadreGrille_VentilMoisResu, nullptr);
    const auto& ventilation = cadre.Ventilation();
    // One row for the account, 706000 here and 606000 for the expenses, and three more rows that
    // both tables have.
    EXPECT_EQ(ventilation.Recettes->RecordCount(), 1 + 3);
    EXPECT_EQ(ventilation.Depenses->RecordCount(), 1 + 3);
    EXPECT_EQ(cadre.fCadreGrille_VentilMoisRec->RecordCount(), 4);
    // The columns run from the first month with a line to the last. With offsets 2 and 4, the
    // year's first two months are absent and nothing follows the fifth.
    EXPECT_EQ(ventilation.Mois.front(),
              accounting::ColonneMois(foundation::IncMonth(base.DebutExercice(), 2)));
    EXPECT_EQ(ventilation.Mois.back(), accounting::ColonneMois(foundation::IncMonth(base.DebutExercice(), 4)))
        << "the months of the sector's lines";
}

} // namespace
} // namespace ardela::ui
