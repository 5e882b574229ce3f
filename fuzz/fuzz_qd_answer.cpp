// Hostile answers to the queries of views and datasets: the only failure allowed is
// EQDConnection, and every row of an answer that reads has a value per column.
#include "data/datasets/qd_answer.h"
#include "data/errors/qd_exceptions.h"
#include "small_stack.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::data;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const TQDAnswer answer = ReadAnswer(text);
        for (const auto& row : answer.Rows) {
            if (row.size() != answer.Columns.size()) {
                __builtin_trap();
            }
        }
    } catch (const EQDConnection&) {
    }
    // The text of a query names the tables an answer refreshes.
    TableNameOfSQL(text);
    TableNamesOfSQL(text);
    return 0;
}
