#include "data/stores/rest_wire.h"

#include "data/connection/qd_exceptions.h"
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
