// Hostile filters over typed rows: evaluating one raises nothing but EFilterExpression, and the
// filter compiled against the table's positions accepts the rows that it accepts when its fields
// are found by name, row by row or a column at a time. The first byte chooses the options.
#include "data/datasets/qd_row_table.h"
#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_parser.h"
#include "testing/data/filter_rows.h"

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace ardela::data;

// A row of the table as the evaluator reads it.
class TableRow : public IFilterRow {
public:
    TableRow(const TQDRowTable& table, int row) : table_(table), row_(row) {}
    bool HasField(std::string_view name) const override { return table_.FindField(name) >= 0; }
    ardela::foundation::Value FieldValue(std::string_view name) const override
    {
        return table_.Cell(row_, table_.FindField(name));
    }

private:
    const TQDRowTable& table_;
    int row_;
};

// The persons of the filter tests in fields of their types.
const TQDRowTable& Persons()
{
    static const TQDRowTable table = [] {
        const std::vector<std::pair<std::string, TFieldType>> fields = {
            {"ID", TFieldType::ftLargeint},        {"Nom", TFieldType::ftString},
            {"Prenom", TFieldType::ftString},      {"Numero", TFieldType::ftString},
            {"Age", TFieldType::ftInteger},        {"Montant", TFieldType::ftCurrency},
            {"DateNaissance", TFieldType::ftDate}, {"Archive", TFieldType::ftBoolean},
            {"Fixe", TFieldType::ftBoolean},       {"NumCerfa", TFieldType::ftString},
            {"Ville", TFieldType::ftString},       {"Libelle", TFieldType::ftString}};
        TQDRowTable persons;
        for (const auto& [name, type] : fields) {
            persons.AddField({name, type, 50});
        }
        for (const auto& person : testing::PersonRows()) {
            std::vector<ardela::foundation::Value> cells;
            for (const auto& field : fields) {
                cells.push_back(person.Fields().at(field.first));
            }
            persons.AppendRow(std::move(cells));
        }
        return persons;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const FilterOptions options{.CaseInsensitive = (data[0] & 1) != 0,
                                .NoPartialCompare = (data[0] & 2) != 0};
    FilterNodePtr tree;
    try {
        tree = ParseFilter(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const EFilterExpression&) {
        return 0;
    }
    const TQDRowTable& table = Persons();
    std::vector<bool> accepted;
    try {
        for (int r = 0; r < table.RowCount(); ++r) {
            accepted.push_back(FilterAccepts(EvaluateFilter(*tree, TableRow(table, r), options)));
        }
    } catch (const EFilterExpression&) {
        return 0;
    }
    // the same program bound to the table's positions, as datasets run it
    const FilterProgram program(*tree, options, [&](std::string_view name) { return table.FindField(name); });
    for (int r = 0; r < table.RowCount(); ++r) {
        if (program.Accepts(table.Row(r)) != accepted[static_cast<std::size_t>(r)]) {
            __builtin_trap();
        }
    }
    // and run a column at a time, as a dataset filters all its rows
    std::vector<int> rows(static_cast<std::size_t>(table.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    program.Select(table.Columns(), rows);
    for (int r = 0, kept = 0; r < table.RowCount(); ++r) {
        const bool selected =
            kept < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(kept)] == r;
        if (selected != accepted[static_cast<std::size_t>(r)]) {
            __builtin_trap();
        }
        kept += selected ? 1 : 0;
    }
    return 0;
}
