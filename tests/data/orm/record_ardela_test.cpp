/*
 * Exercises how a record turns into JSON and back, using TSQLLigne, and how TSQLPersonne rewrites
 * a telephone number in place. Reading takes two steps: BeforeConvertFromJson first removes what a
 * client may not set, then FromJson fills the fields from what remains.
 */
#include "data/orm/record_ardela.h"

#include "data/model/records_member_base.h"
#include "testing/data/orm_test_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;

TEST(TSQLArDeLaRecordTest, WritesJsonWithItsStampsAsISOText)
{
    TSQLLigne ligne;
    ligne.ID = 3;
    ligne.Libelle = "Don";
    // Raw money counts ten-thousandths, so 105000 is written as 10.5.
    ligne.Montant = foundation::Money::FromRaw(105000);
    ligne.Pointee = true;
    // The 400 milliseconds do not appear in the written text, which stops at the seconds.
    ligne.Created = foundation::EncodeDateTime(2024, 3, 15, 10, 30, 5, 400);
    ligne.Data = nlohmann::json{{"k", "v"}};
    const auto json = ligne.ToJson(nullptr, true);
    EXPECT_EQ(json.dump(),
              "{\"ID\":3,\"Created\":\"2024-03-15T10:30:05\",\"Libelle\":\"Don\",\"Montant\":10.5,"
              "\"Pointee\":true,\"Data\":{\"k\":\"v\"}}");
    EXPECT_FALSE(json.contains("Modified")) << "a stamp of 0 is left out";
    EXPECT_TRUE(ligne.ToJson().contains("Taux")) << "without skipping, defaults are written";
}

TEST(TSQLArDeLaRecordTest, ReadsJsonButNeverTheStampsOfAClient)
{
    auto doc = nlohmann::ordered_json::parse(
        R"({"ID":8,"Libelle":"Cotisation","Montant":"12,34","Nature":1,"Pointee":1,"Piece":null,
            "Created":"2000-01-01T00:00:00","Modified":null,"Inconnu":5})");
    // This has to run before FromJson: once the member is gone, Created keeps its empty value, as
    // checked below.
    TSQLArDeLaRecord::BeforeConvertFromJson(doc);
    EXPECT_FALSE(doc.contains("Created"));
    EXPECT_TRUE(doc.contains("Modified")) << "a null stamp is left for the ORM";
    TSQLLigne ligne;
    ligne.FromJson(doc);
    EXPECT_EQ(ligne.ID, 8);
    EXPECT_EQ(ligne.Libelle, "Cotisation");
    // The amount came as the text "12,34" with a decimal comma: 12.34 times 10000 gives 123400.
    EXPECT_EQ(ligne.Montant, foundation::Money::FromRaw(123400));
    EXPECT_EQ(ligne.Nature, TNature::naCotisation);
    EXPECT_TRUE(ligne.Pointee);
    EXPECT_TRUE(ligne.Created.IsNoDate());
    EXPECT_EQ(ligne.KeyIndex, "ID");
}

// An ID that is no integer reads as none: 3e31 or 2.5 is never converted out of range.
TEST(TSQLArDeLaRecordTest, AnIdThatIsNoIntegerReadsAsNone)
{
    for (const char* texte :
         {R"({"ID":29999999999999999999999999999999})", R"({"ID":2.5})", R"({"ID":"8"})"}) {
        TSQLLigne ligne;
        // Starting from 4 shows that FromJson resets the ID to 0 and does not merely leave it
        // alone.
        ligne.ID = 4;
        ligne.FromJson(nlohmann::ordered_json::parse(texte));
        EXPECT_EQ(ligne.ID, 0) << texte;
    }
}

TEST(TSQLArDeLaRecordTest, FormatsFrenchTelephoneNumbers)
{
    struct Case {
        const char* typed;
        const char* expected;
    };
    // Ten digits with a leading 0 lose that 0 and gain the prefix, so 0612345678 becomes + 33 6 12
    // 34 56 78. The nine-digit numbers stay as typed.
    for (const Case& c :
         {Case{"01 23 45 67 89", "+ 33 1 23 45 67 89"}, Case{" 0612345678 ", "+ 33 6 12 34 56 78"},
          Case{"123456789", "123456789"}, Case{"612345678", "612345678"}}) {
        TSQLPersonne personne;
        personne.Telperso = c.typed;
        personne.FormatNumeroTelephone("Telperso");
        EXPECT_EQ(personne.Telperso, c.expected) << c.typed;
    }
}

} // namespace
} // namespace ardela::data
