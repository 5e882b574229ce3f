#include "data/filters/filter_expression_eval.h"

#include "data/connection/qd_memory_table.h"
#include "data/filters/filter_evaluator.h"
#include "data/filters/filter_expression_parser.h"
#include "testing/data/filter_rows.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::Value;
using testing::FilterRow;
using testing::PersonRows;

struct FilterCase {
    const char* filter;
    std::vector<std::int64_t> ids; // rows that pass, by ID
    FilterOptions options = {};
};

constexpr FilterOptions kCaseInsensitive{.CaseInsensitive = true};
constexpr FilterOptions kWholeValue{.NoPartialCompare = true};

std::vector<std::int64_t> PassingIds(const char* filter, const FilterOptions& options)
{
    const FilterNodePtr tree = ParseFilter(filter);
    std::vector<std::int64_t> ids;
    for (const FilterRow& row : PersonRows()) {
        if (FilterAccepts(EvaluateFilter(*tree, row, options))) {
            ids.push_back(row.Id());
        }
    }
    return ids;
}

void ExpectPassing(const std::vector<FilterCase>& cases)
{
    for (const FilterCase& c : cases) {
        EXPECT_EQ(PassingIds(c.filter, c.options), c.ids) << c.filter;
    }
}

TEST(FilterEvaluation, ConstantFilters)
{
    ExpectPassing({
        {"1=2", {}},
        {"(1=1)", {1, 2, 3, 4, 5}},
        {"true", {1, 2, 3, 4, 5}},
        {"false", {}},
        {"'abc'", {1, 2, 3, 4, 5}},
        {"''", {}},
        {"0", {}},
        {"0.5", {1, 2, 3, 4, 5}},
        {"NULL", {}},
    });
}

TEST(FilterEvaluation, TrailingStarOfAnEqualityIsAPrefixMatch)
{
    ExpectPassing({
        {"Numero = '28*'", {1, 3}},
        {"Numero <> '28*'", {2, 4, 5}},
        {"(Numero = '2*')and(Numero <> '28*')and(Numero <> '29*')", {4}},
        {"Numero = '6*'", {2}},
        {"Numero = '*'", {1, 2, 3, 4, 5}},
        {"(Numero = '10*')", {}},
        // Only a trailing star: elsewhere it is an ordinary character.
        {"Numero = '*1'", {}},
        {"Ville = 'évry*'", {}},
        {"Ville = 'évry*'", {1, 3, 5}, kCaseInsensitive},
        // A number field is matched on its text.
        {"Age = '4*'", {1}},
        {"Numero = '28*'", {}, kWholeValue},
        // A null field is unknown either way.
        {"Prenom = 'A*'", {2}},
        {"Prenom <> 'A*'", {1, 3, 5}},
    });
}

TEST(FilterEvaluation, LikePatterns)
{
    ExpectPassing({
        {"Nom LIKE 'Dup%'", {1}},
        {"Nom LIKE 'Dup%'", {1, 2}, kCaseInsensitive},
        {"Nom like 'dup*'", {2}},
        {"Nom LIKE '%in'", {3}},
        {"Nom LIKE 'D_pont'", {1}},
        {"Nom LIKE 'O''Brien'", {4}},
        // What the import wizard writes for a quote.
        {"Nom LIKE 'O?Brien'", {4}},
        {"Prenom like 'zo_'", {3}, kCaseInsensitive},
        {"Prenom like 'É%'", {5}},
        {"Prenom like 'é%'", {5}, kCaseInsensitive},
        {"Prenom NOT LIKE '%n%'", {3, 5}},
        {"(numero like '50%') or (numero like '51%')or(numero like '53%')", {5}},
        {"not ((numero like '50%') or (numero like '51%')or(numero like '53%'))", {1, 2, 3, 4}},
        {"(numero<>'28') and (numero like '28**') and (Fixe)", {1}},
        {"(Numero like '2**')", {1, 3, 4}},
        // Without a wildcard LIKE is an equality of texts.
        {"(Ville like 'Paris')", {2}},
        {"Libelle LIKE 'Remise 10%'", {1, 4}},
    });
}

TEST(FilterEvaluation, BooleansAndNumbersCompareAsTheBaseStoresThem)
{
    ExpectPassing({
        {"Archive", {2, 5}},
        {"not Archive", {1, 3, 4}},
        {"(Archive <> 1)", {1, 3, 4}},
        {"Archive<>0", {2, 5}},
        {"Archive = true", {2, 5}},
        {"Archive = 'true'", {2, 5}},
        {"Fixe and Archive", {5}},
    });
}

