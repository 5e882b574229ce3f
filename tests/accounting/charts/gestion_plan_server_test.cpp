/*
 * Builds account numbers from an official account and a personal number, splits them back, finds
 * the next personal number and counts where an account is used, all against a temporary database.
 * The base type stored in the configuration sets the split: 7 official and 3 personal digits for
 * type 20, 6 and 4 for the other types tried here. Serveur() stores that type and then creates the
 * server object, and the order matters because the object reads it once. Rows written for the
 * following year serve to show that lookups stay within the fiscal year of the context.
 */
#include "accounting/charts/gestion_plan_server.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "session/contexts/contexte_comptable.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableOfficiel;
using foundation::Value;

constexpr data::TID kExercice = 2024;

class GestionPlanServer : public ::testing::Test {
protected:
    GestionPlanServer()
        : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }

    // The server object reads the base type once, so each type gets its own.
    TGestionPlanServer& Serveur(int typeBase)
    {
        data::TSQLConfig::SetValeur(rest_, signer_, "Base.TypeBase", 0, 0, "", "", Value(typeBase));
        // The previous server is destroyed here, so a reference returned earlier must not be used
        // after a second call.
        serveur_ = std::make_unique<TGestionPlanServer>(rest_);
        return *serveur_;
    }

    // Adds one row per number without looking for an existing one. All rows of a call get the same
    // parent, empty by default.
    void Comptes(const std::vector<std::string>& numeros, data::TID exercice = kExercice,
                 const std::string& pere = {})
    {
        for (const auto& numero : numeros) {
            TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.ComptePere = pere;
            compte.Exercice.value = exercice;
            rest_.Add(compte);
        }
    }

    // Declared before rest_, whose file lies in this folder: the path exists when the database
    // opens, and the database closes before the folder object is destroyed.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    data::THmacSignatureService signer_{"clé de test"};
    session::TContexteComptableSimple contexte_{1, 1, kExercice};
    std::unique_ptr<TGestionPlanServer> serveur_;
};

