// Hostile batch bodies for the server's batch route: the only failure allowed is EQDConnection,
// and every operation refilled lands in a table of the model.
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "data/stores/rest_wire.h"
#include "data/stores/sql_rest_local.h"
#include "small_stack.h"
#include "testing/data/orm_test_records.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using ardela::data::RestWire;

// Built on the first input and reused by the later ones; the batches are only decoded against its
// model here, not executed.
ardela::data::TSQLRestLocal& Base()
{
    // Declared before the base so that it is destroyed after it: the database file lives in this
    // folder.
    static ardela::testing::TempFolder dossier;
    static ardela::data::TSQLRestLocal base((dossier.path() / "lot.s3db").string(),
                                            ardela::data::testing::LedgerModel());
    return base;
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& base = Base();
    // Any other exception type escapes and ends the run as a crash.
    try {
        const auto corps = RestWire::Parse(std::string(reinterpret_cast<const char*>(data), size));
        // A null result leaves nothing to check.
        if (const auto lot = RestWire::BatchOf(base, corps)) {
            for (const auto& operation : lot->Operations()) {
                // Table indexes start at 0: in a model of 3 tables, 2 passes and 3 traps.
                if (operation.table >= base.Model().TablesCount()) {
                    __builtin_trap();
                }
            }
        }
    } catch (const ardela::data::EQDConnection&) {
    }
    return 0;
}
