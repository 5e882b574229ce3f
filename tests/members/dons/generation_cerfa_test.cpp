// The receipts made from the donation lines: how a synthesis counts its lines and finds its
// address, which lines go into which receipt, and the numbering that fixes them, under two
// connections at once and through a killed process.
#include "members/dons/generation_cerfa.h"

#include "testing/members/base_dons.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ardela::members {
namespace {

using data::TSQLHistoriqueDon;
using data::TSQLHistoriqueDonSynthese;
using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;
using testing::BaseDons;

// Multiplies in whole numbers, so no rounding enters the expected amounts.
Money Euros(std::int64_t euros)
{
    return Money::FromRaw(euros * Money::kScale);
}

// Takes both the civil and the fiscal year from the date, and leaves the receipt number unset, so
// the line can go into a new synthesis of that year.
TSQLHistoriqueDon Ligne(foundation::TDateTime date, Money montant, foundation::TFormeDon forme,
                        foundation::TNatureDon nature)
{
    TSQLHistoriqueDon ligne;
    ligne.DateOperation = date;
    ligne.ExerciceCivil = foundation::YearOf(date);
    ligne.Exercice.value = foundation::YearOf(date);
    ligne.Montant = montant;
    ligne.FormeDon = forme;
    ligne.NatureDon = nature;
    ligne.Compte = "754000";
    return ligne;
}

TEST(TSQLHistoriqueDonSyntheseTest, CountsItsLinesByMonthFormAndNature)
{
    using foundation::TFormeDon;
    using foundation::TNatureDon;
    TSQLHistoriqueDonSynthese s;
    // The first line sets both ends of the period to its own date. Its empty form and nature raise
    // no flag, as the two loops below check.
    s.AddDon(Ligne(EncodeDate(2024, 3, 10), Euros(50), TFormeDon::fdVide, TNatureDon::ndVide), false);
    EXPECT_EQ(s.DebutPeriode, s.FinPeriode);
    EXPECT_EQ(s.NbTotal, 1);
    EXPECT_EQ(s.Mois(3), Euros(50));
    EXPECT_EQ(s.NbMois(3), 1);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_FALSE(s.FormeDon(k)) << k;
    }
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FALSE(s.NatureDon(k)) << k;
    }
    // Dated before the first line, so it must move the start of the period back: lines need not
    // arrive in date order. The raw amount is 12.3456 euros, which shows that nothing is rounded
    // to cents.
    s.AddDon(
        Ligne(EncodeDate(2024, 3, 1), Money::FromRaw(123456), TFormeDon::fdDeclDon, TNatureDon::ndVirement),
        false);
    s.AddDon(Ligne(EncodeDate(2024, 11, 30), Euros(5), TFormeDon::fdActeAuth, TNatureDon::ndCheque), false);
    EXPECT_EQ(s.DebutPeriode, EncodeDate(2024, 3, 1));
    EXPECT_EQ(s.FinPeriode, EncodeDate(2024, 11, 30));
    EXPECT_EQ(s.Mois(3), Euros(50) + Money::FromRaw(123456)); // exact to the ten-thousandth
    EXPECT_EQ(s.NbMois(3), 2);
    EXPECT_EQ(s.NbMois(11), 1);
    EXPECT_EQ(s.MontantTotal, Euros(55) + Money::FromRaw(123456));
    EXPECT_EQ(s.NbTotal, 3);
    EXPECT_TRUE(s.FormeDon3 && s.FormeDon1 && !s.FormeDon2 && !s.FormeDon4);
    EXPECT_TRUE(s.NatureDon3 && s.NatureDon2 && !s.NatureDon1);
    // a line of another year or of another receipt is a programming error
    EXPECT_THROW(
        s.AddDon(Ligne(EncodeDate(2025, 1, 1), Euros(1), TFormeDon::fdVide, TNatureDon::ndVide), false),
        foundation::Error);
    auto numerotee = Ligne(EncodeDate(2024, 5, 1), Euros(1), TFormeDon::fdVide, TNatureDon::ndVide);
    numerotee.NumCerfa = 7;
    EXPECT_THROW(s.AddDon(numerotee, false), foundation::Error);
    // The second argument lets in a line that already has a receipt number; the same line was
    // refused just above. The count goes from 3 to 4, so the two refused lines were not counted.
    s.AddDon(numerotee, true);
    EXPECT_EQ(s.NbTotal, 4);
}

