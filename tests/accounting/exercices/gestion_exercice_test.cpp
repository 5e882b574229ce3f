/*
 * Runs the creation, addition, counting and deletion of fiscal years against a real member base
 * kept in a temporary folder. The tests store years as rows, then build a TGestionExercice over
 * the same rest_, so the code under test and the assertions share one database. A following year
 * takes two calls in order: CreerExercice works out a record from the years already stored, then
 * AjouteExercice stores that record with copies of the charts. Outcomes are mostly read back by
 * SQL counts, so they show what reached the base.
 */
#include "accounting/exercices/gestion_exercice.h"

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using data::TSQLExercices;
using foundation::EncodeDate;
using foundation::TDateTime;

class GestionExercice : public ::testing::Test {
protected:
    GestionExercice() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }

    // cloture is the day up to which the year's months are closed, while cloturee closes the year
    // as a whole. The two are independent: a year can have closed months and still be open.
    void AjouteAnnee(TDateTime debut, TDateTime fin, TDateTime cloture = {}, bool cloturee = false)
    {
        TSQLExercices exercice;
        exercice.InitDefaut(debut, fin);
        // Written after InitDefaut, so the closing state given by the caller has the last word.
        exercice.DateFinPeriodeCloture = cloture;
        exercice.Cloturee = cloturee;
        rest_.Add(exercice, true, true);
    }

    // Meant for count(*) queries, which yield one row even on an empty table, so there is a value
    // to dereference.
    std::int64_t Compte(const std::string& sql) { return rest_.OneFieldValue(sql)->ToInt64(); }

    // Declared before rest_ because members are built in this order and the base's path comes from
    // the folder. Destruction runs the other way, so the base is gone before its folder.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
};

TEST_F(GestionExercice, TheNextYearStartsTheDayAfterAndLastsTwelveMonths)
{
    // The next start is the end plus one day, and the next end is twelve months later less one
    // day: 30 June 2024 gives 1 July 2024, then 1 July 2025 less a day, 30 June 2025. From 29
    // February 2024, twelve months on falls on 28 February 2025, hence an end on the 27th. The
    // title names one year when both dates share it, two otherwise.
    const struct {
        TDateTime debut;
        TDateTime fin;
        TDateTime debutSuivant;
        TDateTime finSuivante;
        const char* intitule;
    } cases[] = {
        {EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31), EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31),
         "Exercice 2024"},
        {EncodeDate(2023, 9, 1), EncodeDate(2024, 8, 31), EncodeDate(2024, 9, 1), EncodeDate(2025, 8, 31),
         "Exercice 2024-2025"},
        // a short first year
        {EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 30), EncodeDate(2024, 7, 1), EncodeDate(2025, 6, 30),
         "Exercice 2024-2025"},
        // into a leap February
        {EncodeDate(2022, 3, 1), EncodeDate(2023, 2, 28), EncodeDate(2023, 3, 1), EncodeDate(2024, 2, 29),
         "Exercice 2023-2024"},
        // out of a leap February: the twelfth month has no 29th
        {EncodeDate(2023, 3, 1), EncodeDate(2024, 2, 28), EncodeDate(2024, 2, 29), EncodeDate(2025, 2, 27),
         "Exercice 2024-2025"},
        // a year ending on a month's last day shorter than the start's
        {EncodeDate(2023, 2, 1), EncodeDate(2024, 1, 30), EncodeDate(2024, 1, 31), EncodeDate(2025, 1, 30),
         "Exercice 2024-2025"},
    };
    for (const auto& c : cases) {
        // The cases share one base, and the next year is derived from what is stored, so the row
        // of the previous case has to go first.
        rest_.Execute("DELETE FROM Exercices");
        AjouteAnnee(c.debut, c.fin);
        const auto suivant = TGestionExercice(rest_).CreerExercice();
        // The number follows the end date, not the start: a year ending on 31 August 2024 is
        // followed by 2025, although that one starts in September 2024.
        EXPECT_EQ(suivant->ID, foundation::YearOf(c.fin) + 1) << c.intitule;
        EXPECT_EQ(suivant->DebutExercice, c.debutSuivant)
            << foundation::DateToISO8601(suivant->DebutExercice);
        EXPECT_EQ(suivant->FinExercice, c.finSuivante) << foundation::DateToISO8601(suivant->FinExercice);
        EXPECT_EQ(suivant->Intitule, c.intitule);
        EXPECT_FALSE(suivant->Cloturee);
        EXPECT_EQ(suivant->FacturePrefixe, "F") << "the prefixes carry over";
    }
}

TEST_F(GestionExercice, AYearThatWouldEndInAnotherYearThanItsNumberIsRefused)
{
    // a two-year fiscal year numbered by its start: the next would be 2025 ending in 2026
    AjouteAnnee(EncodeDate(2024, 1, 1), EncodeDate(2025, 12, 31));
    // One row is stored, so no WHERE is needed. From 2024 the next number is 2025, while twelve
    // months from 1 January 2026 end on 31 December 2026.
    rest_.Execute("UPDATE Exercices SET ID=2024");
    EXPECT_THROW(TGestionExercice(rest_).CreerExercice(), EGestionExercice);
}

