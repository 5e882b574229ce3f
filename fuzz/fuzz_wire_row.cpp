// Hostile server answers for the rows of the HTTP client: the only failure allowed is
// EQDConnection, and a record filled from an answer must write and fill again to the same row.
#include "data/errors/qd_exceptions.h"
#include "data/stores/rest_wire.h"
#include "small_stack.h"
#include "testing/data/orm_test_records.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using ardela::data::RestWire;
using ardela::data::TSQLRecordProperties;
using ardela::data::testing::TSQLLigne;

void FillAndRewrite(const nlohmann::ordered_json& row, const TSQLRecordProperties& props)
{
    TSQLLigne record;
    RestWire::Fill(row, props, record);
    const auto columns = props.ColumnPositions({}, true);
    const auto once = RestWire::Row(record, props, columns);
    TSQLLigne again;
    RestWire::Fill(once, props, again);
    if (RestWire::Row(again, props, columns) != once) {
        __builtin_trap();
    }
}

} // namespace

// An answer is one row, or an array of rows as a list answers them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TSQLRecordProperties& props = TSQLRecordProperties::Of(TSQLLigne::StaticClass());
    try {
        const auto answer = RestWire::Parse(std::string(reinterpret_cast<const char*>(data), size));
        if (answer.is_array()) {
            for (const auto& row : answer) {
                FillAndRewrite(row, props);
            }
        } else {
            FillAndRewrite(answer, props);
        }
    } catch (const ardela::data::EQDConnection&) {
    }
    return 0;
}