TEST(TSQLHistoriqueDonSyntheseTest, IsMadeOutToThePersonOrTheFamily)
{
    data::TSQLPersonne personne;
    personne.ID = 4;
    personne.Prenom = "Anne";
    personne.Nom = "Durand";
    personne.Ville = "Lyon";
    TSQLHistoriqueDonSynthese s;
    s.InitFromRecord(personne);
    EXPECT_EQ(s.Intitule, "Anne Durand");
    // A person is sorted by surname alone, while the title puts the first name before it. Only one
    // of the two donor ids is filled, the other staying 0.
    EXPECT_EQ(s.ClasserSous, "Durand");
    EXPECT_EQ(s.Personne.value, 4);
    EXPECT_EQ(s.Famille.value, 0);
    data::TSQLFamille famille;
    famille.ID = 9;
    famille.Intitule = "Famille Durand";
    famille.ClasserSous = "DURAND";
    famille.SIREN = "123";
    TSQLHistoriqueDonSynthese f;
    f.InitFromRecord(famille);
    EXPECT_EQ(f.Famille.value, 9);
    EXPECT_EQ(f.Siren, "123");
    EXPECT_EQ(f.ClasserSous, "DURAND");
    // The second argument puts ID at the head of the list. A person needs other columns than a
    // family, since the title is put together from the name and the choice of a family receipt
    // must be known.
    EXPECT_EQ(
        TSQLHistoriqueDonSynthese::GetNeededFields(data::TSQLFamille::StaticClass(), true),
        "ID,Adresse1,Adresse2,Adresse3,CodePostal,LieuDit,Pays,Secteur,Ville,Siren,ClasserSous,Intitule");
    EXPECT_EQ(TSQLHistoriqueDonSynthese::GetNeededFields(data::TSQLPersonne::StaticClass(), false),
              "Adresse1,Adresse2,Adresse3,CodePostal,LieuDit,Pays,Secteur,Ville,Nom,Titre,Prenom,Famille,"
              "Cerfafamille,Pasrecufiscal");
    // A class that is neither a person nor a family cannot be a donor and gives an empty list.
    EXPECT_EQ(TSQLHistoriqueDonSynthese::GetNeededFields(data::TSQLSaisie::StaticClass(), true), "");
}

TEST(TSQLHistoriqueDonSyntheseTest, ExchangeObjectHoldsTheColumnsButTheStamps)
{
    TSQLHistoriqueDon ligne;
    ligne.ID = 5;
    ligne.NumCerfa = 3;
    ligne.Annule = true;
    const auto json = nlohmann::json::parse(ligne.GetTzJson());
    EXPECT_EQ(json["NomTable"], "HistoriqueDon");
    EXPECT_EQ(json["Valeur"]["NumCerfa"], 3);
    EXPECT_TRUE(json["Valeur"].contains("Annule"));
    // The row's ID is left out as well, although it is set to 5 above.
    EXPECT_FALSE(json["Valeur"].contains("ID"));
    EXPECT_FALSE(json["Valeur"].contains("Created"));
    EXPECT_FALSE(json["Valeur"].contains("version"));
}

TEST(TSQLHistoriqueDonSyntheseTest, MailAddressFollowsTheDonorsChoice)
{
    BaseDons base;
    auto& rest = base.Base();
    data::TSQLFamille famille;
    famille.Intitule = "Martin";
    famille.EnvoiCerfaByMail = true;
    // Add has to come before the members are built, since they take the id it puts in the record.
    rest.Add(famille);
    data::TSQLPersonne sans;
    sans.Nom = "Sans";
    sans.Famille.value = famille.ID;
    rest.Add(sans);
    data::TSQLPersonne avec;
    avec.Nom = "Avec";
    avec.Famille.value = famille.ID;
    avec.Email = "avec@exemple.fr";
    rest.Add(avec);

    TSQLHistoriqueDonSynthese foyer;
    foyer.Famille.value = famille.ID;
    EXPECT_TRUE(foyer.AutoInitEmail(rest)); // the first member who has one
    EXPECT_EQ(foyer.Email, "avec@exemple.fr");
    // The result tells whether the address changed, not whether there is one: a second call finds
    // the same address and returns false.
    EXPECT_FALSE(foyer.AutoInitEmail(rest));
    famille.Email = "AVEC@exemple.fr";
    rest.Update(famille, {"Email"});
    EXPECT_FALSE(foyer.AutoInitEmail(rest)); // same address, other case
    famille.EnvoiCerfaByMail = false;
    rest.Update(famille, {"EnvoiCerfaByMail"});
    EXPECT_TRUE(foyer.AutoInitEmail(rest)); // switched off: no longer mailed there
    EXPECT_EQ(foyer.Email, "");

    TSQLHistoriqueDonSynthese personne;
    personne.Personne.value = sans.ID;
    personne.Email = "ancien@exemple.fr";
    // This person has not asked for receipts by mail, so the old address is cleared, and clearing
    // it counts as a change.
    EXPECT_TRUE(personne.AutoInitEmail(rest));
    EXPECT_EQ(personne.Email, "");
    // The family's own mail choice is off at this point, so it is the person's flag that decides.
    // The person has no address, and the family's is used in its place.
    sans.EnvoiCerfaByMail = true;
    rest.Update(sans, {"EnvoiCerfaByMail"});
    EXPECT_TRUE(personne.AutoInitEmail(rest)); // the family's address
    EXPECT_EQ(personne.Email, "AVEC@exemple.fr");
}

