// The distribution window over an invoice as the multi-line editor opens it: each kind prepares
// the label, the amounts and the period; "Generer les lignes" adds the rows and writes the period
// the window shows; "Annuler" adds nothing. Opened alone it generates nothing.
#include "ui/accounting/ventilation_analytique.h"

#include "accounting/saisie/ventilation_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;

// Execute drives the modal window from inside its own event loop, and Credits reads back what
// reached the database. A test compares the two, so a window that returned Accepted without
// writing its rows would be noticed.
class FenetreVentilation : public accounting::testing::Ventilation {
protected:
    // The window's result while the gesture acts on it.
    int Execute(const std::function<void(TCalculateurAnalytiqueTz&)>& geste)
    {
        // Stays false when the timer finds no distribution window, so the expectation after the
        // call fails instead of letting a gesture that never ran pass unnoticed.
        bool vue = false;
        // the gesture goes with this scope: a call that shows no window leaves nothing queued
        const QObject portee;
        // Queued before the window opens because the call below blocks until the window closes:
        // the zero delay timer fires once an event loop runs, which is then the window's own.
        QTimer::singleShot(0, &portee, [&] {
            auto* fenetre = qobject_cast<TCalculateurAnalytiqueTz*>(QApplication::activeModalWidget());
            if (fenetre == nullptr) {
                return;
            }
            // Set before the gesture, since the gesture usually closes the window.
            vue = true;
            geste(*fenetre);
        });
        // The expected periods all derive from this date, 15 May 2024. The trailing space of the
        // label is deliberate data: the label test expects it back unchanged.
        const int resultat = TCalculateurAnalytiqueTz::Execute(
            *base_, gere_, "Facture 31 ", EncodeDate(2024, 5, 15), numero_, "F31", "4110000042", "P31");
        EXPECT_TRUE(vue);
        return resultat;
    }
    // Joins the amounts in the order of their IDs, which is why the sorting sits in an inner
    // query. With no row group_concat gives NULL, and ifnull turns it into the empty text the
    // cancel case expects.
    std::string Credits()
    {
        return seed_
            ->OneFieldValue(
                "SELECT ifnull(group_concat(Montant, ';'), '') FROM (SELECT Montant FROM Saisie WHERE "
                "Origine=7 AND Ventilation=" +
                std::to_string(numero_) + " ORDER BY ID)")
            ->ToTextOr("");
    }
};

TEST_F(FenetreVentilation, GeneratingAddsTheRowsOfTheKindAndThePeriodShownCancelAddsNothing)
{
    using Geste = std::function<void(TCalculateurAnalytiqueTz&)>;
    // Builds a gesture that picks the kind by its button index; click() on the button triggers the
    // same signals as a user's click.
    const auto type = [](int index) {
        return [index](TCalculateurAnalytiqueTz& f) { f.TypeVentilation->button(index)->click(); };
    };
    struct Cas {
        const char* nom;
        Geste geste;
        int resultat;
        std::string credits;
        QDate debut;
        QDate fin;
    };
    // The cases share one invoice and run in this order, so the rows accumulate: the third list of
    // credits begins with the three amounts of the second. Moving or inserting a case changes the
    // expectations after it.
    const std::vector<Cas> cas = {
        {"cancel",
         [](TCalculateurAnalytiqueTz& f) { QTest::mouseClick(f.Button2, Qt::LeftButton); },
         QDialog::Rejected,
         "",
         {},
         {}},
        {"hosting, five cents",
         [type](TCalculateurAnalytiqueTz& f) {
             type(3)(f);
             // Five cents show the rounding: shares of 20, 20 and 60 percent give 0.01, 0.01 and
             // 0.03, which add up to 0.05 again.
             f.CalcGlobal->setValue(0.05);
             QTest::mouseClick(f.Button1, Qt::LeftButton);
         },
         QDialog::Accepted, "0.01;0.01;0.03", QDate(2024, 5, 1), QDate(2025, 4, 30)},
        {"training, the period changed by hand",
         [type](TCalculateurAnalytiqueTz& f) {
             f.CalcGlobal->setValue(100);
             type(1)(f); // the amount typed stays through a change of kind
             // Set after the kind, because choosing a kind fills the period too and would replace
             // this date.
             f.FinPeriode->setDate(QDate(2024, 5, 31));
             QTest::mouseClick(f.Button1, Qt::LeftButton);
         },
         QDialog::Accepted, "0.01;0.01;0.03;20.0;20.0;60.0", QDate(2024, 5, 15), QDate(2024, 5, 31)},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Execute(c.geste), c.resultat) << c.nom;
        EXPECT_EQ(Credits(), c.credits) << c.nom;
        // The cancel case leaves its dates default built, thus invalid, and skips the reading of
        // the period.
        if (c.debut.isValid()) {
            data::TSQLMultiligne relu;
            ASSERT_TRUE(seed_->Retrieve(numero_, relu)) << c.nom;
            ASSERT_TRUE(relu.DebutPeriode.has_value()) << c.nom;
            EXPECT_EQ(*relu.DebutPeriode, EncodeDate(c.debut.year(), c.debut.month(), c.debut.day()))
                << c.nom;
            EXPECT_EQ(*relu.FinPeriode, EncodeDate(c.fin.year(), c.fin.month(), c.fin.day())) << c.nom;
        }
    }
    EXPECT_TRUE(interaction_.Dialogs().empty());
}