TEST(FilterEvaluation, NullTests)
{
    ExpectPassing({
        {"NumCerfa = NULL", {2, 5}},
        {"NULL = NumCerfa", {2, 5}},
        {"NumCerfa IS NULL", {2, 5}},
        {"NumCerfa <> NULL", {1, 3, 4}},
        {"NumCerfa IS NOT NULL", {1, 3, 4}},
        {"(NumCerfa<>NULL) and ((ID<=0) or not fixe)", {4}},
        {"Fixe and ((NumCerfa=NULL) or (ID<=0))", {5}},
        {"NumCerfa = ''", {3}},
        // What the grid's filter text becomes: a comparison with an empty text.
        {"(NumCerfa = \"\")", {3}},
        {"NumCerfa <> ''", {1, 4}},
        {"NumCerfa > NULL", {}},
        {"Prenom", {1, 2, 3, 5}},
        // Unknown is not false: NOT keeps it unknown.
        {"not (Age > 40)", {2, 5}},
        {"(Age > 40) or (Age <= 40)", {1, 2, 4, 5}},
        {"(Age > 100) or Fixe", {1, 3, 5}},
    });
}

TEST(FilterEvaluation, InLists)
{
    ExpectPassing({
        {"ID in (1, 3)", {1, 3}},
        {"ID IN ('2', '4')", {2, 4}},
        {"ID in ()", {}},
        {"ID NOT IN ()", {1, 2, 3, 4, 5}},
        {"ID NOT IN (1,3)", {2, 4, 5}},
        {"(Numero NOT IN ('6061','512'))", {1, 3, 4}},
        {"(NOT ((Numero IN ('6061','512'))))", {1, 3, 4}},
        {"Age IN (17, NULL)", {2}},
        // x NOT IN (.., NULL) is never true, as in SQL.
        {"Age NOT IN (17, NULL)", {}},
        {"Ville IN ('évry')", {1, 3, 5}, kCaseInsensitive},
    });
}

TEST(FilterEvaluation, NumbersAmountsAndDates)
{
    ExpectPassing({
        {"ID = 2", {2}},
        {"ID =5", {5}},
        {"Age > 40", {1, 4}},
        {"Age <= 40", {2, 5}},
        {"Age >= 17.0", {1, 2, 4, 5}},
        {"Montant = 12.5", {1}},
        {"Montant >= 12.50", {1, 4}},
        {"Montant = 0.1", {5}},
        {"Montant < 0", {3}},
        {"Montant < -3.2", {3}},
        {"Montant = 1000", {4}},
        {"Montant = 12", {}},
        {"Montant = '12,50'", {1}},
        {"Montant = '12.5'", {1}},
        {"Montant > 0.00001", {1, 4, 5}},
        {"DateNaissance < '1980-01-01'", {4}},
        {"DateNaissance = '15/03/1982'", {1}},
        {"DateNaissance >= '2000-01-01'", {2}},
        {"DateNaissance > 0", {1, 2, 4, 5}},
        // A text that does not read as a number compares as text.
        {"Age = 'abc'", {}},
        {"Age = ' 42 '", {1}},
        {"Age = '$2A'", {}},
        {"Age < 'abc'", {1, 2, 4, 5}},
    });
}

TEST(FilterEvaluation, TextsCompareByCharacterWithOrWithoutCase)
{
    ExpectPassing({
        {"Nom = 'dupont'", {}},
        {"Nom = 'dupont'", {1}, kCaseInsensitive},
        {"Ville = 'Évry'", {1, 5}},
        {"Ville = 'évry'", {1, 3, 5}, kCaseInsensitive},
        // Accents are kept: e is not é.
        {"Ville = 'evry'", {}, kCaseInsensitive},
        {"Nom > 'M'", {2, 3, 4}},
        {"Nom > 'M'", {3, 4}, kCaseInsensitive},
        {"(Ville='PARIS')", {}},
        {"(Ville='PARIS')", {2}, kCaseInsensitive},
        {"Libelle = 'Remise 10%'", {4}},
    });
}

