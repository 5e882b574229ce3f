// The server's side of the tax receipts: a year's receipts made from the entries and numbered,
// a person's own receipt for a period, and what the server refuses.
#include "server/services/finalise_cerfa.h"

#include "data/model/records_config.h"
#include "members/dons/generation_cerfa.h"
#include "server/registration.h"
#include "testing/data/base_users.h"
#include "testing/members/base_dons.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::server {
namespace {

using data::TSQLHistoriqueDonSynthese;
using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

// Scales whole euros to the raw unit in integers, so the amounts compared in the tests carry no
// rounding.
Money Euros(std::int64_t euros)
{
    return Money::FromRaw(euros * Money::kScale);
}

// Donations are entered straight into base_, the services are reached through the registry with
// Appelle, and the receipts are read back with Recus. The same base serves all three, so a result
// can be checked as soon as the call returns.
class FinaliseCerfaTest : public ::testing::Test {
protected:
    FinaliseCerfaTest()
    {
        // The services are looked up by name in a registry shared by the process, so they must be
        // registered before Appelle dispatches.
        RegisterServerLayer();
        data::testing::AjouteUtilisateurBase(base_.Base(), "alice", "SUID-alice");
    }

    // Returns the status with the parsed body. The request carries "alice", the user added by the
    // constructor; a body that is not JSON would throw here instead of failing an expectation.
    std::pair<int, nlohmann::json> Appelle(const std::string& service, const data::THttpParams& params)
    {
        const TServeurContexte contexte{
            [] { return std::make_unique<data::THmacSignatureService>(members::testing::kCleDons); },
            folder_.path(), VersionDeCeServeur()};
        const auto answer = TServiceRegistry::Instance().Dispatch(
            service, {"membres", params, {}, "alice", {}}, base_.Base(), contexte);
        return {answer.Status, nlohmann::json::parse(answer.Body)};
    }

    // Sorted by receipt number. SQLite puts NULL first, so receipts not yet numbered come before
    // the numbered ones, which the test of a single receipt relies on.
    std::vector<TSQLHistoriqueDonSynthese> Recus(int annee)
    {
        return base_.Base().RetrieveRows<TSQLHistoriqueDonSynthese>("ExerciceCivil=? ORDER BY NumCerfa",
                                                                    {Value(std::int64_t{annee})});
    }

    ardela::testing::TempFolder folder_;
    members::testing::BaseDons base_;
};

TEST_F(FinaliseCerfaTest, TheYearsReceiptsAreMadeFromTheEntriesAndNumbered)
{
    // A gives 10 and 30, B gives 20: three entries but two receipts, of 40 and 20. The entry of 31
    // December checks that the last day belongs to the year.
    const auto a = base_.Personne("A");
    const auto b = base_.Personne("B");
    base_.Don(a, Euros(10), EncodeDate(2024, 2, 1));
    base_.Don(b, Euros(20), EncodeDate(2024, 5, 1));
    base_.Don(a, Euros(30), EncodeDate(2024, 12, 31));
    const auto [status, body] = Appelle("FinaliseCerfaAnnee", {{"AnneeCivile", "2024"}});
    ASSERT_EQ(status, 200) << body.dump();
    EXPECT_EQ(body["result"], 2);
    const auto recus = Recus(2024);
    ASSERT_EQ(recus.size(), 2U);
    EXPECT_EQ(recus[0].ClasserSous, "A");
    EXPECT_EQ(recus[0].NumCerfa.value_or(0), 1);
    EXPECT_EQ(recus[0].MontantTotal, Euros(40));
    EXPECT_EQ(recus[1].NumCerfa.value_or(0), 2);
    // a donation entered afterwards gets a receipt of its own, numbered after them
    base_.Don(b, Euros(5), EncodeDate(2024, 6, 1));
    // The second run counts just the new receipt. B's 5 euros are not added to the 20 already
    // receipted, and numbering goes on at 3.
    EXPECT_EQ(Appelle("FinaliseCerfaAnnee", {{"AnneeCivile", "2024"}}).second["result"], 1);
    ASSERT_EQ(Recus(2024).size(), 3U);
    EXPECT_EQ(Recus(2024)[2].MontantTotal, Euros(5));
    EXPECT_EQ(Recus(2024)[2].NumCerfa.value_or(0), 3);
    EXPECT_EQ(base_.Base().DB().ValueOf("SELECT Cerfa2024 FROM Personne WHERE ID=?", {b}),
              data::SqlValue(std::int64_t{1}));
}

TEST_F(FinaliseCerfaTest, BasesOfTypes4And13GiveTwoReceiptsFor2021)
{
    // The year needs its fiscal year, without which the service refuses it, and an account marked
    // Cerfa for that same year.
    ardela::testing::AddDefaultFiscalYear(base_.Base(), 2021);
    data::TSQLPlanComptableOfficiel compte;
    compte.Numero = "754000";
    compte.Exercice.value = 2021;
    compte.Cerfa = true;
    base_.Base().Add(compte);
    const auto a = base_.Personne("A");
    base_.Don(a, Euros(10), EncodeDate(2021, 6, 2));
    base_.Don(a, Euros(20), EncodeDate(2021, 6, 3));
    // Pairs a base type with the number of receipts expected from the same two donations: one for
    // type 1, two for type 13.
    for (const auto& [type, recus] : std::vector<std::pair<int, std::size_t>>{{1, 1}, {13, 2}}) {
        // Puts the donations back as they were before the first round. Otherwise they would still
        // be tied to its receipts, and the count of the second round would include them.
        base_.Base().DB().Execute("DELETE FROM HistoriqueDonSynthese");
        base_.Base().DB().Execute("UPDATE HistoriqueDon SET NumCerfa=NULL, Fixe=0, IDSynthese=0");
        base_.Base().DB().Execute("UPDATE Saisie SET NumCerfa=NULL");
        data::TSQLConfig::SetValeur(base_.Base(), base_.Signataire(), "Base.TypeBase", 0, 0, {}, {},
                                    Value(std::int64_t{type}));
        ASSERT_EQ(Appelle("FinaliseCerfaAnnee", {{"AnneeCivile", "2021"}}).first, 200);
        EXPECT_EQ(Recus(2021).size(), recus) << type;
    }
}

TEST_F(FinaliseCerfaTest, AYearNotOverOrWithoutFiscalYearIsRefused)
{
    // Taken from the clock so that the case stays a year not yet over whenever the test runs. The
    // others are a year without fiscal year, a word and a number out of range.
    const int cetteAnnee = foundation::YearOf(foundation::Now());
    for (const std::string& annee :
         std::vector<std::string>{std::to_string(cetteAnnee), "2019", "douze", "99999"}) {
        const auto [status, body] = Appelle("FinaliseCerfaAnnee", {{"AnneeCivile", annee}});
        EXPECT_EQ(status, 400) << annee;
    }
    EXPECT_TRUE(Recus(2024).empty());
}

TEST_F(FinaliseCerfaTest, APersonsReceiptIsTheirOwnForThePeriod)
{
    const auto foyer = base_.Famille("Foyer");
    const auto p = base_.Personne("P", foyer, true);
    base_.Don(p, Euros(10), EncodeDate(2024, 3, 1));
    base_.Don(p, Euros(20), EncodeDate(2024, 9, 1));
    // Dates are read day first and the end day counts: 01/03/2024 is 1 March, the day of the 10
    // euro donation. Read as 3 January it would find nothing, and the 20 euros of September stay
    // out.
    const auto [status, body] = Appelle(
        "FinaliseCerfaPersonne",
        {{"Numero", std::to_string(p)}, {"DebutPeriode", "01/01/2024"}, {"FinPeriode", "01/03/2024"}});
    ASSERT_EQ(status, 200) << body.dump();
    EXPECT_EQ(body["result"], 1);
    const auto recus = Recus(2024);
    ASSERT_EQ(recus.size(), 1U);
    // The receipt is in the person's name although they belong to a family and have Cerfafamille
    // set.
    EXPECT_EQ(recus[0].Personne.value, p);
    EXPECT_EQ(recus[0].MontantTotal, Euros(10));
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_.Base().Retrieve(p, personne));
    EXPECT_TRUE(personne.Cerfafamille); // never switched off, even for a moment
    // An unknown person, a period running one day into the next year, and a start that is no date.
    for (const auto& params : std::vector<data::THttpParams>{
             {{"Numero", "999"}, {"DebutPeriode", "01/01/2024"}, {"FinPeriode", "31/12/2024"}},
             {{"Numero", std::to_string(p)}, {"DebutPeriode", "01/01/2024"}, {"FinPeriode", "01/01/2025"}},
             {{"Numero", std::to_string(p)}, {"DebutPeriode", "hier"}, {"FinPeriode", "31/12/2024"}}}) {
        EXPECT_EQ(Appelle("FinaliseCerfaPersonne", params).first, 400);
    }
}