TEST_F(FenetreVentilation, EachKindShowsItsAmountsLabelAndPeriod)
{
    data::TSQLFamille famille;
    // The same account as Execute passes to the window, so that the flat fee below belongs to the
    // invoice's family.
    famille.CompteTiers = "4110000042";
    famille.Data.Document() = nlohmann::json{{"fp_montantforfaittelephonie", "30,50"}};
    seed_->Add(famille);
    struct Vu {
        bool global, forfait, libelleActif;
        std::string libelle;
        QDate debut, fin;
        double montantForfait;
    };
    std::vector<Vu> vus;
    // The values are copied while the window is open and judged after it has closed, when its
    // widgets can no longer be read.
    Execute([&](TCalculateurAnalytiqueTz& f) {
        // Telephony comes before the last kind on purpose: kind 4 must bring back the global
        // amount and the editable label that kind 6 took away.
        for (int index : {0, 6, 4}) {
            f.TypeVentilation->button(index)->click();
            vus.push_back({!f.GroupBox2->isHidden(), !f.GroupBox3->isHidden(), f.Libelle->isEnabled(),
                           f.Libelle->text().toStdString(), f.DebutPeriode->date(), f.FinPeriode->date(),
                           f.CalcMontantForfait->value()});
        }
        QTest::mouseClick(f.Button2, Qt::LeftButton);
    });
    ASSERT_EQ(vus.size(), 3U);
    EXPECT_TRUE(interaction_.Dialogs().empty());
    // managed services without a billing mode: the invoice's date
    EXPECT_TRUE(vus[0].global);
    EXPECT_FALSE(vus[0].forfait);
    EXPECT_EQ(vus[0].libelle, "Facture 31 ");
    EXPECT_EQ(vus[0].debut, QDate(2024, 5, 15));
    EXPECT_EQ(vus[0].fin, QDate(2024, 5, 15));
    // telephony: the flat fee of three months, its own label, the current quarter
    EXPECT_FALSE(vus[1].global);
    EXPECT_TRUE(vus[1].forfait);
    EXPECT_FALSE(vus[1].libelleActif);
    EXPECT_NE(vus[1].libelle.find("Téléphonie 2éme trimestre 2024"), std::string::npos);
    // 30.50 a month for three months makes 91.50; the stored text has a decimal comma, so this
    // also covers its reading.
    EXPECT_DOUBLE_EQ(vus[1].montantForfait, 91.5);
    EXPECT_EQ(vus[1].debut, QDate(2024, 5, 1));
    EXPECT_EQ(vus[1].fin, QDate(2024, 7, 31));
    // existing software: twelve months
    EXPECT_TRUE(vus[2].global);
    EXPECT_TRUE(vus[2].libelleActif);
    // A whole year from the first day of the invoice's month: 1 May 2024 to 30 April 2025.
    EXPECT_EQ(vus[2].debut, QDate(2024, 5, 1));
    EXPECT_EQ(vus[2].fin, QDate(2025, 4, 30));
    EXPECT_EQ(Credits(), "");
}

TEST_F(FenetreVentilation, AloneItIsACalculatorThatGeneratesNothing)
{
    auto* fenetre = TCalculateurAnalytiqueTz::StandAlone();
    ASSERT_NE(fenetre, nullptr);
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_FALSE(fenetre->isModal());
    EXPECT_TRUE(fenetre->Button1->isHidden());
    EXPECT_FALSE(fenetre->GroupBox2->isHidden());
    EXPECT_TRUE(fenetre->GroupBox3->isHidden());
    fenetre->TypeVentilation->button(6)->click();
    // Called directly since the button is hidden and no click could reach it: even then the
    // handler must add no row.
    fenetre->Button1Click();
    EXPECT_EQ(Credits(), "");
    fenetre->close();
}

} // namespace
} // namespace ardela::ui
