// The generation dialog on the demonstration base of a fresh local server: the request its
// controls make, their enabling, the refusal of a start after the end, and the whole road from
// the main window's action to the generated-entries screen, which comes back whatever happened.
#include "ui/accounting/generer_ecriture.h"

#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/accounting/ecriture_ecran.h"
#include "ui/foundation/qt_dates.h"
#include "ui/session/session_startup_fixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::TDateTime;
using foundation::TPeriodeGeneration;
using foundation::TTypeGeneration;
using namespace login_steps;

// The current day is passed in as an argument, so the cases do not depend on the date of the run.
TEST(BornesPeriode, EachPeriodButtonPutsItsDates)
{
    // The typed dates differ from those of the year at both ends, so a result taken from the wrong
    // pair would show.
    const TBornes annee{EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)};
    const TBornes saisies{EncodeDate(2024, 3, 1), EncodeDate(2024, 4, 30)};
    // Under "today" the period runs from the start of the year to the current day, but not past
    // the end of the year: 15 June 2024 is kept, while 3 February 2025 is brought back to 31
    // December 2024.
    const struct {
        const char* cas;
        TPeriodeGeneration periode;
        TDateTime aujourdhui;
        TBornes attendu;
    } cas[] = {
        {"the whole year", TPeriodeGeneration::pgToutExercice, EncodeDate(2024, 6, 15), annee},
        {"today inside the year",
         TPeriodeGeneration::pgAujourdhui,
         EncodeDate(2024, 6, 15),
         {annee.Debut, EncodeDate(2024, 6, 15)}},
        {"today after the year: its end", TPeriodeGeneration::pgAujourdhui, EncodeDate(2025, 2, 3), annee},
        {"the dates typed stay", TPeriodeGeneration::pgDates, EncodeDate(2024, 6, 15), saisies},
    };
    for (const auto& c : cas) {
        const auto bornes = BornesPeriode(c.periode, annee, c.aujourdhui, saisies);
        EXPECT_EQ(bornes.Debut, c.attendu.Debut) << c.cas;
        EXPECT_EQ(bornes.Fin, c.attendu.Fin) << c.cas;
    }
}

class GenererEcritureTest : public DemoComptaTest {
protected:
    // The setting is reached through a static call and outlives the dialogs, so it is put back to
    // its default here lest it carry over to the next test.
    ~GenererEcritureTest() override { TGenererEcriture::ReglageAttente() = {}; }
    // The empty condition selects every stored request. An empty result is therefore the proof
    // that a dialog sent nothing.
    std::vector<data::TSQLParametreGeneration> Demandes()
    {
        return Base().RestClient().RetrieveRows<data::TSQLParametreGeneration>({}, {});
    }
};

TEST_F(GenererEcritureTest, TheControlsMakeTheRequestOfTheirKindPeriodAndTheCurrentSectorAlone)
{
    // The main window is opened first for its effect: the base and the parent given to the dialog
    // come from it.
    Fenetre();
    const TDateTime debut = Base().DebutExercice();
    const TDateTime fin = Base().FinExercice();
    TGenererEcriture dialogue(Base(), false, window_.get());
    // the default "Tout l'exercice" sends the year's dates, filled at opening
    auto demande = dialogue.Demande();
    EXPECT_EQ(demande.Type, TTypeGeneration::tgTout);
    EXPECT_EQ(demande.Periode, TPeriodeGeneration::pgToutExercice);
    EXPECT_EQ(demande.Debut, debut);
    EXPECT_EQ(demande.Fin, fin);
    EXPECT_EQ(demande.ListeSecteur, "(Secteur = 1)") << "the general sector is the sector named";
    EXPECT_EQ(demande.Exercice, Base().AnneeExercice());
    EXPECT_FALSE(dialogue.deDateDebut->isEnabled());

    // Each row sets the kind, the period and the date option together. The last row goes back to
    // the first kind and the whole year, so the return to the defaults is tested as well as the
    // departure from them.
    const struct {
        int item;
        QRadioButton* periode;
        bool valeur;
        TTypeGeneration type;
        TPeriodeGeneration attendue;
        foundation::TGEOption option;
    } cas[] = {
        {1, dialogue.rbDates, false, TTypeGeneration::tgPointe, TPeriodeGeneration::pgDates,
         foundation::TGEOption::geoDateOp},
        {2, dialogue.rbAujourdhui, true, TTypeGeneration::tgNonPointe, TPeriodeGeneration::pgAujourdhui,
         foundation::TGEOption::geoDateVal},
        {0, dialogue.rbToutExercice, true, TTypeGeneration::tgTout, TPeriodeGeneration::pgToutExercice,
         foundation::TGEOption::geoDateVal},
    };
    for (const auto& c : cas) {
        dialogue.Types[static_cast<std::size_t>(c.item)]->click();
        c.periode->click();
        (c.valeur ? dialogue.RBDateValeur : dialogue.RBDateOperation)->click();
        demande = dialogue.Demande();
        EXPECT_EQ(demande.Type, c.type) << c.item;
        EXPECT_EQ(demande.Periode, c.attendue) << c.item;
        EXPECT_EQ(demande.DateOption, c.option) << c.item;
        // The end date can be edited only when the period is the one of typed dates.
        EXPECT_EQ(dialogue.deDateFin->isEnabled(), c.periode == dialogue.rbDates) << c.item;
    }

    // opening balances only: no date option nor period, the whole year by operation date
    dialogue.rbDates->click();
    // The start is moved by 30 days and the value date chosen beforehand, so that the checks below
    // can tell values really overridden by the fourth kind from values that were never changed.
    dialogue.deDateDebut->setDate(VersQDate(foundation::IncDay(debut, 30)));
    dialogue.RBDateValeur->click();
    dialogue.Types[3]->click();
    demande = dialogue.Demande();
    EXPECT_EQ(demande.Type, TTypeGeneration::tgANouveaux);
    EXPECT_EQ(demande.Periode, TPeriodeGeneration::pgToutExercice);
    EXPECT_EQ(demande.DateOption, foundation::TGEOption::geoDateOp);
    EXPECT_EQ(demande.Debut, debut);
    for (QWidget* controle : std::initializer_list<QWidget*>{dialogue.RBDateValeur, dialogue.rbDates,
                                                             dialogue.rbAujourdhui, dialogue.deDateDebut}) {
        EXPECT_FALSE(controle->isEnabled()) << controle->objectName().toStdString();
    }
    // Choosing another kind enables the period buttons again, but the period itself stays on the
    // whole year, which is why the date fields remain closed.
    dialogue.Types[0]->click();
    EXPECT_TRUE(dialogue.rbDates->isEnabled()) << "another kind gives them back";
    EXPECT_FALSE(dialogue.deDateDebut->isEnabled()) << "dates editable only under \"Selon les dates\"";
}

