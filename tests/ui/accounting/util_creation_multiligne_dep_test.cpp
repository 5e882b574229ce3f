// The supplier invoice dialog on the demonstration base: an invoice with VAT paid on another day
// posted as two balanced entries, once per click, and the supplier's spread found again.
#include "ui/accounting/util_creation_multiligne_dep.h"

#include "data/model/records_accounting.h"
#include "foundation/serialisation/bloque_file.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/foundation/qt_dates.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::Money;
using foundation::Value;

// Opens the supplier invoice dialog directly on the demonstration base, fills it through its
// widgets and reads back the entries it posts. Choisit picks an account in a combo and Poste fills
// one line of the spread, adding rows as needed. The test then follows one invoice: compute, post,
// try to post again, check the balance of each entry, save the state and open a second dialog that
// must find it.
class DepenseTiersTest : public DemoComptaTest {
protected:
    TEcranArDeLa& Fenetre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterUtilCreationMultiligneDep(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *window_;
    }
    // Selects by the account number stored as the item's data; a missing number fails here, naming
    // it.
    static void Choisit(QComboBox* combo, const char* numero)
    {
        const int index = combo->findData(QString::fromLatin1(numero));
        ASSERT_GE(index, 0) << numero;
        combo->setCurrentIndex(index);
    }
    // In the grid, column 1 holds a combo of accounts and column 2 the amount as text. Rows are
    // added until the wanted one exists, so row 1 can be filled in a grid that has only one.
    static void Poste(TUtilCreationMultiligne_Dep& dialogue, int row, const char* compte, const char* montant)
    {
        auto* grille = dialogue.Frame_SaisieLigneCompta1->Poste;
        while (grille->rowCount() <= row) {
            dialogue.Frame_SaisieLigneCompta1->AjouteLigne();
        }
        auto* liste = qobject_cast<QComboBox*>(grille->cellWidget(row, 1));
        ASSERT_NE(liste, nullptr);
        // The item texts begin with the account number, so "6061" finds its item whatever label
        // follows.
        liste->setCurrentIndex(liste->findText(QString::fromLatin1(compte), Qt::MatchStartsWith));
        grille->item(row, 2)->setText(QString::fromUtf8(montant));
    }
};

TEST_F(DepenseTiersTest, AnInvoicePaidAnotherDayIsPostedAsTwoBalancedEntriesOncePerClick)
{
    auto& fenetre = Fenetre();
    EXPECT_TRUE(fenetre.Menus().Action("ActionDepenseavecTiers")->isVisible()) << "offered in the menus";
    auto& base = Base();
    // The dates are counted from the start of the financial year, so the test does not depend on
    // the day it runs.
    const auto debut = base.DebutExercice();
    {
        // The block ends this dialog's life before the next one is created, so the second can only
        // know what was saved.
        TUtilCreationMultiligne_Dep dialogue(base);
        EXPECT_EQ(dialogue.TauxTVA->value(), 20.0) << "the default rate of the base";
        EXPECT_FALSE(dialogue.BGenerer->isEnabled()) << "nothing to post yet";
        Choisit(dialogue.CompteTiers, "401");
        EXPECT_FALSE(dialogue.Libelle->text().isEmpty()) << "the label is the supplier's";
        dialogue.DateOperation->setDate(VersQDate(foundation::IncDay(debut, 70)));
        Poste(dialogue, 0, "6061", "80");
        Poste(dialogue, 1, "6063", "20.00 €");
        dialogue.ExisteTVA->setChecked(true);
        Choisit(dialogue.CompteTVA, "4456");
        dialogue.EstPaye->setChecked(true);
        Choisit(dialogue.CompteBanque, "512");
        dialogue.DatePaiement->setDate(VersQDate(foundation::IncDay(debut, 80)));
        // The button is enabled by a computed, complete invoice: 80 + 20 = 100 before tax, 20 of
        // VAT at 20 %, 120 in all.
        dialogue.Calcule();
        ASSERT_TRUE(dialogue.BGenerer->isEnabled());
        EXPECT_EQ(dialogue.Operation().TotalTTC, Money::FromUnits(120));
        // The amount typed as "20.00 €" is understood and rewritten with a decimal comma and no
        // currency sign.
        EXPECT_EQ(dialogue.Frame_SaisieLigneCompta1->Poste->item(1, 2)->text(), "20,00");

        const auto numeros = dialogue.GenereMultiLigne();
        // Invoice and payment fall on different days, 70 and 80, so each gets its own entry.
        ASSERT_EQ(numeros.size(), 2u);
        EXPECT_FALSE(dialogue.BGenerer->isEnabled()) << "a second click posts nothing";
        // Calling the method again, past the disabled button, must also return nothing and leave
        // two entries stored.
        EXPECT_TRUE(dialogue.GenereMultiLigne().empty());
        EXPECT_EQ(base.RestClient().RetrieveRows<data::TSQLMultiligne>({}, {}).size(), 2u);
        // The numbers come back in order, invoice first and payment second, and both entries move
        // the full 120.
        const struct {
            std::int64_t numero;
            foundation::TDateTime date;
            Money total;
        } attendus[] = {{numeros[0], foundation::IncDay(debut, 70), Money::FromUnits(120)},
                        {numeros[1], foundation::IncDay(debut, 80), Money::FromUnits(120)}};
        for (const auto& a : attendus) {
            const auto lignes =
                base.RestClient().RetrieveRows<data::TSQLEcriture>("Ventilation=?", {Value(a.numero)});
            // Checked first so that a number without lines is reported as such, not as a wrong
            // total.
            ASSERT_FALSE(lignes.empty()) << a.numero;
            Money debit;
            Money credit;
            for (const auto& l : lignes) {
                debit = debit + l.MontantDebit;
                credit = credit + l.MontantCredit;
                EXPECT_EQ(foundation::DateOf(l.DateOperation), a.date);
            }
            // Debit and credit are each compared with 120, which proves the entry balanced as well
            // as complete.
            EXPECT_EQ(debit, a.total) << a.numero;
            EXPECT_EQ(credit, a.total) << a.numero;
        }
        // Saves what the next dialog reads back, the supplier and the spread, so it must be called
        // before this one is destroyed.
        dialogue.EnregistreEtat();
    }
    // the next invoice of that supplier starts with its spread
    TUtilCreationMultiligne_Dep suivant(base);
    EXPECT_EQ(suivant.CompteTiers->currentData().toString(), "401");
    auto* grille = suivant.Frame_SaisieLigneCompta1->Poste;
    // Both lines of the spread return with their accounts and amounts; the 80 typed earlier now
    // reads "80,00".
    ASSERT_EQ(grille->rowCount(), 2);
    EXPECT_TRUE(qobject_cast<QComboBox*>(grille->cellWidget(1, 1))->currentText().startsWith("6063"));
    EXPECT_EQ(grille->item(0, 2)->text(), "80,00");
}

} // namespace
} // namespace ardela::ui