class GenerationCerfaTest : public ::testing::Test {
protected:
    // Sorted by ClasserSous, which the tests rely on when they pick a receipt by its index.
    std::vector<TSQLHistoriqueDonSynthese> Syntheses(int annee)
    {
        return base_.Base().RetrieveRows<TSQLHistoriqueDonSynthese>("ExerciceCivil=? ORDER BY ClasserSous",
                                                                    {Value(std::int64_t{annee})});
    }

    // Builds a new generator each time, so a second run in the same test works from what is in the
    // base and not from totals kept in memory.
    void Genere(data::TID exercice = 2024)
    {
        TGenerationCerfa generation(base_.Base(), base_.Signataire(), exercice);
        generation.GenererCERFA();
    }

    BaseDons base_;
};

TEST_F(GenerationCerfaTest, EachDonorGetsTheReceiptItsRulesGive)
{
    const auto d = EncodeDate(2024, 4, 2);
    const auto foyer = base_.Famille("Foyer");
    const auto seul = base_.Personne("Seul");
    const auto membreFoyer = base_.Personne("Membre", foyer, true);
    const auto autreMembre = base_.Personne("Autre", foyer, true);
    const auto horsFoyer = base_.Personne("HorsFoyer", foyer, false);
    // With no family row to make the receipt out to, the donation is expected on the person's own
    // receipt, even though the family receipt was asked for.
    const auto orphelin = base_.Personne("Orphelin", 999, true); // its family row is missing
    base_.Don(seul, Euros(10), d);
    base_.Don(seul, Euros(15), EncodeDate(2024, 9, 2));
    base_.Don(membreFoyer, Euros(20), d);
    base_.Don(autreMembre, Euros(30), d);
    base_.Don(horsFoyer, Euros(40), d);
    base_.Don(orphelin, Euros(50), d);
    base_.Don(seul, Euros(99), d, "706000"); // not an account that gives receipts
    Genere();

    std::map<std::string, std::pair<Money, int>> recus;
    for (const auto& s : Syntheses(2024)) {
        // Compares two truth values, so it holds only when exactly one of the ids is 0: a receipt
        // belongs to a person or to a family, never to both or neither.
        EXPECT_NE(s.Personne.value == 0, s.Famille.value == 0) << s.Intitule;
        EXPECT_FALSE(s.NumCerfa.value_or(0) > 0);
        recus[s.ClasserSous] = {s.MontantTotal, s.NbTotal};
    }
    // Foyer adds 20 and 30 from its two members who chose the family receipt. HorsFoyer belongs to
    // the same family but did not, and keeps 40 apart. Seul has 10 + 15, without the 99 booked on
    // the other account.
    const std::map<std::string, std::pair<Money, int>> attendus = {{"Foyer", {Euros(50), 2}},
                                                                   {"HorsFoyer", {Euros(40), 1}},
                                                                   {"Orphelin", {Euros(50), 1}},
                                                                   {"Seul", {Euros(25), 2}}};
    EXPECT_EQ(recus, attendus);
    // every line counted in exactly one receipt
    EXPECT_EQ(base_.Base().RetrieveRows<TSQLHistoriqueDon>("IDSynthese=0", {}).size(), 0U);
    // Seven donations were entered and six lines exist: the one on account 706000 made none.
    EXPECT_EQ(base_.Base().RetrieveRows<TSQLHistoriqueDon>("", {}).size(), 6U);

    // ForceSurFoyer puts every member of a family into the household's receipt
    TGenerationCerfa statistiques(base_.Base(), base_.Signataire(), 2024);
    ASSERT_TRUE(statistiques.CalculerCERFA(
        base_.Base().RetrieveRows<TSQLHistoriqueDon>("1=1 ORDER BY Adherent", {}), true));
    ASSERT_EQ(statistiques.SynthesesFamilles().count(foyer), 1U);
    // 20 + 30 + 40: HorsFoyer is now counted with the household, whatever the person chose.
    EXPECT_EQ(statistiques.SynthesesFamilles().at(foyer)->MontantTotal, Euros(90));
    EXPECT_EQ(statistiques.SynthesesPersonnes().size(), 2U); // Seul and Orphelin
}