class GestionExerciceAjout : public GestionExercice {
protected:
    GestionExerciceAjout()
    {
        AjouteAnnee(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
        compte_.Numero = "512000";
        compte_.Intitule = "Banque";
        compte_.Exercice.value = 2024;
        // A balance other than zero, so that its reset in the copied account can be seen.
        compte_.SoldeCourant = foundation::Money::FromCents(12345);
        rest_.Add(compte_);
        data::TSQLPlanAnalytique1 lieu;
        lieu.Numero = "0001";
        lieu.Exercice.value = 2024;
        // Hidden in 2024, so that a visible copy in 2025 proves the flag is set and not merely
        // carried over.
        lieu.Visible = false;
        rest_.Add(lieu);
        // left by an earlier attempt
        data::TSQLPlanComptableOfficiel reste;
        // Same number and year as the copy to come but no title, which lets a test tell which of
        // the two rows is in the base.
        reste.Numero = "512000";
        reste.Exercice.value = 2025;
        rest_.Add(reste);
    }

    data::TSQLPlanComptableOfficiel compte_;
};

TEST_F(GestionExerciceAjout, AddingAYearCopiesTheFiveChartsOnce)
{
    TGestionExercice gestion(rest_);
    auto suivant = gestion.CreerExercice();
    gestion.AjouteExercice(*suivant);
    EXPECT_TRUE(TSQLExercices::Exists(rest_, 2025));
    // One and not two: the row left for 2025 gives way to the copy, as the title "Banque" confirms
    // below.
    EXPECT_EQ(Compte("SELECT count(*) FROM PlanComptableOfficiel WHERE Exercice=2025"), 1);
    EXPECT_EQ(Compte("SELECT count(*) FROM plananalytique1 WHERE Exercice=2025"), 1);
    data::TSQLPlanComptableOfficiel copie;
    ASSERT_TRUE(rest_.Retrieve("Exercice=?", {foundation::Value(2025)}, copie));
    EXPECT_EQ(copie.Numero, "512000");
    EXPECT_EQ(copie.Intitule, "Banque");
    EXPECT_EQ(copie.SoldeCourant, foundation::Money{});
    EXPECT_NE(copie.ID, compte_.ID);
    data::TSQLPlanAnalytique1 lieuCopie;
    ASSERT_TRUE(rest_.Retrieve("Exercice=?", {foundation::Value(2025)}, lieuCopie));
    EXPECT_TRUE(lieuCopie.Visible);
}

TEST_F(GestionExerciceAjout, AFailedAdditionLeavesTheBaseAsItWas)
{
    // Takes away one of the charts' tables, so the addition fails on a store error, whose type the
    // test leaves open.
    rest_.Execute("DROP TABLE plananalytique3");
    TGestionExercice gestion(rest_);
    auto suivant = gestion.CreerExercice();
    EXPECT_ANY_THROW(gestion.AjouteExercice(*suivant));
    EXPECT_FALSE(TSQLExercices::Exists(rest_, 2025));
    // The untitled 2025 row survives, so the removal of leftovers is undone together with the
    // inserts.
    EXPECT_EQ(Compte("SELECT count(*) FROM PlanComptableOfficiel WHERE Exercice=2025"), 1)
        << "the earlier rows are still there";
    EXPECT_EQ(Compte("SELECT count(*) FROM plananalytique1 WHERE Exercice=2025"), 0);
}

TEST_F(GestionExercice, OpenMonthsLeaveClosedYearsOut)
{
    // The closed flag alone takes this year out of the count; it has no closing date.
    AjouteAnnee(EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31), {}, true);
    AjouteAnnee(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), EncodeDate(2024, 3, 31));
    TGestionExercice gestion(rest_);
    EXPECT_EQ(gestion.ExercicesOuverts().size(), 1u);
    // 2024 is closed to 31 March, which leaves April to December, 9 months; the 12 of 2025 make it
    // 21 further down. The test settles that 9 pass and 21 are refused, not where the limit lies
    // between them.
    EXPECT_EQ(gestion.PeriodeNonCloture(), 9);
    EXPECT_NO_THROW(gestion.VerifiePeriodeNonCloture());
    AjouteAnnee(EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31));
    EXPECT_EQ(gestion.PeriodeNonCloture(), 21);
    EXPECT_THROW(gestion.VerifiePeriodeNonCloture(), EGestionExercice);
}

TEST_F(GestionExercice, DeletingAYearTakesItsChartsAndLeavesItsEntriesCopiesAndHistories)
{
    AjouteAnnee(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
    AjouteAnnee(EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31));
    // Both years get the same rows, so the 2024 ones show that the deletion stays within its year.
    for (const int an : {2024, 2025}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = "512000";
        compte.Exercice.value = an;
        rest_.Add(compte);
        data::TSQLPlanAnalytique2 activite;
        activite.Exercice.value = an;
        rest_.Add(activite);
        data::TSQLSaisie saisie;
        saisie.Libelle = "Don";
        saisie.Exercice.value = an;
        rest_.Add(saisie);
        data::TSQLPlanComptableOfficielUser copie;
        copie.Numero = "512000";
        copie.Exercice.value = an;
        rest_.Add(copie);
        data::TSQLPlanComptableOfficielHistorique historique;
        historique.Numero = "512000";
        historique.Exercice.value = an;
        rest_.Add(historique);
    }
    TGestionExercice(rest_).SupprimeExercice(2025);
    EXPECT_FALSE(TSQLExercices::Exists(rest_, 2025));
    EXPECT_TRUE(TSQLExercices::Exists(rest_, 2024));
    EXPECT_EQ(Compte("SELECT count(*) FROM PlanComptableOfficiel"), 1);
    EXPECT_EQ(Compte("SELECT count(*) FROM PlanAnalytique2"), 1);
    for (const char* table : {"Saisie", "PlanComptableOfficielUser", "PlanComptableOfficielHistorique"}) {
        // Counted on 2025 alone, since a total could not tell which year's row was kept.
        EXPECT_EQ(Compte(std::string("SELECT count(*) FROM ") + table + " WHERE Exercice=2025"), 1) << table;
    }
}

} // namespace
} // namespace ardela::accounting
