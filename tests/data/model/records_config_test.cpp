#include "data/model/records_config.h"

#include "data/audit/piste_audit.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/util_synopse.h"
#include "testing/data/audit_test_base.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace ardela::data {
namespace {

using foundation::Value;

class RecordsConfigTest : public testing::AuditBase<> {
protected:
    void Store(const std::string& key, const std::string& user, std::int64_t exercice, const Value& value,
               std::int64_t secteur = 0)
    {
        TSQLConfig row;
        row.Name = key;
        row.UserSUID = user;
        row.ExerciceID.value = exercice;
        row.SecteurID.value = secteur;
        row.ValueData.Document() = value.ToText();
        rest.Add(row);
    }

    std::vector<std::unique_ptr<TSQLRecord>> Rows(const std::string& key)
    {
        return rest.RetrieveList(TSQLConfig::StaticClass(), "Name = ?", {Value(key)});
    }

    std::size_t AuditRows() { return rest.RetrieveList(TSQLPisteAudit::StaticClass(), "", {}).size(); }
};

// Rows of one key at several scopes and years, and keys that the walk or a wildcard could
// wrongly reach.
TEST_F(RecordsConfigTest, LookupsWalkBackToTheFloorThenToTheRowsWithoutYear)
{
    Store("Cle.Test", "", 2015, "base-2015");
    Store("Cle.Test", "", 2021, "base-2021");
    Store("Cle.Test", "U1", 0, "u1-sans");
    Store("Cle.Test", "U1", 2018, "u1-2018");
    Store("Cle.Test", "U1", 2030, "u1-2030");
    Store("Cle.Test", "U2", 2014, "u2-2014");
    Store("Cle.Sans", "", 0, "sans-annee");
    Store("CleXA", "", 0, "pas-cle-a");
    Store("cle.casse", "", 0, "casse");

    struct Case {
        const char* key;
        const char* user;
        std::int64_t exercice;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Cle.Test", "U1", 2024, "u1-2018"}, // walks 2024 down to 2018
        {"Cle.Test", "U1", 2029, "u1-2018"}, // a later year's row is never taken
        {"Cle.Test", "U1", 2017, "u1-sans"}, // below 2018 down to 2015, then the row without year
        {"Cle.Test", "", 2024, "base-2021"}, // any user
        {"Cle.Test", "", 2020, "u1-2018"},   // an empty user matches the rows of every user
        {"Cle.Test", "", 2016, "base-2015"}, //
        {"Cle.Test", "U2", 2014, "u2-2014"}, // a year below the floor: its own rows only
        {"Cle.Test", "U2", 2013, std::nullopt},
        {"Cle.Test", "U2", 2016, std::nullopt}, // the 2014 row is no row without year
        {"Cle.Test", "U3", 2024, std::nullopt},
        {"Cle.Sans", "", 2024, "sans-annee"},
        {"Cle.Sans", "", 2014, std::nullopt}, // nothing walks below 2015
        {"Cle.Sans", "", 0, "sans-annee"},
        {"Cle_A", "", 0, std::nullopt}, // "_" is no wildcard
        {"Cle.%", "", 0, std::nullopt}, // nor "%"
        {"Cle.Casse", "", 0, "casse"},  // the key column ignores the case of ASCII letters
    };
    for (const Case& c : cases) {
        const Value value = TSQLConfig::GetValue(rest, c.key, Value("défaut"), c.exercice, c.user);
        EXPECT_EQ(value.ToText(), c.expected.value_or("défaut"))
            << c.key << " " << c.user << " " << c.exercice;
        const auto row = TSQLConfig::GetOneConfig(rest, c.key, c.user, c.exercice, 0, true);
        EXPECT_EQ(row->ID != 0, c.expected.has_value()) << c.key << " " << c.user << " " << c.exercice;
    }
}

TEST_F(RecordsConfigTest, ASectorConditionHoldsDuringTheWalkAndGoesWithTheYear)
{
    Store("Cle", "", 2016, "secteur-2", 2);
    Store("Cle", "", 0, "sans-annee", 3);
    EXPECT_EQ(TSQLConfig::GetValue(rest, "Cle", Value(""), 2, 2020, "").ToText(), "secteur-2");
    EXPECT_EQ(TSQLConfig::GetValue(rest, "Cle", Value(""), 3, 2020, "").ToText(), "sans-annee");
    EXPECT_EQ(TSQLConfig::GetValue(rest, "Cle", Value(""), 3, 2016, "").ToText(), "sans-annee");
}

TEST_F(RecordsConfigTest, NullValuesGiveTheDefault)
{
    TSQLConfig row;
    row.Name = "Vide";
    rest.Add(row);
    EXPECT_EQ(TSQLConfig::GetValue(rest, "Vide", Value(7)).ToInt64(), 7);
    EXPECT_TRUE(TSQLConfig::GetValue(rest, "Absente").IsNull());
}

TEST_F(RecordsConfigTest, WritesLandInTheExactScopeAndOnlyChangesAreAudited)
{
    Store("Cle", "U1", 2023, "2023");
    Store("Cle", "U2", 2024, "autre");

    // 2024 of U1 has no row: a new one, though the walk back would find 2023's
    EXPECT_TRUE(TSQLConfig::SetValeur(rest, signer, "Cle", 0, 2024, "U1", "marie", Value(12)));
    const auto row = TSQLConfig::GetOneConfig(rest, "Cle", "U1", 2024, 0, false);
    ASSERT_NE(row->ID, 0);
    EXPECT_EQ(row->UserSUID, "U1");
    EXPECT_EQ(row->ExerciceID.value, 2024);
    EXPECT_EQ(row->SecteurID.value, 0);
    EXPECT_EQ(row->ValueType, VariantTypeCode(Value(12)));
    EXPECT_EQ(row->Valeur().ToInt64(), 12);
    EXPECT_EQ(Rows("Cle").size(), 3u);
    EXPECT_EQ(AuditRows(), 0u); // a new row is not audited

    // the same value again: nothing written
    EXPECT_FALSE(TSQLConfig::SetValeur(rest, signer, "Cle", 0, 2024, "U1", "marie", Value(12)));
    EXPECT_EQ(Rows("Cle").size(), 3u);
    EXPECT_EQ(AuditRows(), 0u);

    // a change updates that row only, and is audited under the requester
    EXPECT_TRUE(TSQLConfig::SetValeur(rest, signer, "Cle", 0, 2024, "U1", "marie", Value("treize")));
    EXPECT_EQ(Rows("Cle").size(), 3u);
    EXPECT_EQ(TSQLConfig::GetOneConfig(rest, "Cle", "U1", 2024, 0, false)->Valeur().ToText(), "treize");
    EXPECT_EQ(TSQLConfig::GetOneConfig(rest, "Cle", "U1", 2023, 0, false)->Valeur().ToText(), "2023");
    EXPECT_EQ(TSQLConfig::GetOneConfig(rest, "Cle", "U2", 2024, 0, false)->Valeur().ToText(), "autre");
    const auto audit = rest.RetrieveList(TSQLPisteAudit::StaticClass(), "", {});
    ASSERT_EQ(audit.size(), 1u);
    const auto& entry = static_cast<const TSQLPisteAudit&>(*audit[0]);
    EXPECT_EQ(entry.Code, 410);
    EXPECT_EQ(entry.CodeDetail, "b");
    EXPECT_TRUE(entry.Description.ends_with(" : Cle")) << entry.Description;
    EXPECT_EQ(entry.CreatedUser, "marie");
    EXPECT_EQ(entry.Exercice.value, 2024);

    // without a requester the change is the system's
    EXPECT_TRUE(TSQLConfig::SetValeur(rest, signer, "Cle", 0, 2024, "U1", "", Value("quatorze")));
    const auto trail = rest.RetrieveList(TSQLPisteAudit::StaticClass(), "", {});
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(static_cast<const TSQLPisteAudit&>(*trail[1]).CreatedUser, kUtilisateurSysteme);
}

TEST_F(RecordsConfigTest, WritesKeepTheTypeOfEachKindOfValue)
{
    const Value values[] = {Value(true), Value(std::int64_t{5}), Value(2.5), Value("texte"),
                            Value(foundation::EncodeDateTime(2024, 3, 1, 12, 0, 0, 0))};
    int n = 0;
    for (const Value& value : values) {
        const std::string key = "Cle." + std::to_string(n++);
        ASSERT_TRUE(TSQLConfig::SetValeur(rest, signer, key, 0, 0, "", "", value));
        const auto row = TSQLConfig::GetOneConfig(rest, key, "", 0, 0, false);
        EXPECT_EQ(row->ValueType, VariantTypeCode(value)) << key;
        EXPECT_TRUE(row->Valeur() == value) << key;
        EXPECT_FALSE(TSQLConfig::SetValeur(rest, signer, key, 0, 0, "", "", value)) << key;
    }
}

TEST_F(RecordsConfigTest, ABlankKeyIsRefused)
{
    EXPECT_THROW(TSQLConfig::SetValeur(rest, signer, "  ", 0, 0, "", "", Value(1)), EUtil_DB_SQL_Exception);
    EXPECT_TRUE(Rows("").empty());
}

TEST_F(RecordsConfigTest, TheBaseTypeIsReadWithoutScope)
{
    EXPECT_EQ(TSQLConfig::getTypeBaseFromRest(rest), -1);
    Store("Base.TypeBase", "U1", 2020, "13");
    EXPECT_EQ(TSQLConfig::getTypeBaseFromRest(rest), 13);
}

// The HTTP kind on a port where nothing listens: neither a read nor a write passes for a
// missing key or a stored value.
TEST(RecordsConfigUnreachable, ReadsAndWritesOfAServerThatCannotBeReachedRaise)
{
    TSQLRestHttp unreachable(CreateModelArdela("test"), "127.0.0.1", 1, false);
    THmacSignatureService signer("clé de test");
    EXPECT_THROW(TSQLConfig::GetValue(unreachable, "Base.SIREN", Value("inconnu"), 2024, "U1"),
                 EQDConnection);
    EXPECT_THROW(TSQLConfig::SetValeur(unreachable, signer, "Base.SIREN", 0, 0, "", "", Value("1")),
                 EQDConnection);
    EXPECT_THROW(TSQLConfig::getTypeBaseFromRest(unreachable), EQDConnection);
}

} // namespace
} // namespace ardela::data