// The official part is padded with zeros on the right and the personal number on the left. For 411
// and 12, type 0 gives 411000 + 0012 and type 20 gives 4110000 + 012, the same ten characters.
TEST_F(GestionPlanServer, EncodePadsTheOfficialPartAndThePersonalNumberByBaseType)
{
    // A personal number of zero or less returns the official account as it is. One too wide for
    // its field is kept whole, so the result grows: 411000 + 12345 has eleven digits.
    const struct {
        int typeBase;
        const char* officiel;
        std::int64_t perso;
        const char* attendu;
    } cases[] = {
        {0, "411", 12, "4110000012"},
        {20, "411", 12, "4110000012"},
        {0, "411", 0, "411"},
        {20, "411", 0, "411"},
        {0, "411", -3, "411"},
        {0, "512000", 7, "5120000007"},
        {20, "5120001", 7, "5120001007"},
        {0, "411", 12345, "41100012345"},
        {20, "411", 1234, "41100001234"},
        {13, "6061", 1, "6061000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Serveur(c.typeBase).EncodeCompteOfficiel(c.officiel, c.perso), c.attendu)
            << c.typeBase << " " << c.officiel << " " << c.perso;
    }
}

// No chart row is added, so the answer rests on the length alone: up to 6 characters are official,
// or 7 on type 20, and an empty number counts as official.
TEST_F(GestionPlanServer, OfficialAndPersonalNumbersBySizeAndBaseType)
{
    const struct {
        int typeBase;
        const char* compte;
        bool officiel;
    } cases[] = {
        {0, "512000", true},     {0, "5120001", false}, {20, "5120001", true},
        {20, "51200011", false}, {0, "", true},
    };
    for (const auto& c : cases) {
        auto& serveur = Serveur(c.typeBase);
        EXPECT_EQ(serveur.IsCompteOfficiel(c.compte), c.officiel) << c.typeBase << " " << c.compte;
        EXPECT_EQ(serveur.IsComptePerso(c.compte), !c.officiel) << c.typeBase << " " << c.compte;
    }
}

TEST_F(GestionPlanServer, DecodeWithoutTheTableFindsTheLongestOfficialAccountOfTheYear)
{
    Comptes({"411", "512", "6061", "51", "5120001"});
    Comptes({"4111"}, kExercice + 1); // another year: not seen
    // For 4110000012 on type 0 the official part is 411000, and the longest account it begins with
    // is 411. On type 20 the number 51200010 leaves a lone 0 after seven digits, which reads as
    // personal number 0.
    const struct {
        int typeBase;
        const char* compte;
        const char* officiel;
        std::int64_t perso;
    } cases[] = {
        {0, "512", "512", 0},
        {20, "512", "512", 0},
        {0, "4110000012", "411", 12},
        {20, "4110000012", "411", 12},
        {0, "6061000003", "6061", 3},
        {0, "5120000001", "512", 1},
        // 4111 is an account of the next year only
        {0, "4111000002", "411", 2},
        // 5130 is no account: the official part falls back to the nearest shorter one
        {0, "5130000009", "51", 9},
        // a personal part that is not a number
        {0, "411000AB12", "411", 0},
        // longer than the two widths: only the personal width is read
        {0, "41100012345", "411", 1234},
        // the same ten digits split 7 + 3 on base type 20 and 6 + 4 on the others
        {20, "5120001003", "5120001", 3},
        {0, "5120002003", "512", 2003},
        {20, "5120001", "5120001", 0},
        {20, "51200010", "5120001", 0},
    };
    for (const auto& c : cases) {
        // Starting values that no case expects, so a call that leaves an output untouched fails.
        std::string officiel = "x";
        std::int64_t perso = -1;
        Serveur(c.typeBase).DecodeCompteOfficiel(contexte_, c.compte, officiel, perso, true);
        EXPECT_EQ(officiel, c.officiel) << c.typeBase << " " << c.compte;
        EXPECT_EQ(perso, c.perso) << c.typeBase << " " << c.compte;
    }
}

TEST_F(GestionPlanServer, DecodeFromTheTableTakesTheParentOfTheRow)
{
    // The parent 4111 differs from the 411 that the digits suggest, so the expected result can
    // only come from the row.
    Comptes({"4110000012"}, kExercice, "4111");
    Comptes({"4110000013"}, kExercice);
    Comptes({"4110000014"}, kExercice + 1, "4112");
    // Without a usable row the padding zeros are kept, not trimmed: 411000 on type 0, 4110000 on
    // type 20.
    const struct {
        int typeBase;
        const char* compte;
        const char* officiel;
        std::int64_t perso;
    } cases[] = {
        {0, "4110000012", "4111", 12},
        {20, "4110000012", "4111", 12},
        // no parent in the row, or no row in the year: the first official-width characters
        {0, "4110000013", "411000", 13},
        {20, "4110000013", "4110000", 13},
        {0, "4110000014", "411000", 14},
        {0, "6061", "6061", 0},
    };
    for (const auto& c : cases) {
        // Called for what it stores: the static method below gets no server object and has to find
        // the base type through rest_.
        Serveur(c.typeBase);
        std::string officiel;
        std::int64_t perso = -1;
        TGestionPlanServer::DecodeCompteOfficiel(rest_, contexte_, c.compte, officiel, perso, true);
        EXPECT_EQ(officiel, c.officiel) << c.typeBase << " " << c.compte;
        EXPECT_EQ(perso, c.perso) << c.typeBase << " " << c.compte;
    }
}

TEST_F(GestionPlanServer, NextPersonalNumberFollowsTheHighestOfTheAccountInTheYear)
{
    Comptes({"411", "4111"});
    auto& serveur = Serveur(0);
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "411"), 1);
    for (std::int64_t perso = 1; perso <= 7; ++perso) {
        Comptes({serveur.EncodeCompteOfficiel("411", perso)});
    }
    // Rows that must not count: another year, and a longer official account's own numbering.
    Comptes({"4110000050"}, kExercice + 1);
    Comptes({"4111000040"});
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "411"), 8);
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "4111"), 41);
    // Past the personal width every digit counts, or 10000 would be handed out again.
    Comptes({"5120009999"});
    // 512 has no row of its own in this chart; its highest sub-account, 9999, is enough to give
    // 10000.
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "512"), 10000);
    Comptes({serveur.EncodeCompteOfficiel("512", 10000)});
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "512"), 10001);
    // A LIKE wildcard in the parent matches nothing but itself.
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "41_"), 1);
    // Caught by hand because the message is compared character for character, so any change to its
    // wording breaks this test. The parent 4110001 has seven digits, one too many for type 0.
    try {
        serveur.GetNextNumPerso(contexte_, "4110001");
        ADD_FAILURE() << "a personal parent was accepted";
    } catch (const EGestionPlanServer& e) {
        EXPECT_STREQ(
            e.what(),
            "La variable \"parent\" dans TGestionPlanServer.GetNextNumPerso do être un compte officiel");
    }
}

