#include "data/stores/rest_wire.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_model.h"
#include "data/stores/sql_rest_local.h"
#include "testing/data/orm_test_records.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::data {
namespace {

using testing::TSQLLigne;

// A row of an answer whose values are out of their columns' form: whatever the column's own
// conversion raises, the reader of an answer raises EQDConnection (naming the column where the
// column's conversion refused it).
// The wire form of a batch names its first table, and a row of another table names its own: a
// batch of one table keeps the form without it, and each row is refilled into its own table.
TEST(RestWireBatch, EachRowOfABatchGoesBackToItsOwnTable)
{
    const auto model = testing::LedgerModel();
    const auto tableOf = [&](const ClassDescriptor& table) {
        return static_cast<std::size_t>(model->GetTableIndex(table));
    };
    const std::size_t ligne = tableOf(TSQLLigne::StaticClass());
    const std::size_t exercice = tableOf(testing::TSQLExercice::StaticClass());
    const std::vector<TSQLBatch::Operation> operations{{TSQLBatch::Kind::Delete, ligne, 1, {}, {}},
                                                       {TSQLBatch::Kind::Delete, exercice, 2, {}, {}},
                                                       {TSQLBatch::Kind::Delete, ligne, 3, {}, {}}};
    const auto deux = RestWire::Batch(*model, 0, operations);
    EXPECT_FALSE(deux["Operations"][0].contains("Table"));
    EXPECT_EQ(deux["Operations"][1]["Table"], model->Props(exercice).SQLTableName());
    EXPECT_FALSE(deux["Operations"][2].contains("Table"));
    const auto une = RestWire::Batch(*model, 0, {operations.front(), operations.back()});
    for (const auto& item : une["Operations"]) {
        EXPECT_FALSE(item.contains("Table")) << "a batch of one table keeps its form";
    }
    EXPECT_EQ(une["Table"], model->Props(ligne).SQLTableName());
}

// Counts that are no integers are refused as a malformed batch, not converted out of range.
TEST(RestWireBatch, ABatchWhoseCountsAreNoIntegersIsRefused)
{
    ardela::testing::TempFolder dossier;
    TSQLRestLocal base((dossier.path() / "lot.s3db").string(), testing::LedgerModel());
    const std::string table = base.Model().Props(0).SQLTableName();
    for (const std::string& lot : {
             R"({"Table":")" + table +
                 R"(","AutomaticTransactionPerRow":1e42,"Operations":[{"Method":"DELETE","ID":1}]})",
             R"({"Table":")" + table +
                 R"(","AutomaticTransactionPerRow":0,"Operations":[{"Method":"DELETE","ID":1e42}]})",
             R"({"Table":")" + table +
                 R"(","AutomaticTransactionPerRow":0,"Operations":[{"Method":"DELETE","ID":2.5}]})",
         }) {
        SCOPED_TRACE(lot);
        try {
            RestWire::BatchOf(base, RestWire::Parse(lot));
            ADD_FAILURE() << "nothing raised";
        } catch (const EQDConnection& e) {
            EXPECT_NE(std::string(e.what()).find("Lot mal formé"), std::string::npos) << e.what();
        }
    }
}

TEST(RestWireFill, AValueOutOfItsColumnsFormRaisesEQDConnection)
{
    const auto& props = TSQLRecordProperties::Of(TSQLLigne::StaticClass());
    const struct {
        const char* what;
        const char* row;
        const char* column;
    } cases[] = {
        {"text in an integer column", R"({"Exercice":"deux"})", "Exercice"},
        {"amount past Money", R"({"Montant":1e300})", "Montant"},
        {"object in a text column", R"({"Libelle":{"a":1}})", ""},
    };
    for (const auto& c : cases) {
        TSQLLigne record;
        try {
            RestWire::Fill(RestWire::Parse(c.row), props, record);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EQDConnection& e) {
            EXPECT_NE(std::string(e.what()).find(c.column), std::string::npos) << c.what << ": " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace ardela::data