TEST(FilterEvaluation, UnknownFieldIsAnErrorNotFalse)
{
    const FilterRow row = PersonRows()[1];
    // Archive is true on this row: OR is decided, and the other field is still looked up.
    for (const char* filter : {"Inconnu = 1", "Archive or (Inconnu = 1)", "Fixe and Inconnu"}) {
        const FilterNodePtr tree = ParseFilter(filter);
        try {
            EvaluateFilter(*tree, row, {});
            ADD_FAILURE() << filter;
        } catch (const EFilterExpression& error) {
            EXPECT_STREQ(error.what(), "Champ 'Inconnu' non trouvé") << filter;
            EXPECT_EQ(error.code(), static_cast<int>(FilterErrorCode::UnknownField));
            EXPECT_EQ(error.Line(), 1);
        }
    }
}

// One evaluator over rows whose fields differ: it follows the fields each row has, as a fresh
// evaluation of each row does, and a field that goes missing is still an error.
TEST(FilterEvaluation, OneEvaluatorFollowsTheFieldsOfEachRow)
{
    const FilterNodePtr tree = ParseFilter("(Age > 40) or (Ville = 'Paris')");
    FilterEvaluator evaluator(*tree, {});
    const FilterRow withBoth({{"Age", Value(50)}, {"Ville", Value("Lyon")}});
    const FilterRow youngInParis({{"Age", Value(20)}, {"Ville", Value("Paris")}});
    const FilterRow withoutVille({{"Age", Value(60)}});
    for (const FilterRow* row : {&withBoth, &youngInParis, &withBoth}) {
        EXPECT_EQ(evaluator.Evaluate(*row), EvaluateFilter(*tree, *row, {}));
    }
    EXPECT_TRUE(FilterAccepts(evaluator.Evaluate(youngInParis)));
    EXPECT_THROW(evaluator.Evaluate(withoutVille), EFilterExpression);
    EXPECT_TRUE(FilterAccepts(evaluator.Evaluate(withBoth)));
    EXPECT_THROW(evaluator.Evaluate(withoutVille), EFilterExpression);
}

TEST(FilterEvaluation, ValueOfTheExpressionAsACondition)
{
    struct TruthCase {
        Value value;
        std::optional<bool> truth;
    };
    const std::vector<TruthCase> cases = {
        {Value::Null(), std::nullopt},
        {Value(), std::nullopt},
        {Value(true), true},
        {Value(false), false},
        {Value(""), false},
        {Value("0"), true},
        {Value(0), false},
        {Value(-2), true},
        {Value(0.0), false},
        {Value(ardela::testing::M("0,01")), true},
        {Value(foundation::TDateTime(45000)), false},
    };
    for (const TruthCase& c : cases) {
        EXPECT_EQ(FilterTruthOf(c.value), c.truth) << c.value.ToText();
    }
}

// The persons of the filter tests as a memory table with typed fields.
class CompiledFilterTest : public ::testing::Test {
protected:
    CompiledFilterTest() { testing::RemplitTablePersonnes(table_, rows_); }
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
            ids.push_back(table_.CellAt(r, 0).ToInt64());
        }
        return ids;
    }

    std::vector<testing::FilterRow> rows_ = testing::PersonRows();
    TQDMemoryTable table_;
};

// A memory table runs the program bound to its columns' positions, the evaluator finds the
// fields by name: both give the same rows, conversions and folded texts included.
TEST_F(CompiledFilterTest, AnswersAsTheEvaluatorDoes)
{
    const std::vector<std::string> cases = {
        "Age >= 30",
        "Age < 30 OR Age IS NULL",
        "NOT (Age > 20)", // unknown for a null age stays unknown
        "NOT (NOT (Age > 20) OR Age = 17)",
        "Nom = 'Dupont'",
        "Nom <> 'Dupont'",
        "Nom = 'dupont'",
        "Ville = 'Évry' AND Age > 18",
        "NumCerfa IS NOT NULL AND NOT (Ville <> 'Lyon')",
        "(Age > 10 AND Nom <> 'Martin') OR Prenom IS NULL",
        "NOT (NumCerfa = '')",
        "Nom = 'Dup*'",
        "Age = 42.0",
        "Montant > 0",
        "Libelle LIKE 'Remise%'",
        "Age IN (17, 42)",
        "Numero > 100",
    };
    for (const bool caseInsensitive : {false, true}) {
        FilterOptions options;
        options.CaseInsensitive = caseInsensitive;
        table_.FilterSettings = options;
        table_.SetFiltered(true);
        for (const auto& filter : cases) {
            table_.SetFilter(filter);
            EXPECT_EQ(Shown(), Evaluated(filter, options)) << filter << " folded=" << caseInsensitive;
        }
    }
}

} // namespace
} // namespace ardela::data