TEST_F(GestionPlanServer, NextPersonalNumberOnBaseType20UsesTheSevenDigitOfficialPart)
{
    Comptes({"411"});
    auto& serveur = Serveur(20);
    Comptes({"4110000003", "4110000001"});
    // One above the highest, with the gap at 2 left unfilled and the rows added out of order.
    EXPECT_EQ(serveur.GetNextNumPerso(contexte_, "411"), 4);
    EXPECT_THROW(serveur.GetNextNumPerso(contexte_, "41100001"), EGestionPlanServer);
}

TEST_F(GestionPlanServer, UsageCountsEveryAccountColumnOfTheYearButTheChartsOwnRows)
{
    auto& serveur = Serveur(0);
    Comptes({"4110000012"});
    Comptes({"4110000012"}, kExercice, "411");
    const auto saisie = [&](data::TID exercice, const char* article, const char* tiers) {
        data::TSQLSaisie row;
        row.Exercice.value = exercice;
        row.CodeArticle = article;
        row.Tiers = tiers;
        rest_.Add(row);
    };
    saisie(kExercice, "4110000012", "4110000012"); // twice in one entry
    saisie(kExercice, "706000", "4110000012");
    saisie(kExercice + 1, "4110000012", "4110000012");
    data::TSQLEcriture ligne;
    ligne.Exercice.value = kExercice;
    ligne.Compte = "4110000012";
    ligne.ContrePartie = "512000";
    rest_.Add(ligne);
    data::TSQLFamille famille; // no fiscal year: every row counts
    famille.CompteTiers = "4110000012";
    rest_.Add(famille);
    // Left out of the count, although its column holds an account number.
    data::TSQLListemotsclefs motclef;
    motclef.NumeroPlanOfficiel = "4110000012";
    rest_.Add(motclef);

    // Two from the first entry, one from the second, one from ligne and one from famille: 5. The
    // entry of the following year adds nothing.
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, "4110000012"), 5);
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, "512000"), 1);
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, "4110000099"), 0);
    // A quote in the number is a value, not SQL.
    EXPECT_EQ(serveur.CountUsageComptePO(contexte_, "4' OR '1'='1"), 0);

    TListeChampsCompte liste;
    serveur.ListeChampsCompte(liste);
    // A table absent from the list gives an empty vector, which the last loop reads as not
    // counted.
    const auto colonnes = [&](const std::string& table) {
        for (const auto& [nom, champs] : liste) {
            if (nom == table) {
                return champs;
            }
        }
        return std::vector<std::string>{};
    };
    EXPECT_EQ(colonnes("Saisie"), (std::vector<std::string>{"CodeArticle", "ModePaiement", "Tiers"}));
    EXPECT_EQ(colonnes("Famille"), (std::vector<std::string>{"CompteTiers"}));
    EXPECT_EQ(colonnes("Composante"),
              (std::vector<std::string>{"CompteCredit", "CompteDebit", "CompteImmo", "CompteInterneImmo"}));
    EXPECT_EQ(colonnes("Emprunt"),
              (std::vector<std::string>{"CompteEmprunt", "CompteRembAssurance", "CompteRembInteret",
                                        "CompteInterneEmprunt", "CompteInterneRembAssurance",
                                        "CompteInterneRembInteret"}));
    // The history of the chart is counted, unlike the chart tables checked below.
    EXPECT_EQ(colonnes("PlanComptableOfficielHistorique"), (std::vector<std::string>{"Numero"}));
    for (const char* table : {"PlanComptableOfficiel", "PlanComptableOfficielUser", "PlanComptableInterne",
                              "Listemotsclefs", "LienPlan"}) {
        EXPECT_TRUE(colonnes(table).empty()) << table;
    }
}

} // namespace
} // namespace ardela::accounting