TEST_F(GenererEcritureTest, AStartAfterTheEndIsRefusedWithTheDialogOpenAndNothingAsked)
{
    Fenetre();
    TGenererEcriture dialogue(Base(), false, window_.get());
    dialogue.rbDates->click();
    // The start is put at the latest date allowed and the end at the earliest, which gives an
    // inverted period whatever the year of the base.
    dialogue.deDateDebut->setDate(QDate(dialogue.deDateDebut->maximumDate()));
    dialogue.deDateFin->setDate(QDate(dialogue.deDateFin->minimumDate()));
    // The dialog is shown without running its own loop, so the click on OK returns here and the
    // visibility can be checked.
    dialogue.show();
    dialogue.btnOK->click();
    EXPECT_TRUE(dialogue.isVisible()) << "the dialog stays open with its values";
    const auto dialogues = interaction_.Dialogs();
    ASSERT_FALSE(dialogues.empty());
    // Only the middle of the message is compared, as the dates around it depend on the base.
    EXPECT_NE(dialogues.back().text.find(" antérieur au "), std::string::npos) << dialogues.back().text;
    EXPECT_TRUE(Demandes().empty()) << "no request stored";
}

TEST_F(GenererEcritureTest, TheMainWindowsActionGeneratesThenShowsTheGeneratedEntriesWhateverHappened)
{
    auto& fenetre = Fenetre();
    QAction* action = fenetre.Menus().Action("actGenere");
    ASSERT_TRUE(action->isVisible()) << "offered once the dialog exists";

    // cancelled: nothing asked of the server, the viewer all the same
    WhenShown<TGenererEcriture>([](TGenererEcriture& dialogue) { dialogue.btnCancel->click(); });
    // The click on Cancel had to be registered before this call, because the dialog opens in
    // response to it and would otherwise wait for a person.
    action->trigger();
    QApplication::processEvents();
    EXPECT_EQ(fenetre.EcranActif(), TEcriture::kNumeroEcran);
    EXPECT_TRUE(Demandes().empty());

    // from the viewer's "Générer": the dates in the order the server reads them
    WhenShown<TGenererEcriture>([](TGenererEcriture& dialogue) {
        // The period of typed dates is chosen first, since the two fields are closed under the
        // others. The offsets differ, +2 months and -3, so swapped dates would be noticed: for a
        // calendar year they give 1 March and 30 September.
        dialogue.rbDates->click();
        dialogue.deDateDebut->setDate(dialogue.deDateDebut->minimumDate().addMonths(2));
        dialogue.deDateFin->setDate(dialogue.deDateFin->maximumDate().addMonths(-3));
        dialogue.btnOK->click();
    });
    // The screen left by the cancelled attempt is still the current one, and its own button starts
    // the second attempt.
    auto* ecran = dynamic_cast<TEcriture*>(fenetre.CadreEnCours());
    ASSERT_NE(ecran, nullptr);
    ecran->cxButton1->click();
    // Handling one event may post another, so several passes are made before the result is read.
    for (int passe = 0; passe < 5; ++passe) {
        QApplication::processEvents();
    }
    const auto demandes = Demandes();
    // Exactly one request is expected, which also confirms that the cancelled attempt left none
    // behind.
    ASSERT_EQ(demandes.size(), 1u);
    const auto& demande = demandes.front();
    EXPECT_EQ(demande.DateDebut, foundation::IncMonth(Base().DebutExercice(), 2));
    EXPECT_EQ(demande.DateFin, foundation::IncMonth(Base().FinExercice(), -3));
    EXPECT_LT(demande.DateDebut, demande.DateFin);
    EXPECT_EQ(demande.Periode, TPeriodeGeneration::pgDates);
    EXPECT_EQ(demande.ListeSecteurs, "(Secteur = 1)");
    // The error text stored with the request is printed if the generation did not end as valid.
    EXPECT_EQ(demande.Status, foundation::TStatusGeneration::sgValide) << demande.ErrorMessage;
    // The session must have kept the ID of this very request as its latest generation.
    EXPECT_EQ(BaseDe(fenetre)->IDDerniereGeneration(), demande.ID);
    EXPECT_EQ(fenetre.EcranActif(), TEcriture::kNumeroEcran) << "the viewer again";
}

} // namespace
} // namespace ardela::ui
