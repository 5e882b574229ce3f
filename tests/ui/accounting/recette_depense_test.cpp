// The receipt, expense and transfer screens in the main window on the demonstration base of a
// fresh local server: opened from the menus, an entry typed into the screen and saved, its
// lines in the audit tab, and the closing over a pending edit.
#include "ui/accounting/recette_depense.h"

#include "data/model/records_accounting.h"
#include "foundation/messages/interaction.h"
#include "session/base/base.h"
#include "session/reference/reference_tables.h"
#include "session/reference/setting_base.h"
#include "ui/accounting/combo_compte.h"
#include "ui/members/nature_forme_don.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/widgets/cadre_grille_ardela_fc.h"
#include "ui/widgets/db_currency_calc_edit.h"
#include "ui/widgets/label_clignotant.h"
#include "ui/widgets/vortan_group_box.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Drives the main window the way a user does, through menu actions, clicks and typed keys, then
// asks the server's REST client what was really stored. A test calls Fenetre first, which builds
// the window and keeps it in window_, then Ouvre, which triggers a menu action and returns the
// screen now in front. Saisit fills and validates one entry on that screen, choosing accounts
// through Choisit. The references handed out point into the window, so they hold only as long as
// window_ does. Answers to questions are queued in interaction_ before the action that asks them.
class RecetteDepenseTest : public LocalServerStartupTest {
protected:
    // Destroys the window while the members inherited from LocalServerStartupTest still exist,
    // since the base class destructor runs only after this one.
    ~RecetteDepenseTest() override { window_.reset(); }