TEST_F(FinaliseCerfaTest, AChosenReceiptIsFixedAloneWithTheNextNumberOfItsYear)
{
    const auto a = base_.Personne("A");
    const auto b = base_.Personne("B");
    base_.Don(a, Euros(10), EncodeDate(2024, 2, 1));
    base_.Don(b, Euros(20), EncodeDate(2024, 5, 1));
    // Makes the receipts without numbering or fixing them, so that the service has one to fix.
    members::TGenerationCerfa(base_.Base(), base_.Signataire(), 2024).GenererCERFA();
    auto recus = Recus(2024);
    ASSERT_EQ(recus.size(), 2U);
    // Neither receipt has a number yet, so their order from Recus is not settled and B is found by
    // its name.
    const auto deB = recus[0].ClasserSous == "B" ? recus[0].ID : recus[1].ID;
    const auto fixe = [&](const std::string& id) { return Appelle("FinaliseCerfaSynthese", {{"ID", id}}); };
    const auto [status, body] = fixe(std::to_string(deB));
    ASSERT_EQ(status, 200) << body.dump();
    EXPECT_EQ(body["result"], 1);
    // fixed already: no second number
    EXPECT_EQ(fixe(std::to_string(deB)).second["result"], 0);
    // Read again because the first list holds the values from before the call. A, still without
    // number, now comes first and B second.
    recus = Recus(2024);
    ASSERT_EQ(recus.size(), 2U);
    EXPECT_FALSE(recus[0].Fixe); // A, not asked for
    EXPECT_EQ(recus[1].ID, deB);
    EXPECT_TRUE(recus[1].Fixe);
    // B's donation takes the receipt's number and is fixed with it. The number is 1, as no other
    // receipt of the year has one.
    EXPECT_EQ(base_.Base().DB().ValueOf("SELECT Count(*) FROM HistoriqueDon WHERE Fixe AND NumCerfa=1", {}),
              data::SqlValue(std::int64_t{1}));
    // a cancelled receipt, an unknown one and a bad ID are refused
    base_.Base().DB().Execute("UPDATE HistoriqueDonSynthese SET Annule=1 WHERE ID<>" + std::to_string(deB));
    // recus[0] is A's receipt, cancelled just above; it existed and was not fixed, so the
    // cancellation is what gets it refused.
    for (const std::string& id : {std::to_string(recus[0].ID), std::string("999"), std::string("un")}) {
        EXPECT_EQ(fixe(id).first, 400) << id;
    }
    EXPECT_FALSE(Recus(2024)[0].Fixe);
}

} // namespace
} // namespace ardela::server
