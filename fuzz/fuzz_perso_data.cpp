// Hostile `Data` documents of persons and families: every user field reads as its type or as
// empty, never raises, and what reads is written back as a member that reads the same way.
#include "data/connection/qd_table_with_perso.h"
#include "data/datasets/field_type.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/outside_json.h"
#include "small_stack.h"

#include <nlohmann/json.hpp>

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
    using ardela::data::TFieldType;
    const nlohmann::json document =
        ardela::data::ParseOutsideJson(std::string(reinterpret_cast<const char*>(data), size));
    if (document.is_discarded() || !document.is_object()) {
        return 0;
    }
    constexpr TFieldType kTypes[] = {TFieldType::ftString,  TFieldType::ftInteger,  TFieldType::ftSmallint,
                                     TFieldType::ftBoolean, TFieldType::ftFloat,    TFieldType::ftCurrency,
                                     TFieldType::ftDate,    TFieldType::ftDateTime, TFieldType::ftTime};
    for (const auto& item : document.items()) {
        for (const TFieldType type : kTypes) {
            const auto value = ardela::data::PersoFieldValue(document, item.key(), type);
            const nlohmann::json written = {
                {item.key(), ardela::data::TSQLTableWithPerso::PersoJsonOf(value)}};
            const auto again = ardela::data::PersoFieldValue(ardela::data::ParseOutsideJson(written.dump()),
                                                             item.key(), type);
            if (value.IsNull() != again.IsNull()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
