/*
 * Supplies the same sample data in two forms for checking filters: as FilterRow objects read
 * through IFilterRow, and as rows of a TQDMemoryTable. PersonRows builds the rows and
 * RemplitTablePersonnes copies them into a table, so one filter can be run on both and the IDs
 * compared. The two functions must agree on the field names, since a name that a row lacks makes
 * the copy throw.
 */
#pragma once

#include "data/connection/qd_memory_table.h"
#include "data/filters/filter_expression_eval.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/core_values.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Rows for filter tests: a row is a list of named values; names are found without regard to
// ASCII case, as datasets find their fields.
namespace ardela::data::testing {

// Compares byte by byte after lowering A to Z, so "Nom" and "NOM" are one key of the map. Other
// bytes are left as they are, so "É" and "é" stay different.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    }
};

class FilterRow : public IFilterRow {
public:
    explicit FilterRow(std::map<std::string, foundation::Value, NameLess> fields) : fields_(std::move(fields))
    {}

    // The comparator takes std::string only, so the view is copied into one for the lookup.
    bool HasField(std::string_view name) const override { return fields_.contains(std::string(name)); }
    foundation::Value FieldValue(std::string_view name) const override
    {
        // Throws std::out_of_range for an unknown name, so HasField has to be asked first. A null
        // field does exist and gives a null Value.
        return fields_.at(std::string(name));
    }
    std::int64_t Id() const { return fields_.at("ID").ToInt64(); }

    const std::map<std::string, foundation::Value, NameLess>& Fields() const { return fields_; }

private:
    std::map<std::string, foundation::Value, NameLess> fields_;
};

// Five persons with a text, an integer, an amount, a date, Booleans and nulls each.
inline std::vector<FilterRow> PersonRows()
{
    using ardela::testing::M;
    using foundation::EncodeDate;
    using foundation::Value;
    const Value null = Value::Null();
    auto row = [](std::int64_t id, Value nom, Value prenom, Value numero, Value age, Value montant,
                  Value naissance, Value archive, Value fixe, Value numCerfa, Value ville, Value libelle) {
        return FilterRow({{"ID", Value(id)},
                          {"Nom", nom},
                          {"Prenom", prenom},
                          {"Numero", numero},
                          {"Age", age},
                          {"Montant", montant},
                          {"DateNaissance", naissance},
                          {"Archive", archive},
                          {"Fixe", fixe},
                          {"NumCerfa", numCerfa},
                          {"Ville", ville},
                          {"Libelle", libelle}});
    };
    // The values cover edge cases: "dupuis" in lower case, a quote in "O'Brien", the LIKE wildcard
    // in "Remise 10%", "Évry" beside "ÉVRY". Null and empty text are kept apart: NumCerfa is null
    // in rows 2 and 5 but empty in row 3. Numero is text, so "2154" sorts before "28", which as
    // numbers would be the other way round.
    return {
        row(1, "Dupont", "Jean", "281", 42, M("12,50"), EncodeDate(1982, 3, 15), false, true, "2024-001",
            "Évry", "Remise 100"),
        row(2, "dupuis", "Anne", "6061", 17, M("0"), EncodeDate(2007, 11, 2), true, false, null, "Paris", ""),
        row(3, "Martin", "Zoé", "28", null, M("-3,25"), null, false, true, "", "ÉVRY", ""),
        row(4, "O'Brien", null, "2154", 65, M("1000"), EncodeDate(1959, 7, 1), false, false, "2024-002",
            "Lyon", "Remise 10%"),
        row(5, "Lefèvre", "Éric", "512", 30, M("0,1"), EncodeDate(1994, 1, 1), true, true, null, "Évry",
            null),
    };
}

// The rows of the persons' fields as an open memory table with typed fields, in their order.
inline void RemplitTablePersonnes(TQDMemoryTable& table, const std::vector<FilterRow>& rows)
{
    // This list drives both the definitions and the copy, so a field added to PersonRows reaches
    // the table only if it is added here too.
    const std::vector<std::pair<std::string, TFieldType>> fields = {
        {"ID", TFieldType::ftLargeint},        {"Nom", TFieldType::ftString},
        {"Prenom", TFieldType::ftString},      {"Numero", TFieldType::ftString},
        {"Age", TFieldType::ftInteger},        {"Montant", TFieldType::ftCurrency},
        {"DateNaissance", TFieldType::ftDate}, {"Archive", TFieldType::ftBoolean},
        {"Fixe", TFieldType::ftBoolean},       {"NumCerfa", TFieldType::ftString},
        {"Ville", TFieldType::ftString},       {"Libelle", TFieldType::ftString}};
    for (const auto& [name, type] : fields) {
        table.AddFieldDef(name, type, 50);
    }
    table.Open();
    for (const FilterRow& row : rows) {
        table.Append();
        for (const auto& [name, type] : fields) {
            table.SetFieldValue(name, row.Fields().at(name));
        }
        table.Post();
    }
}

} // namespace ardela::data::testing
