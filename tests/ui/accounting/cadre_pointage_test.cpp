// The reconciliation screen on the demonstration base: a month of bank lines pointed one at a
// time and together, the balance of the pointed lines against the sum made by hand, unpointing
// that keeps or clears the statement, and the warning of a transfer.
#include "ui/accounting/cadre_pointage.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "session/base/base.h"
#include "session/services/client_rest_service_ardela.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/foundation/qt_dates.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::Money;
using foundation::TTypeOperation;
using foundation::Value;

// Both tests follow the same path: open the screen, save entries with Saisie, then call Ecran()
// again so the screen is opened afresh from its menu before its accounts and lines are read.
// Banque() gives the server's side of the same lines, for comparison with what the screen shows.
class CadrePointageTest : public DemoComptaTest {
protected:
    // The main window on the demonstration base, once; the screen opened again from its menu.
    TCadrePointage& Ecran()
    {
        // Built on the first call only; later calls reuse the window and just trigger the menu
        // again. The screens must be registered before FenetreSurDemo, because the factory is
        // moved into the window.
        if (!window_) {
            FabriqueCadres fabrique;
            RegisterShellFrames(fabrique);
            RegisterCadrePointage(fabrique);
            window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
            window_->resize(1280, 800);
        }
        QAction* action = window_->Menus().Action("actPointage");
        // EXPECT and not ASSERT here and below: a fatal gtest assertion returns void, which a
        // method returning a reference cannot do.
        EXPECT_TRUE(action->isVisible());
        action->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadrePointage*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    // An entry of the year saved and its ledger lines written by the server.
    data::TID Saisie(TTypeOperation origine, const char* compte, const char* tresorerie, Money montant,
                     int jour, const char* libelle)
    {
        auto& base = Base();
        data::TSQLSaisie s;
        s.Initialise(base.SecteurCourant(), base.AnneeExercice());
        s.Origine = origine;
        s.CodeArticle = compte;
        s.ModePaiement = tresorerie;
        s.Montant = montant;
        s.Libelle = libelle;
        // The day counts from the first day of the fiscal year, so 0 is that day and 60 is sixty
        // days later.
        s.DateOperation = foundation::IncDay(base.DebutExercice(), jour);
        // The entry has to be saved first: GenereSaisie works from the id that Add returns.
        const data::TID id = base.RestClient().Add(s);
        base.Services().GenereSaisie(id);
        return id;
    }
    // The bank line of an entry in the screen's table.
    static bool VaSur(TCadrePointage& ecran, const char* libelle)
    {
        // The third choice lists pointed and unpointed lines alike. Under the first choice a line
        // already pointed is filtered out and Locate would not find it. The call therefore also
        // changes the filter the test had set.
        ecran.RGPointage[2]->setChecked(true);
        return ecran.Lignes()->Locate("Libelle", {Value(libelle)});
    }
    // Read through the REST client and not from the screen's table, so a check on these rows shows
    // what was really saved.
    std::vector<data::TSQLEcriture> Banque()
    {
        return Base().RestClient().RetrieveRows<data::TSQLEcriture>("Compte=?", {Value("512")});
    }
};

// The steps build on one another: each pointing adds to the balance left by the one before, from 0
// to 150.00, then 120.00, then 362.50.
TEST_F(CadrePointageTest, AMonthOfBankLinesIsReconciledToTheBalanceMadeByHand)
{
    // the demonstration base opens the screen before any entry: no account that moved
    auto& vide = Ecran();
    // An account enters the list once it has moved, so before any entry there is nothing to choose
    // and Compte() is empty.
    EXPECT_EQ(vide.CompteCourant->count(), 0);
    EXPECT_TRUE(vide.Compte().empty());
    EXPECT_EQ(vide.Lignes()->RecordCount(), 0);
    Saisie(TTypeOperation::C_OPERATION_RECETTE, "706", "512", Money::FromUnits(150), 60, "Kermesse");
    Saisie(TTypeOperation::C_OPERATION_RECETTE, "706", "512", Money::FromCents(4250), 65, "Cotisations");
    Saisie(TTypeOperation::C_OPERATION_DEPENSE, "6063", "512", Money::FromUnits(30), 68, "Fournitures");
    Saisie(TTypeOperation::C_OPERATION_VIREMENT, "531", "512", Money::FromUnits(200), 70, "Dépôt d'espèces");
    // Fatal, because the line counts further down (4 to point, then 2) rest on these four lines.
    ASSERT_EQ(Banque().size(), 4u) << "the server wrote one bank line per entry";

    auto& ecran = Ecran();
    // findData gives -1 for a missing account; stopping here keeps that -1 from being set as the
    // current index.
    ASSERT_GE(ecran.CompteCourant->findData(QStringLiteral("512")), 0) << "the bank account moved";
    ecran.CompteCourant->setCurrentIndex(ecran.CompteCourant->findData(QStringLiteral("512")));
    EXPECT_EQ(ecran.Compte(), "512");
    EXPECT_EQ(ecran.Lignes()->RecordCount(), 4) << "every line is still to point";
    // Only pointed lines count in this balance, so it is zero although four lines have moved the
    // account.
    EXPECT_EQ(ecran.SoldeCompte(), Money());

    // one line with the date field
    ecran.PointerCalendrier->setChecked(false);
    ASSERT_TRUE(VaSur(ecran, "Kermesse"));
    ecran.DateValeurEdit->setDate(QDate());
    ecran.Releve->setCurrentText(QString());
    // The checks answer one at a time, the statement name before the value date. The test fills
    // the two fields in that order and expects the next refusal each time; the third call goes
    // through.
    ecran.PointerCourante(true);
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_EQ(interaction_.Dialogs().back().text, "Merci d'initialiser le nom du relevé");
    ecran.Releve->setCurrentText(QStringLiteral("Relevé mars"));
    ecran.PointerCourante(true);
    EXPECT_EQ(interaction_.Dialogs().back().text, "Merci de choisir une date de valeur");
    // The value date is the bank's and may differ from the entry's own: the entry is on day 60,
    // the value date on day 62.
    ecran.DateValeurEdit->setDate(VersQDate(foundation::IncDay(Base().DebutExercice(), 62)));
    ecran.PointerCourante(true);
    EXPECT_EQ(ecran.SoldeCompte(), Money::FromUnits(150));

    // one line by a click in the calendar
    ecran.PointerCalendrier->setChecked(true);
    ASSERT_TRUE(VaSur(ecran, "Fournitures"));
    // In calendar mode the click does both things at once: it gives the value date and points the
    // current line. The statement name is still the one typed above, as the saved row shows.
    ecran.ClicCalendrier(VersQDate(foundation::IncDay(Base().DebutExercice(), 70)));
    EXPECT_EQ(ecran.SoldeCompte(), Money::FromUnits(120)) << "150.00 - 30.00";
    for (const auto& ligne : Banque()) {
        if (ligne.Libelle == "Fournitures") {
            EXPECT_TRUE(ligne.Pointer);
            EXPECT_EQ(ligne.Releve, "Relevé mars");
            ASSERT_TRUE(ligne.DateValeur);
            EXPECT_EQ(*ligne.DateValeur, foundation::IncDay(Base().DebutExercice(), 70));
        }
    }
    // Moving onto the line again matters: it is arriving on a pointed line that switches calendar
    // mode off and disables its box.
    EXPECT_TRUE(VaSur(ecran, "Fournitures"));
    EXPECT_FALSE(ecran.PointerCalendrier->isChecked()) << "a pointed line leaves calendar mode";
    EXPECT_FALSE(ecran.PointerCalendrier->isEnabled());

    // the rest at once: the transfer warns that its counterpart follows
    ecran.RGPointage[0]->setChecked(true);
    // Of the four lines, Kermesse and Fournitures are pointed; Cotisations and the transfer
    // remain.
    EXPECT_EQ(ecran.Lignes()->RecordCount(), 2) << "only the lines still to point";
    ecran.Grille()->SelectedClear();
    // Selecting several rows is what brings up the page for multiple lines, once the pending
    // events have run.
    ecran.Grille()->DBView()->selectAll();
    QApplication::processEvents();
    ASSERT_EQ(ecran.Pages->currentWidget(), ecran.PageMultiple);
    EXPECT_EQ(ecran.MultiNombreLigne->text(), "Nombre de ligne de la sélection  : 2");
    ecran.MultiAvecReleve->setChecked(true);
    ecran.MultiReleveGene->setCurrentText(QStringLiteral("Relevé mars"));
    ecran.MultiAvecPointage->setChecked(true);
    ecran.MultiDateValeur->setDate(VersQDate(foundation::IncDay(Base().DebutExercice(), 75)));
    // The pointing box is ticked but neither Pointer nor Dépointer is chosen, so the whole
    // operation is refused and nothing is pointed yet.
    ecran.ValiderMultiple();
    EXPECT_EQ(interaction_.Dialogs().back().text,
              "Merci de choisir une valeur de pointage : Pointer ou Dépointer");
    // Counted before the second try, to show that two lines pointed together raise exactly one
    // message, the transfer's.
    const auto avant = interaction_.Dialogs().size();
    ecran.MultiPointer->setChecked(true);
    ecran.ValiderMultiple();
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_NE(interaction_.Dialogs().back().text.find("issue d'un VIREMENT"), std::string::npos);
    EXPECT_EQ(ecran.SoldeCompte(), Money::FromCents(36250)) << "150.00 + 42.50 - 30.00 + 200.00";
    // The transfer was entered on 531 with 512 as its treasury account, so it has one line on
    // each. Only the 512 line was selected, yet the 531 line must end up pointed too.
    const auto especes = Base().RestClient().RetrieveRows<data::TSQLEcriture>("Compte=?", {Value("531")});
    ASSERT_EQ(especes.size(), 1u);
    EXPECT_TRUE(especes[0].Pointer) << "the transfer's counterpart follows";
}

TEST_F(CadrePointageTest, UnpointingKeepsOrClearsTheStatementByTheAnswer)
{
    // Only the opening matters here, so the reference is dropped; the screen is opened again once
    // the entries exist.
    Ecran();
    Saisie(TTypeOperation::C_OPERATION_RECETTE, "706", "512", Money::FromUnits(80), 40, "Don A");
    Saisie(TTypeOperation::C_OPERATION_RECETTE, "706", "512", Money::FromUnits(20), 41, "Don B");
    auto& ecran = Ecran();
    ecran.CompteCourant->setCurrentIndex(ecran.CompteCourant->findData(QStringLiteral("512")));
    ecran.PointerCalendrier->setChecked(false);
    ecran.Releve->setCurrentText(QStringLiteral("R-1"));
    ecran.DateValeurEdit->setDate(VersQDate(foundation::IncDay(Base().DebutExercice(), 45)));
    for (const char* libelle : {"Don A", "Don B"}) {
        ASSERT_TRUE(VaSur(ecran, libelle));
        // Both lines get the same statement and value date, which gives 80.00 + 20.00 = 100.00 to
        // start from.
        ecran.PointerCourante(true);
    }
    EXPECT_EQ(ecran.SoldeCompte(), Money::FromUnits(100));

    // The order of the cases counts, as each starts from the state left by the one before. Cancel
    // changes nothing, so Don A is still pointed for the next case. No unpoints it but keeps
    // statement and date: 100.00 - 80.00 = 20.00. Yes unpoints Don B and clears both: 0.
    const struct {
        const char* libelle;
        foundation::Answer reponse;
        std::string releve;
        bool dateValeur;
        bool pointee;
        Money solde;
    } cases[] = {
        {"Don A", foundation::Answer::Cancel, "R-1", true, true, Money::FromUnits(100)},
        {"Don A", foundation::Answer::No, "R-1", true, false, Money::FromUnits(20)},
        {"Don B", foundation::Answer::Yes, "", false, false, Money()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(VaSur(ecran, c.libelle));
        // The answer has to be queued before the call, because PointerCourante asks its question
        // while it runs.
        interaction_.QueueAnswer(c.reponse);
        ecran.PointerCourante(false);
        EXPECT_EQ(interaction_.Dialogs().back().text,
                  "Souhaitez-vous effacer le relevé et la date de valeur ?");
        for (const auto& ligne : Banque()) {
            if (ligne.Libelle == c.libelle) {
                EXPECT_EQ(ligne.Releve, c.releve) << c.libelle;
                EXPECT_EQ(ligne.DateValeur.has_value(), c.dateValeur) << c.libelle;
                EXPECT_EQ(ligne.Pointer, c.pointee) << c.libelle;
            }
        }
        EXPECT_EQ(ecran.SoldeCompte(), c.solde) << c.libelle;
        // the screen's row shows what the server holds
        ASSERT_TRUE(VaSur(ecran, c.libelle));
        // ToTextOr("") reads a null field as empty text, so a cleared statement compares equal to
        // "" whether it is null or blank.
        EXPECT_EQ(ecran.Lignes()->FieldValue("Releve").ToTextOr(""), c.releve);
    }
}

} // namespace
} // namespace ardela::ui
