// The occurrences of the forecast lines still to make, and the kind of entry each becomes, one by
// one or grouped.
#include "accounting/saisie/creation_saisie_cyclique.h"

#include "data/model/record_previsionnel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::accounting {
namespace {

using data::TPeriode;
using data::TSQLPrevisionnel;
using foundation::EncodeDate;
using foundation::Money;
using foundation::TDateTime;

// Checks two steps of making recurring entries, each apart from the other. ChargeOccurrences turns
// forecast lines into dated, ticked occurrences; AffecteModes then writes into such rows the kind
// of entry each becomes and, for an invoice, its date. A row keeps its kind as text, so the checks
// read it back through KindMode, whose round trip with TexteMode is tested first. Forecasts,
// account titles and choices are all built in memory.
TEST(CreationCyclique, ModesAreNamedAndReadWithoutRegardToCase)
{
    EXPECT_EQ(TextesModes().size(), 9u) << "\"Non crée\" is not offered";
    // The loop relies on the kinds being consecutive integers from kcRecette to kcNonCree. The
    // last one is included although it is not offered, because AffecteModes writes its text into
    // unticked rows.
    for (int kind = kcRecette; kind <= kcNonCree; ++kind) {
        EXPECT_EQ(KindMode(TexteMode(kind)), kind);
    }
    EXPECT_EQ(KindMode("RECETTE"), kcRecette);
    EXPECT_EQ(KindMode("multi-lignes \"od\""), kcOD);
    // An unknown text gives kcAucun instead of an error, so the caller has to test for it.
    EXPECT_EQ(KindMode("autre chose"), kcAucun);
}

TEST(CreationCyclique, OnlyTheOccurrencesAfterTheLastEntryMadeAreListedHoweverMany)
{
    TSQLPrevisionnel loyer;
    loyer.ID = 1;
    loyer.DateReference = EncodeDate(2024, 1, 5);
    loyer.Periode = TPeriode::p_mois;
    loyer.Compte = "613200";
    loyer.ContrePartie = "512000";
    loyer.DateFinCreationSaisie = EncodeDate(2024, 3, 5); // made up to the March rent, that day included
    TSQLPrevisionnel don = loyer;
    don.ID = 2;
    don.Compte = "754000";
    don.DateReference = EncodeDate(2023, 1, 1);
    // An empty date cuts nothing off. The occurrences of 2023 drop out only because the period
    // asked for starts in 2024.
    don.DateFinCreationSaisie = {};
    // Both forecasts come back titled "Banque", so the title is looked up by the counterpart
    // 512000 and not by the accounts 613200 and 754000.
    const auto occurrences = ChargeOccurrences({loyer, don}, EncodeDate(2024, 1, 1), EncodeDate(2026, 12, 31),
                                               {{"512000", "Banque"}});
    int loyers = 0;
    int dons = 0;
    for (const auto& o : occurrences) {
        (o.NumPrevisionnel == 1 ? loyers : dons) += 1;
        EXPECT_TRUE(o.Coche);
        EXPECT_EQ(o.LibelleCompte, "Banque");
    }
    // Three years of months make 36; January, February and March 2024 are already made, which
    // leaves 33.
    EXPECT_EQ(loyers, 36 - 3) << "April 2024 to December 2026";
    EXPECT_EQ(dons, 36) << "more than 24 in the period";
    // The second forecast has an occurrence on 1 January 2024, before this date, so the list is
    // not sorted by date as a whole: the rows of the first forecast come first.
    EXPECT_EQ(occurrences.front().Date, EncodeDate(2024, 4, 5));
}

TEST(CreationCyclique, EachRowTakesItsKindAloneAndOneKindForAllWhenGrouped)
{
    const auto ligne = [](const char* compte, const char* contrepartie, bool coche = true) {
        TOccurrence o;
        o.Compte = compte;
        o.ContrePartie = contrepartie;
        o.Coche = coche;
        // Differs from the invoice date of 20 May used below, so that a changed date shows.
        o.Date = EncodeDate(2024, 5, 1);
        return o;
    };
    const auto recette = ligne("706000", "512000");
    const auto recette2 = ligne("754000", "512000");
    const auto depense = ligne("613200", "512000");
    const auto autreBanque = ligne("706000", "530000");
    const auto nonCochee = ligne("706000", "512000", false);
    const struct {
        const char* what;
        std::vector<TOccurrence> lignes;
        // When grouped, the number of rows decides and not the number of accounts: two rows on the
        // same 613200 already make a multi-line expense.
        bool groupe;
        // Position in the list of receipt choices: 0 default, 1 multi-lines, 2 deposit slip, 3
        // invoice, 4 quote, 5 OD.
        int recettes;
        // The expense list is shorter and numbered on its own: 0 default, 1 multi-lines, 2 OD.
        int depenses;
        std::vector<int> kinds;
        // For ungrouped rows an empty text is itself expected; for grouped rows it means the
        // message is not compared.
        std::string message;
    } cases[] = {
        {"alone, by default",
         {recette, depense, nonCochee},
         false,
         0,
         0,
         {kcRecette, kcDepense, kcNonCree},
         ""},
        {"alone, receipts as multi-lines", {recette}, false, 1, 0, {kcVentilationRecettes}, ""},
        {"alone, deposit slip", {recette}, false, 2, 0, {kcBordereau}, ""},
        {"alone, invoice", {recette}, false, 3, 0, {kcFacture}, ""},
        {"alone, quote", {recette}, false, 4, 0, {kcDevis}, ""},
        {"alone, OD both ways", {recette, depense}, false, 5, 2, {kcOD, kcOD}, ""},
        {"alone, expenses as multi-lines", {depense}, false, 0, 1, {kcVentilationDepenses}, ""},
        {"grouped, one receipt",
         {recette, nonCochee},
         true,
         0,
         0,
         {kcRecette, kcNonCree},
         "0 comptes utilisés sur l'imputation des dépenses\n1 comptes utilisés sur l'imputation des "
         "recettes\n1 "
         "comptes utilisés sur l'imputation des contreparties"},
        {"grouped, two receipts",
         {recette, recette2},
         true,
         0,
         0,
         {kcVentilationRecettes, kcVentilationRecettes},
         "0 comptes utilisés sur l'imputation des dépenses\n2 comptes utilisés sur l'imputation des "
         "recettes\n1 "
         "comptes utilisés sur l'imputation des contreparties"},
        {"grouped, receipts as invoice", {recette, recette2}, true, 3, 0, {kcFacture, kcFacture}, ""},
        {"grouped, receipts and expenses", {recette, depense}, true, 0, 0, {kcOD, kcOD}, ""},
        {"grouped, two counterparts", {recette, autreBanque}, true, 0, 0, {kcOD, kcOD}, ""},
        {"grouped, two expenses",
         {depense, depense},
         true,
         0,
         0,
         {kcVentilationDepenses, kcVentilationDepenses},
         ""},
        {"grouped, expenses as OD", {depense}, true, 0, 2, {kcOD}, ""},
    };
    for (const auto& c : cases) {
        // AffecteModes writes into the rows, so each case works on a copy of the constant table.
        auto lignes = c.lignes;
        TChoixModes choix;
        choix.Regroupement = c.groupe;
        choix.ChoixRecette = c.recettes;
        choix.ChoixDepense = c.depenses;
        choix.DateFacture = EncodeDate(2024, 5, 20);
        const std::string message = AffecteModes(lignes, choix);
        std::vector<int> kinds;
        for (const auto& l : lignes) {
            kinds.push_back(KindMode(l.Mode));
        }
        EXPECT_EQ(kinds, c.kinds) << c.what;
        if (!c.message.empty() || !c.groupe) {
            EXPECT_EQ(message, c.message) << c.what;
        }
        for (const auto& l : lignes) {
            if (KindMode(l.Mode) == kcFacture) {
                EXPECT_EQ(l.Date, EncodeDate(2024, 5, 20))
                    << c.what << ": an invoice is dated as invoices are";
            }
        }
    }
}

} // namespace
} // namespace ardela::accounting
