#include "data/stores/rest_wire.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_model.h"
#include "testing/data/orm_test_records.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::data {
namespace {

using testing::TSQLLigne;

// A row of an answer whose values are out of their columns' form: whatever the column's own
// conversion raises, the reader of an answer raises EQDConnection (naming the column where the
// column's conversion refused it).
// The wire form of a batch names one table: a row of another table is refused, never written
// into the first one.
TEST(RestWireBatch, ABatchOverTwoTablesIsRefused)
{
    const auto model = testing::LedgerModel();
    const auto tableOf = [&](const ClassDescriptor& table) {
        return static_cast<std::size_t>(model->GetTableIndex(table));
    };
    const std::vector<TSQLBatch::Operation> operations{
        {TSQLBatch::Kind::Delete, tableOf(TSQLLigne::StaticClass()), 1, {}, {}},
        {TSQLBatch::Kind::Delete, tableOf(testing::TSQLExercice::StaticClass()), 1, {}, {}}};
    EXPECT_THROW(RestWire::Batch(*model, 0, operations), EQDConnection);
    EXPECT_NO_THROW(RestWire::Batch(*model, 0, {operations.front(), operations.front()}));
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