    TEcranArDeLa& Fenetre()
    {
        FabriqueCadres fabrique;
        // Both registrations must come before the factory is moved into the window below;
        // afterwards this local one is no longer usable.
        RegisterShellFrames(fabrique);
        RegisterRecetteDepense(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 800);
        return *window_;
    }
    // Needs Fenetre to have run, as window_ is null before that. Pending events are processed
    // between the trigger and the reading of the current frame, so that queued work of the opening
    // is done.
    TRecetteDepense& Ouvre(const char* action)
    {
        QAction* menu = window_->Menus().Action(action);
        EXPECT_TRUE(menu->isVisible()) << action;
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TRecetteDepense*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr) << action;
        return *ecran;
    }
    // Finds the item by the data it carries, not by its displayed text; findData gives -1 when
    // there is none. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void Choisit(TComboCompte& combo, const QString& numero)
    {
        const int index = combo.findData(numero);
        ASSERT_GE(index, 0) << numero.toStdString();
        combo.setCurrentIndex(index);
        // QComboBox emits activated only for a choice made by the user, never for setCurrentIndex,
        // so it is emitted by hand to run the slots bound to such a choice.
        emit combo.activated(index);
    }
    // "Nouveau", then the label, the account, the treasury and the amount typed in cents.
    static void Saisit(TRecetteDepense& ecran, const QString& libelle, const QString& compte,
                       const QString& tresorerie, const QString& centimes)
    {
        QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
        // Stops here if the click did not start an edit, since the steps below would then type
        // into locked editors.
        ASSERT_TRUE(ecran.Controleur()->EnSaisie());
        // the operation's day, chosen in the calendar: the 14th of March of the year
        ecran.DateOperation->setDate(QDate(ecran.DateOperation->maximumDate().year(), 3, 14));
        ecran.Libelle->lineEdit()->selectAll();
        // typed as a keyboard with accents gives it (the test keyboard knows ASCII only)
        ecran.Libelle->lineEdit()->insert(libelle);
        Choisit(*ecran.CodeArticleOff, compte);
        Choisit(*ecran.ModePai, tresorerie);
        ecran.MontantEuro->setFocus();
        // Selects the amount already shown, so that the typed digits replace it instead of being
        // added to it.
        ecran.MontantEuro->selectAll();
        // The digits count cents: 15000 typed is 150 units, 4250 is 42.50.
        QTest::keyClicks(ecran.MontantEuro, centimes);
        // Called before the click on BValider, so that the typed amount is handed over by the time
        // the entry is validated.
        ecran.MontantEuro->UpdateRecord();
        QTest::mouseClick(ecran.BValider, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Null until Fenetre is called. A second call would destroy the first window and leave the
    // references taken from it dangling.
    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(RecetteDepenseTest, ScreenThreeOpensFromTheMenuAndSavesATypedReceipt)
{
    auto& fenetre = Fenetre();
    for (const char* action : {"actRecette", "actDepense", "actVirement"}) {
        EXPECT_TRUE(fenetre.Menus().Action(action)->isVisible()) << action << " is offered";
    }
    auto& ecran = Ouvre("actRecette");
    // The receipts screen is number 3 and the expenses screen number 4, as the closing test
    // checks.
    EXPECT_EQ(fenetre.EcranActif(), 3);
    EXPECT_EQ(ecran.TypeUtilisation(), foundation::TTypeOperation::C_OPERATION_RECETTE);
    // A screen opens locked: BNouveau is the way into an edit, and BValider stays disabled until
    // there is something to validate.
    EXPECT_TRUE(ecran.Controleur()->Verrouille());
    EXPECT_FALSE(ecran.DateOperation->isEnabled()) << "locked: the editors are disabled";
    EXPECT_TRUE(ecran.BNouveau->isEnabled());
    EXPECT_FALSE(ecran.BValider->isEnabled());

    Saisit(ecran, "Kermesse de printemps", "706", "512", "15000");
    auto* base = fenetre.Base();
    // The label is bound to the question mark as a parameter, not pasted into the condition.
    const auto saisies =
        base->RestClient().RetrieveRows<data::TSQLSaisie>("Libelle=?", {Value("Kermesse de printemps")});
    ASSERT_EQ(saisies.size(), 1u) << "saved";
    // 15000 cents were typed, hence 150 units.
    EXPECT_EQ(saisies[0].Montant, foundation::Money::FromUnits(150));
    EXPECT_EQ(saisies[0].CodeArticle, "706");
    // Saving ends the edit and locks the screen again, the state it had on opening.
    EXPECT_FALSE(ecran.Controleur()->EnSaisie());
    EXPECT_TRUE(ecran.Controleur()->Verrouille());
    EXPECT_EQ(ecran.Status->text(), "Brouillard");
    EXPECT_EQ(ecran.CadreGrille()->RecordCount(), 1) << "the list shows it at once";
    // Ledger lines point to their entry through NumeroSaisie, which holds the entry's ID. One
    // receipt gives two lines.
    const auto lignes =
        base->RestClient().RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(saisies[0].ID)});
    EXPECT_EQ(lignes.size(), 2u) << "its ledger lines are written";

    // the audit tab shows them
    ecran.Pages->setCurrentIndex(3);
    ecran.pgcAudit->setCurrentIndex(1);
    QApplication::processEvents();
    // The grid is looked at only once its tab is in front; the ASSERT guards the call through the
    // pointer just after.
    ASSERT_NE(ecran.CadreGrilleEcriture(), nullptr);
    EXPECT_EQ(ecran.CadreGrilleEcriture()->RecordFilterCount(), 2);
    EXPECT_FALSE(ecran.pgcAudit->isTabVisible(2)) << "no generation message";
    // Saisit gives the focus to MontantEuro and types into it, so the first page has to be back in
    // front.
    ecran.Pages->setCurrentIndex(0);

    // a second one, then the picture of the documentation
    Saisit(ecran, "Cotisations de mars", "706", "512", "4250");
    EXPECT_EQ(ecran.CadreGrille()->RecordCount(), 2);
    // Runs only when ARDELA_CAPTURE is set; its value is the path of the PNG to write. The third
    // entry is there for the picture alone, so the counts above do not depend on the variable.
    if (const char* capture = std::getenv("ARDELA_CAPTURE"); capture != nullptr) {
        Saisit(ecran, "Quête du dimanche", "706", "531", "8730");
        fenetre.resize(1280, 800);
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
}

TEST_F(RecetteDepenseTest, ClosingOverAPendingEntryKeepsTheScreenOnCancel)
{
    auto& fenetre = Fenetre();
    auto& ecran = Ouvre("actDepense");
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    // Starts an edit that is never validated; this pending text is what the change of screen has
    // to ask about.
    QTest::keyClicks(ecran.Libelle->lineEdit(), "Timbres");
    // Queued before the trigger, because the question is asked while the menu action is being
    // handled.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    fenetre.Menus().Action("actRecette")->trigger();
    QApplication::processEvents();
    // Compares addresses: the same screen object must still be there, not a new one of the same
    // kind.
    EXPECT_EQ(fenetre.CadreEnCours(), &ecran) << "the screen stays with its edit";
    EXPECT_TRUE(ecran.Controleur()->EnSaisie());
    EXPECT_EQ(fenetre.EcranActif(), 4);
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_THAT(interaction_.Dialogs().back().text, ::testing::HasSubstr("Valider les modifications ?"));
    // No: the entry is dropped and the receipts open
    interaction_.QueueAnswer(foundation::Answer::No);
    fenetre.Menus().Action("actRecette")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(fenetre.EcranActif(), 3);
    // The condition ID>0 takes in every saved row, so an empty result shows that neither Cancel
    // nor No wrote the entry.
    EXPECT_TRUE(fenetre.Base()
                    ->RestClient()
                    .RetrieveRows<data::TSQLSaisie>("ID>?", {Value(std::int64_t{0})})
                    .empty());
}

TEST_F(RecetteDepenseTest, TheTransferScreenNamesItsTwoAccounts)
{
    Fenetre();
    auto& ecran = Ouvre("actVirement");
    EXPECT_EQ(ecran.TypeUtilisation(), foundation::TTypeOperation::C_OPERATION_VIREMENT);
    EXPECT_EQ(ecran.Adherents, nullptr) << "a transfer has no member";
    // On this screen the account argument is where the money leaves, 531, and the treasury
    // argument is where it arrives, 512.
    Saisit(ecran, "Dépôt d'espèces", "531", "512", "20000");
    // The order by Numero fixes which line comes first, as the checks below read the two lines by
    // position.
    const auto lignes = window_->Base()->RestClient().RetrieveRows<data::TSQLEcriture>(
        "ID>? ORDER BY Numero", {Value(std::int64_t{0})});
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0].Compte, "512") << "the destination is debited";
    EXPECT_EQ(lignes[1].Compte, "531");
}