TEST_F(GenerationCerfaTest, CancelledFixedAndDeletedLinesStayOutOfANewReceipt)
{
    const auto d = EncodeDate(2024, 4, 2);
    const auto a = base_.Personne("A");
    const auto b = base_.Personne("B");
    const auto c = base_.Personne("C");
    base_.Don(a, Euros(10), d);
    base_.Don(b, Euros(20), d);
    const auto efface = base_.Don(c, Euros(30), d);
    Genere();
    ASSERT_EQ(Syntheses(2024).size(), 3U);
    // B's receipt fixed, A's line cancelled, C's entry deleted
    auto recuB = Syntheses(2024)[1];
    // Index 1 is B, the receipts being sorted by name. Fixing must happen before the second run,
    // which removes and remakes only receipts that are not fixed.
    ASSERT_EQ(TGenerationCerfa::FinaliseCerfa(base_.Base(), base_.Signataire(), recuB), 1);
    // Written straight to the tables, so the receipts already made stay as they were until the
    // next run takes the changes into account.
    base_.Base().DB().Execute("UPDATE HistoriqueDon SET Annule=1 WHERE Adherent=?", {a});
    base_.Base().DB().Execute("UPDATE Saisie SET Status=1 WHERE ID=?", {efface});
    Genere();
    const auto recus = Syntheses(2024);
    ASSERT_EQ(recus.size(), 1U); // B's fixed receipt only: never deleted nor counted again
    EXPECT_EQ(recus[0].ID, recuB.ID);
    EXPECT_EQ(recus[0].NumCerfa.value_or(0), 1);
    // The line of a deleted entry is itself removed, and not just left without a receipt.
    EXPECT_EQ(base_.Base().RetrieveRows<TSQLHistoriqueDon>("Adherent=?", {Value(c)}).size(), 0U);
}

TEST_F(GenerationCerfaTest, AFiscalYearOverTwoCivilYearsGivesTwoReceipts)
{
    data::TSQLExercices exercice;
    ASSERT_TRUE(base_.Base().Retrieve(2024, exercice));
    // The fiscal year runs from July 2024 to June 2025, while receipts follow the civil year, so
    // one run has to make receipts for both.
    exercice.DebutExercice = EncodeDate(2024, 7, 1);
    exercice.FinExercice = EncodeDate(2025, 6, 30);
    base_.Base().Update(exercice, {"DebutExercice", "FinExercice"});
    const auto p = base_.Personne("P");
    base_.Don(p, Euros(10), EncodeDate(2024, 8, 1));
    const auto janvier = base_.Don(p, Euros(20), EncodeDate(2025, 1, 5));
    // Puts the January entry into fiscal year 2024 while its date stays in 2025.
    base_.Base().DB().Execute("UPDATE Saisie SET Exercice=2024 WHERE ID=?", {janvier});
    Genere();
    ASSERT_EQ(Syntheses(2024).size(), 1U);
    ASSERT_EQ(Syntheses(2025).size(), 1U);
    EXPECT_EQ(Syntheses(2025)[0].MontantTotal, Euros(20));
    // The person's flag is kept per civil year: the column for 2025 is set although the run was
    // for fiscal year 2024.
    EXPECT_EQ(base_.Base().DB().ValueOf("SELECT Cerfa2025 FROM Personne WHERE ID=?", {p}),
              data::SqlValue(std::int64_t{1}));
}

