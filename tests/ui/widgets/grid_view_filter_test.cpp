/*
 * Exercises the grid filter from a condition given in code to the texts and SQL it yields.
 * AddFilter stores a condition on a column; GetFilter renders the conditions for the data layer,
 * Text renders them in the view's own form, and GetFilterSql gives SQL whose values travel as
 * parameters. The first test parses GetFilter back to prove that a value cannot change the
 * structure, the second compares the two renderings of NULL, and the last follows one filter
 * through adding, replacing, removing and reloading from text.
 */
#include "ui/widgets/grid_view_filter.h"

#include "data/filters/filter_expression_parser.h"

#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

const std::vector<std::string> kColumns = {"ID", "Nom", "Prenom", "Montant"};

// The typed text serves as both the value and the display text of the condition.
struct HostileCase {
    const char* name;
    const char* typed;
};

// What a user types into a filter stays one value: the filter text parses back to the same
// single condition and the SQL binds it, whatever quotes, keywords or comment marks it holds.
TEST(GridViewFilter, TypedValuesStayValuesInTextAndSql)
{
    const HostileCase cases[] = {
        {"quote", "O'Brien"},
        {"closing the condition", "x') OR (1=1"},
        {"double quotes", "a\" OR \"\"=\""},
        {"comment", "x' --"},
        {"statement", "'; DROP TABLE Personne; --"},
        {"null word", "NULL)"},
        {"line break", "a\nb"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGridViewFilter filter;
        filter.AddFilter(true, "Nom", TGridFilterOperator::foEqual, c.typed, c.typed);
        const data::FilterNodePtr parsed = data::ParseFilter(filter.GetFilter());
        // The two assertions guard the child accesses that follow: a comparison node holds the
        // column first and the literal second.
        ASSERT_EQ(parsed->Kind, data::FilterNodeKind::Compare);
        ASSERT_EQ(parsed->Children.size(), 2u);
        EXPECT_EQ(parsed->Children[0]->Name, "Nom");
        EXPECT_EQ(parsed->Children[1]->Literal, foundation::Value(c.typed));

        const data::FilterSql sql = filter.GetFilterSql(kColumns);
        // The raw text must be absent from the SQL, and the single parameter must hold it
        // unchanged.
        EXPECT_EQ(sql.Sql.find(c.typed), std::string::npos) << sql.Sql;
        ASSERT_EQ(sql.Parameters.size(), 1u);
        EXPECT_EQ(sql.Parameters[0], foundation::Value(c.typed));
    }
}

struct TextCase {
    const char* name;
    TGridFilterOperator op;
    foundation::Value value;
    const char* expected;
};

// Comparisons with NULL reach the data layer as comparisons with an empty text.
TEST(GridViewFilter, NullComparisonsBecomeEmptyTextForTheDataLayer)
{
    const TextCase cases[] = {
        {"equal to null", TGridFilterOperator::foEqual, foundation::Value::Null(), "Nom = ''"},
        {"not equal to null", TGridFilterOperator::foNotEqual, foundation::Value::Null(), "Nom <> ''"},
        {"equal to a text", TGridFilterOperator::foEqual, "Dupont", "Nom = 'Dupont'"},
        {"like", TGridFilterOperator::foLike, "Dup%", "Nom LIKE 'Dup%'"},
        {"greater", TGridFilterOperator::foGreater, 3, "Nom > 3"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGridViewFilter filter;
        // The display text is left empty here, and the filter text is still built from the value
        // alone: LIKE with "Dup%" gives Nom LIKE 'Dup%', while the number 3 stays unquoted.
        filter.AddFilter(false, "Nom", c.op, c.value, "");
        EXPECT_EQ(filter.GetFilter(), c.expected);
    }
    TGridViewFilter both;
    both.AddFilter(false, "Nom", TGridFilterOperator::foEqual, foundation::Value::Null(), "");
    both.AddFilter(false, "ID", TGridFilterOperator::foEqual, 2, "2");
    EXPECT_EQ(both.GetFilter(), "Nom = '' AND ID = 2");
    // The view's own text keeps the null test.
    EXPECT_EQ(both.Text(), "Nom IS NULL AND ID = 2");
}

TEST(GridViewFilter, ConditionsAddClearAndComeBackFromText)
{
    TGridViewFilter filter;
    EXPECT_FALSE(filter.Active());
    EXPECT_EQ(filter.GetFilter(), "");
    filter.AddFilter(false, "Nom", TGridFilterOperator::foLike, "Du%", "Du");
    filter.AddFilter(false, "ID", TGridFilterOperator::foNotEqual, 4, "4");
    EXPECT_TRUE(filter.Active());
    // Passing true drops the conditions gathered so far, so the LIKE on Nom and the test on ID
    // both disappear, along with their display texts.
    filter.AddFilter(true, "Prenom", TGridFilterOperator::foEqual, "Anne", "Anne");
    EXPECT_EQ(filter.GetFilter(), "Prenom = 'Anne'");
    EXPECT_EQ(filter.DisplayTexts(), std::vector<std::string>{"Anne"});

    filter.AddFilter(false, "Nom", TGridFilterOperator::foEqual, "Dupuis", "Dupuis");
    // Column names match without regard to case: "PRENOM" removes the condition added as "Prenom"
    // and leaves the one on Nom.
    filter.RemoveConditionsOn("PRENOM");
    EXPECT_EQ(filter.GetFilter(), "Nom = 'Dupuis'");

    TGridViewFilter copy;
    copy.SetText(filter.Text());
    EXPECT_EQ(copy.Text(), filter.Text());
    EXPECT_TRUE(copy.Active());
    // The unclosed quote makes SetText throw, and the previous condition must survive the failed
    // call.
    EXPECT_THROW(copy.SetText("Nom = 'x"), data::EFilterExpression);
    EXPECT_EQ(copy.Text(), "Nom = 'Dupuis'");
}

} // namespace
} // namespace ardela::ui