// The reference base's settings of the receipts screen: an amount control they disable stays
// disabled in edit and its zero amount is saved without the question; the currency of the tab
// "Avancée" is chosen among the reference base's currencies.
TEST_F(RecetteDepenseTest, TheScreenSettingsHoldInEditAndTheCurrencyIsLookedUp)
{
    auto& fenetre = Fenetre();
    auto& reference = fenetre.Base()->RestBaseParametrage();
    session::TSQLParametre::AddOrUpdate(reference, 0, "False", "Enabled", "MontantEuro", "recette");
    session::TSQLParametre::AddOrUpdate(reference, 0, "Le numéro du bordereau", "Hint", "InfoCompte",
                                        "recette");
    // Has to follow the two settings just written and precede the opening of the screen, which is
    // then expected to show them.
    fenetre.Base()->BaseParametrageServeur()->InitTablesMemoires(nullptr);
    auto& ecran = Ouvre("actRecette");
    EXPECT_EQ(ecran.InfoCompte->toolTip(), "Le numéro du bordereau");

    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    ASSERT_TRUE(ecran.Controleur()->EnSaisie());
    EXPECT_TRUE(ecran.Libelle->isEnabled()) << "unlocked";
    EXPECT_FALSE(ecran.MontantEuro->isEnabled()) << "the settings keep it disabled";
    // The fields are filled one by one because Saisit would type an amount into MontantEuro, which
    // is disabled here.
    ecran.DateOperation->setDate(QDate(ecran.DateOperation->maximumDate().year(), 3, 14));
    ecran.Libelle->lineEdit()->insert("Don en nature");
    Choisit(*ecran.CodeArticleOff, "706");
    Choisit(*ecran.ModePai, "512");
    ASSERT_NE(ecran.Devise, nullptr);
    EXPECT_GE(ecran.Devise->findData("EUR"), 0);
    Choisit(*ecran.Devise, "CHF");
    // saved from the tab "Avancée": the amount control hidden by the tab is no setting
    ecran.Pages->setCurrentIndex(1);
    // Validated while MontantEuro is out of sight on another page: the entry must be saved with
    // zero because of the setting, not because of the hidden control.
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    QApplication::processEvents();
    const auto saisies =
        fenetre.Base()->RestClient().RetrieveRows<data::TSQLSaisie>("Libelle=?", {Value("Don en nature")});
    ASSERT_EQ(saisies.size(), 1u);
    EXPECT_TRUE(saisies[0].Montant.IsZero());
    EXPECT_EQ(saisies[0].Devise, "CHF");
    // Looks through all the dialogs recorded so far, as other messages are allowed; only the one
    // about a zero amount is not.
    for (const auto& dialogue : interaction_.Dialogs()) {
        EXPECT_THAT(dialogue.text, ::testing::Not(::testing::HasSubstr("zéro"))) << "no zero-amount question";
    }
    EXPECT_FALSE(ecran.MontantEuro->isEnabled());
}