TEST_F(GenerationCerfaTest, FixingNumbersLocksAndResignsEverything)
{
    const auto d = EncodeDate(2024, 4, 2);
    // B is created before A, so the numbers checked below cannot come from the order of creation.
    const auto b = base_.Personne("B", 0, false, 2);
    const auto a = base_.Personne("A");
    const auto brouillon = base_.Don(a, Euros(10), d);
    const auto approuvee = base_.Don(b, Euros(20), d, "754000", foundation::TStatusSaisie::statusApprouvee);
    Genere();
    EXPECT_EQ(TGenerationCerfa::FinaliseCerfas(base_.Base(), base_.Signataire(), 2024), 2);
    // by sector, then sort name: A (sector 1) first, B (sector 2) next
    const auto recus = Syntheses(2024);
    ASSERT_EQ(recus.size(), 2U);
    EXPECT_EQ(recus[0].NumCerfa.value_or(0), 1);
    EXPECT_EQ(recus[1].NumCerfa.value_or(0), 2);
    data::TSQLSaisie saisie;
    ASSERT_TRUE(base_.Base().Retrieve(brouillon, saisie));
    EXPECT_EQ(saisie.NumCerfa.value_or(0), 1);
    EXPECT_EQ(saisie.Status, foundation::TStatusSaisie::statusApprouvee);
    // An entry's signature also takes in that of the entry with the id just below. Signing a copy
    // again on that basis must give the stored value; it would differ if the number or the status
    // had been written after the signing.
    auto resignee = saisie;
    resignee.Signe(base_.Signataire(), data::TSQLSignedRecord::GetSignature(
                                           base_.Base(), data::TSQLSaisie::StaticClass(), brouillon - 1));
    EXPECT_EQ(saisie.Signature, resignee.Signature); // signed as it now stands
    ASSERT_TRUE(base_.Base().Retrieve(approuvee, saisie));
    EXPECT_EQ(saisie.Status, foundation::TStatusSaisie::statusApprouvee);
    data::TSQLEcriture ligne;
    // The number is also carried to the accounting lines of the entry, not only to the entry
    // itself.
    ASSERT_TRUE(base_.Base().Retrieve("NumeroSaisie=?", {Value(approuvee)}, ligne));
    EXPECT_EQ(ligne.NumCerfa.value_or(0), 2);
    for (const auto& don : base_.Base().RetrieveRows<TSQLHistoriqueDon>("", {})) {
        EXPECT_TRUE(don.Fixe);
        EXPECT_GT(don.NumCerfa.value_or(0), 0);
    }
    data::TSQLPersonne donateur;
    ASSERT_TRUE(base_.Base().Retrieve(a, donateur));
    ASSERT_TRUE(donateur.DateFinConservation.has_value());
    EXPECT_GT(*donateur.DateFinConservation, foundation::IncMonth(foundation::Now(), 35));
    // the changes are in the audit trail
    EXPECT_GT(std::get<std::int64_t>(*base_.Base().DB().ValueOf("SELECT COUNT(*) FROM PisteAudit")), 0);
    // nothing left to fix: nothing more numbered
    EXPECT_EQ(TGenerationCerfa::FinaliseCerfas(base_.Base(), base_.Signataire(), 2024), 0);
    // the next year counts from 1 again
    const auto c = base_.Personne("C");
    base_.Don(c, Euros(5), EncodeDate(2025, 2, 2));
    Genere(2025);
    EXPECT_EQ(TGenerationCerfa::FinaliseCerfas(base_.Base(), base_.Signataire(), 2025), 1);
    EXPECT_EQ(Syntheses(2025)[0].NumCerfa.value_or(0), 1);
}

TEST_F(GenerationCerfaTest, AReceiptOverADeletedEntryIsNotFixedAtAll)
{
    const auto p = base_.Personne("P");
    base_.Don(p, Euros(10), EncodeDate(2024, 4, 2));
    const auto efface = base_.Don(p, Euros(20), EncodeDate(2024, 4, 3));
    Genere();
    // Deleted after the receipt was made and without a new run, so the receipt still counts this
    // line when it is fixed.
    base_.Base().DB().Execute("UPDATE Saisie SET Status=1 WHERE ID=?", {efface});
    auto recu = Syntheses(2024).at(0);
    try {
        TGenerationCerfa::FinaliseCerfa(base_.Base(), base_.Signataire(), recu);
        // Reached only if no exception came. A plain try is used because the message, which names
        // the deleted entry, is checked as well.
        FAIL() << "fixed over a deleted entry";
    } catch (const ECerfa& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Génération d'un cerfa sur une ligne effacée (Saisie n° " + std::to_string(efface) + ")");
    }
    // The first entry of the receipt is valid, yet nothing may remain on it either: the receipt,
    // the entries and the donation lines must all be as they were before the call.
    EXPECT_FALSE(Syntheses(2024).at(0).NumCerfa.has_value());
    EXPECT_EQ(base_.Base().RetrieveRows<data::TSQLSaisie>("NumCerfa>0", {}).size(), 0U);
    EXPECT_EQ(base_.Base().RetrieveRows<TSQLHistoriqueDon>("Fixe=1", {}).size(), 0U);
}

