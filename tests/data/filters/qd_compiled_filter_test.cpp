/*
 * Checks that a memory table filtered by text shows the same rows, in the same order, as
 * evaluating the parsed filter row by row. The fixture loads the same persons into both sides, and
 * the test also records which filters can be compiled. A filter that cannot be compiled must still
 * give the right rows, so the two checks are made separately for each case.
 */
#include "data/filters/qd_compiled_filter.h"

#include "data/datasets/qd_memory_table.h"
#include "data/filters/filter_expression_parser.h"
#include "testing/data/filter_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::Value;

// The persons of the filter tests as a memory table with typed fields.
class CompiledFilterTest : public ::testing::Test {
protected:
    CompiledFilterTest()
    {
        const std::vector<std::pair<std::string, TFieldType>> fields = {
            {"ID", TFieldType::ftLargeint},        {"Nom", TFieldType::ftString},
            {"Prenom", TFieldType::ftString},      {"Numero", TFieldType::ftString},
            {"Age", TFieldType::ftInteger},        {"Montant", TFieldType::ftCurrency},
            {"DateNaissance", TFieldType::ftDate}, {"Archive", TFieldType::ftBoolean},
            {"Fixe", TFieldType::ftBoolean},       {"NumCerfa", TFieldType::ftString},
            {"Ville", TFieldType::ftString},       {"Libelle", TFieldType::ftString}};
        // Both tables get the fields in one order, so a filter compiled against shape_ sees the
        // same layout as table_ has.
        for (const auto& [name, type] : fields) {
            table_.AddFieldDef(name, type, 50);
            shape_.AddField({name, type, 50});
        }
        table_.Open();
        for (const auto& person : rows_) {
            table_.Append();
            for (const auto& [name, type] : fields) {
                // at() throws when a person lacks one of the listed fields, so a new entry in the
                // list must also exist in the test rows.
                table_.SetFieldValue(name, person.Fields().at(name));
            }
            table_.Post();
        }
    }
    // The IDs the filter language's evaluator accepts.
    std::vector<std::int64_t> Evaluated(const std::string& filter, const FilterOptions& options)
    {
        const auto node = ParseFilter(filter);
        std::vector<std::int64_t> ids;
        for (const auto& person : rows_) {
            if (FilterAccepts(EvaluateFilter(*node, person, options))) {
                ids.push_back(person.Id());
            }
        }
        return ids;
    }
    std::vector<std::int64_t> Shown()
    {
        std::vector<std::int64_t> ids;
        for (int r = 0; r < table_.RecordCount(); ++r) {
            // Column 0 is the ID because it is the first field defined in the constructor.
            ids.push_back(table_.CellAt(r, 0).ToInt64());
        }
        return ids;
    }

    std::vector<testing::FilterRow> rows_ = testing::PersonRows();
    TQDMemoryTable table_;
    TQDRowTable shape_; // the table's fields, to compile against
};

TEST_F(CompiledFilterTest, AnswersAsTheEvaluatorDoes)
{
    struct Case {
        std::string filter;
        bool compiled;
    };
    const std::vector<Case> cases = {
        {"Age >= 30", true},
        {"Age < 30 OR Age IS NULL", true},
        {"NOT (Age > 20)", true}, // unknown for a null age stays unknown
        {"NOT (NOT (Age > 20) OR Age = 17)", true},
        {"Nom = 'Dupont'", true},
        {"Nom <> 'Dupont'", true},
        {"Nom = 'dupont'", true},
        {"Ville = 'Évry' AND Age > 18", true},
        {"NumCerfa IS NOT NULL AND NOT (Ville <> 'Lyon')", true},
        {"(Age > 10 AND Nom <> 'Martin') OR Prenom IS NULL", true},
        {"NOT (NumCerfa = '')", true},
        {"Nom = 'Dup*'", false},
        {"Age = 42.0", false},
        {"Montant > 0", false},
        {"Libelle LIKE 'Remise%'", false},
        {"Age IN (17, 42)", false},
        {"Numero > 100", false},
    };
    // The same table serves both passes, so the options are set again before the filters of a pass
    // are.
    for (const bool caseInsensitive : {false, true}) {
        FilterOptions options;
        options.CaseInsensitive = caseInsensitive;
        table_.FilterSettings = options;
        table_.SetFiltered(true);
        for (const auto& c : cases) {
            table_.SetFilter(c.filter);
            EXPECT_EQ(Shown(), Evaluated(c.filter, options)) << c.filter << " folded=" << caseInsensitive;
            const bool compiles =
                TQDCompiledFilter::Compile(*ParseFilter(c.filter), shape_, options).has_value();
            // With case folding on, a filter holding a quoted text is expected not to compile:
            // "Nom = 'Dupont'" compiles in the first pass and not in the second, while "Age >= 30"
            // compiles in both.
            EXPECT_EQ(compiles, c.compiled && !(caseInsensitive && c.filter.find('\'') != std::string::npos))
                << c.filter;
        }
    }
}

} // namespace
} // namespace ardela::data