// A donation account shows the donation's form and nature, proposed from the treasury account and
// changed in their dialog; an analytic code made from the screen becomes the row's.
TEST_F(RecetteDepenseTest, ADonationShowsItsFormAndNatureAndAnAnalyticCodeIsAddedFromTheEntry)
{
    auto& fenetre = Fenetre();
    auto& ecran = Ouvre("actRecette");
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    ASSERT_TRUE(ecran.Controleur()->EnSaisie());
    // An ordinary income account comes first, so that the change to 7541 is seen to bring up the
    // donation's fields.
    Choisit(*ecran.CodeArticleOff, "706");
    EXPECT_TRUE(ecran.FormeNatureDon->isHidden()) << "not a donation";
    Choisit(*ecran.CodeArticleOff, "7541");
    Choisit(*ecran.ModePai, "512");
    EXPECT_FALSE(ecran.FormeNatureDon->isHidden());
    // Kept as a reference to the screen's own table, so the later checks read the values changed
    // in between.
    auto& table = ecran.Controleur()->Table();
    EXPECT_EQ(table.FieldValue("FormeDon").ToInt64Or(0), static_cast<int>(foundation::TFormeDon::fdDeclDon));
    EXPECT_EQ(table.FieldValue("NatureDon").ToInt64Or(0), static_cast<int>(foundation::TNatureDon::ndCheque))
        << "a bank account takes cheques";
    EXPECT_NE(ecran.lblMemTionDon->text(), "nc\nnc");

    // the dialog refuses a choice without form, then takes a whole one
    auto& reglages = *fenetre.Base()->BaseParametrageServeur();
    // The dialog is never run modally: its choices are set from code, Confirme is called directly
    // and result() tells whether it was accepted.
    TNatureFormeDon dialogue;
    dialogue.Connect(reglages);
    ASSERT_GT(dialogue.LB_FormeDon->count(), 0);
    // Zero matches no form, so FormeDon() answers -1 and Confirme must refuse, although a nature
    // is chosen.
    dialogue.SetFormeDon(0);
    dialogue.SetNatureDon(static_cast<int>(foundation::TNatureDon::ndLiquide));
    EXPECT_EQ(dialogue.FormeDon(), -1);
    dialogue.Confirme();
    EXPECT_NE(dialogue.result(), QDialog::Accepted);
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_EQ(interaction_.Dialogs().back().text, TNatureFormeDon::kChoixIncomplet);
    dialogue.SetFormeDon(static_cast<int>(foundation::TFormeDon::fdActeSeing));
    dialogue.Confirme();
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    // what the dialog answers goes into the row
    ecran.Controleur()->Gere().NodifieFormeNatureDon([&](int& forme, int& nature) {
        // The lambda takes the place of the dialog's opening: it writes both choices through its
        // references and returns true, after which the row must hold them.
        forme = dialogue.FormeDon();
        nature = dialogue.NatureDon();
        return true;
    });
    EXPECT_EQ(table.FieldValue("FormeDon").ToInt64Or(0),
              static_cast<int>(foundation::TFormeDon::fdActeSeing));
    EXPECT_EQ(table.FieldValue("NatureDon").ToInt64Or(0),
              static_cast<int>(foundation::TNatureDon::ndLiquide));

    // a new place, named then numbered
    Choisit(*ecran.CodeArticleOff, "706");
    ASSERT_FALSE(ecran.Lanalytique->isHidden()) << "an income account is analytic";
    ASSERT_FALSE(ecran.AjoutAnalytique.empty());
    // The two answers are used in the order queued, name then number, and must be waiting before
    // the click that asks for them.
    interaction_.QueueInput("Salle paroissiale");
    interaction_.QueueInput("SP01");
    ecran.AjoutAnalytique[0]->click();
    // The first button, at index 0, fills the field CodeAnalytique1, and the matching combo at
    // index 0 must offer the new code too.
    EXPECT_EQ(table.FieldValue("CodeAnalytique1").ToTextOr(""), "SP01");
    EXPECT_GE(ecran.CodeAnalytique[0]->findData("SP01"), 0) << "offered by its combo";
}

} // namespace
} // namespace ardela::ui