TEST_F(GenerationCerfaTest, ThePersonsOwnReceiptLeavesTheHouseholdsAndItsFlag)
{
    const auto foyer = base_.Famille("Foyer");
    const auto p = base_.Personne("P", foyer, true);
    const auto q = base_.Personne("Q", foyer, true);
    base_.Don(p, Euros(10), EncodeDate(2024, 4, 2));
    base_.Don(p, Euros(11), EncodeDate(2024, 10, 2));
    base_.Don(q, Euros(20), EncodeDate(2024, 4, 2));
    Genere();
    ASSERT_EQ(Syntheses(2024).size(), 1U);
    // The period ends in June, so it takes P's 10 of April and leaves the 11 of October.
    EXPECT_EQ(TGenerationCerfa::FinaliseCerfaPersonne(base_.Base(), base_.Signataire(), p,
                                                      EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 30)),
              1);
    std::map<std::string, std::pair<Money, int>> recus;
    for (const auto& s : Syntheses(2024)) {
        recus[s.Intitule] = {s.MontantTotal, s.NumCerfa.value_or(0)};
    }
    // The household had 10 + 11 + 20 = 41 and keeps 31 once P's 10 has moved to the new receipt. A
    // second member of 0 means that no number is given yet.
    const std::map<std::string, std::pair<Money, int>> attendus = {{"Jean P", {Euros(10), 1}},
                                                                   {"Foyer", {Euros(31), 0}}};
    EXPECT_EQ(recus, attendus);
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_.Base().Retrieve(p, personne));
    // The receipt in P's own name is a single exception: the person's choice of the family receipt
    // is still in force for later donations.
    EXPECT_TRUE(personne.Cerfafamille);
    // no donation in the period: nothing made
    EXPECT_EQ(TGenerationCerfa::FinaliseCerfaPersonne(base_.Base(), base_.Signataire(), p,
                                                      EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)),
              0);
}

// The numbers of the year's receipts, read from the base: 1 to n, each once.
void ExpectConsecutifs(data::TSQLRestLocal& base, int annee, std::size_t n)
{
    std::vector<std::int64_t> numeros;
    for (const auto& s : base.RetrieveRows<TSQLHistoriqueDonSynthese>(
             "(ExerciceCivil=?) AND (NumCerfa>0) ORDER BY NumCerfa", {Value(std::int64_t{annee})})) {
        numeros.push_back(s.NumCerfa.value_or(0));
    }
    // Checks the size first, so the loop stays in range. As the numbers come sorted, comparing
    // each with its place finds gaps and duplicates alike: 1, 2, 2 fails at the third. A failed
    // ASSERT here leaves only this function, and the calling test goes on.
    ASSERT_EQ(numeros.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(numeros[i], static_cast<std::int64_t>(i + 1));
    }
}

TEST(GenerationCerfaConcurrence, TwoConnectionsFixingOneYearGiveDistinctConsecutiveNumbers)
{
    // The way the two threads interleave differs from run to run, so the race is tried many times,
    // each on a new base.
    const int repetitions = 50;
    for (int r = 0; r < repetitions; ++r) {
        BaseDons base;
        for (int i = 0; i < 12; ++i) {
            base.Don(base.Personne("D" + std::to_string(i)), Euros(10 + i), EncodeDate(2024, 3, 1 + i));
        }
        // The receipts are all made before the threads start, which leaves them to compete for the
        // numbers alone.
        TGenerationCerfa(base.Base(), base.Signataire(), 2024).GenererCERFA();
        std::vector<std::unique_ptr<data::TSQLRestLocal>> connexions;
        connexions.push_back(base.AutreConnexion());
        connexions.push_back(base.AutreConnexion());
        // Sized beforehand, with one slot per thread: each thread writes only its own, so no lock
        // is needed, and the results are read after the joins.
        std::vector<int> fixes(2, 0);
        std::vector<std::string> erreurs(2);
        std::vector<std::thread> fils;
        for (std::size_t k = 0; k < 2; ++k) {
            // k is copied because it changes while the thread runs; the rest is taken by reference
            // and outlives the joins.
            fils.emplace_back([&, k] {
                try {
                    data::THmacSignatureService signataire(testing::kCleDons);
                    fixes[k] = TGenerationCerfa::FinaliseCerfas(*connexions[k], signataire, 2024);
                } catch (const std::exception& e) {
                    erreurs[k] = e.what();
                }
            });
        }
        for (auto& fil : fils) {
            fil.join();
        }
        EXPECT_EQ(erreurs[0] + erreurs[1], "");
        // How the twelve are shared out is left open, 12 and 0 being as good as 6 and 6; only the
        // sum is fixed, so no receipt may be counted by both.
        EXPECT_EQ(fixes[0] + fixes[1], 12);
        ExpectConsecutifs(base.Base(), 2024, 12);
    }
}

TEST(GenerationCerfaConcurrence, AKilledFixingLeavesEveryReceiptWholeOrUntouched)
{
    bool tueeEnCours = false;
    for (int essai = 0; essai < 6; ++essai) {
        BaseDons base;
        for (int i = 0; i < 30; ++i) {
            // The remainder keeps the day between 1 and 28, so all thirty dates exist in March: i
            // = 28 goes back to day 1.
            base.Don(base.Personne("D" + std::to_string(i)), Euros(10), EncodeDate(2024, 3, 1 + i % 28));
        }
        TGenerationCerfa(base.Base(), base.Signataire(), 2024).GenererCERFA();
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            // The child opens a connection of its own and does not use the one copied from the
            // parent by fork.
            auto connexion = base.AutreConnexion();
            data::THmacSignatureService signataire(testing::kCleDons);
            TGenerationCerfa::FinaliseCerfas(*connexion, signataire, 2024);
            // Leaves without running destructors or exit handlers, so the child does not clean up
            // the base that the parent still uses, nor go on with the remaining tests.
            _exit(0);
        }
        // The delay goes from 20 to 95 ms in steps of 15, so that the tries stop the child at
        // different points of its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * essai));
        kill(enfant, SIGKILL);
        int statut = 0;
        // SIGKILL lets the child do no cleanup. Waiting for its end makes sure that it writes
        // nothing more while the base is being read, and leaves no zombie process.
        waitpid(enfant, &statut, 0);
        auto connexion = base.AutreConnexion();
        std::size_t fixes = 0;
        for (const auto& s : connexion->RetrieveRows<TSQLHistoriqueDonSynthese>("ExerciceCivil=2024", {})) {
            const auto numero = s.NumCerfa.value_or(0);
            fixes += numero > 0 ? 1 : 0;
            // A receipt must be entirely fixed or entirely untouched: its flag, its lines and
            // their entries all have to agree with its number, 0 standing for none.
            EXPECT_EQ(s.Fixe, numero > 0);
            for (const auto& don :
                 connexion->RetrieveRows<TSQLHistoriqueDon>("IDSynthese=?", {Value(s.ID)})) {
                EXPECT_EQ(don.NumCerfa.value_or(0), numero);
                EXPECT_EQ(don.Fixe, numero > 0);
                data::TSQLSaisie saisie;
                ASSERT_TRUE(connexion->Retrieve(don.NumeroLigneSaisie, saisie));
                EXPECT_EQ(saisie.NumCerfa.value_or(0), numero);
            }
        }
        // The receipts fixed before the kill must be numbered from 1 without a gap: an interrupted
        // one may not use up a number.
        ExpectConsecutifs(*connexion, 2024, fixes);
        // Only a kill after the first receipt and before the last puts the test's claim to the
        // proof; one such try in six is required at the end.
        tueeEnCours = tueeEnCours || (fixes > 0 && fixes < 30);
        // what is left is fixed by the next run, after the ones already given
        data::THmacSignatureService signataire(testing::kCleDons);
        EXPECT_EQ(static_cast<std::size_t>(TGenerationCerfa::FinaliseCerfas(*connexion, signataire, 2024)),
                  30 - fixes);
        ExpectConsecutifs(*connexion, 2024, 30);
    }
    EXPECT_TRUE(tueeEnCours) << "no run was killed between its first and its last receipt";
}

} // namespace
} // namespace ardela::members
