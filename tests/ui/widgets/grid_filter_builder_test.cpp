/*
 * Checks both directions between the builder's item tree and a parsed filter, then the dialog on
 * top of them. Hand-made trees go through FilterItemToNode, and the resulting node is read twice,
 * as filter text and as SQL with bound parameters, so that the two writers are compared on the
 * same input. Parsed texts take the way back through FilterNodeToItem and return. The dialog tests
 * drive the real widgets with clicks and keys, call accept() and read Result(), which holds a
 * filter only once every typed value was accepted. All tests share the field list at the top,
 * whose order matters to the dialog tests.
 */
#include "ui/widgets/grid_filter_builder.h"

#include "data/filters/filter_expression_parser.h"
#include "data/filters/filter_expression_sql.h"
#include "data/filters/filter_expression_writer.h"
#include "testing/foundation/scripted_interaction.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using Op = TGridFilterBuilderOperator;

// The order is used by the dialog tests, which choose a field by its position in the combo box: 0
// is ID and 1 is Nom. The second text is the caption, which the error message shows in place of
// the field name.
const std::vector<TGridFilterField> kFields = {
    {"ID", "Numéro", data::TFieldType::ftInteger},
    {"Nom", "Nom", data::TFieldType::ftString},
    {"Prenom", "Prénom", data::TFieldType::ftString},
    {"Montant", "Montant", data::TFieldType::ftCurrency},
    {"DateNaissance", "Né le", data::TFieldType::ftDate},
};
// The column names handed to FilterToSql; they have to cover each field of kFields that a test
// turns into SQL.
const std::vector<std::string> kColumns = {"ID", "Nom", "Prenom", "Montant", "DateNaissance"};

// Values are given as typed text even for numbers and dates, because the conversion to the field's
// type is part of what is tested.
TGridFilterItem Cond(const char* field, Op op, const char* value)
{
    TGridFilterItem item;
    item.Field = field;
    item.Operator = op;
    item.ValueText = value;
    return item;
}

// Takes the children by value, so that nested calls can build a whole tree in one expression.
TGridFilterItem Group(TGridFilterGroupKind kind, std::vector<TGridFilterItem> children)
{
    TGridFilterItem item;
    item.IsGroup = true;
    item.Group = kind;
    item.Children = std::move(children);
    return item;
}

// One tree with the two forms expected of it; the parameters stand in the order of the question
// marks in the SQL.
struct TreeCase {
    const char* name;
    TGridFilterItem items;
    const char* text;
    const char* sql;
    std::vector<foundation::Value> parameters;
};

// Groups nest as the filter language's parentheses, negated groups as NOT, and the typed values
// become values of the field's type, bound in the SQL.
TEST(GridFilterBuilderTree, GroupsAndTypedValuesGiveTheirTextAndSql)
{
    using K = TGridFilterGroupKind;
    // The amount is typed with a decimal comma: "12,5" is written as 12.5 in the filter text and
    // bound as 1250 cents. The date 01/02/1980 is read day first, so it binds 1 February. A null
    // test drops its typed text, here "ignored", and "not equal" with an empty value becomes IS
    // NOT NULL, which is why that case binds nothing.
    const TreeCase cases[] = {
        {"one condition", Group(K::gkAnd, {Cond("ID", Op::boGreater, "3")}), "ID > 3", "\"ID\" > ?", {3}},
        {"a nested or",
         Group(K::gkAnd,
               {Cond("Nom", Op::boLike, "Du%"),
                Group(K::gkOr, {Cond("ID", Op::boEqual, "2"), Cond("Montant", Op::boLessEqual, "12,5")})}),
         "Nom LIKE 'Du%' AND (ID = 2 OR Montant <= 12.5)",
         "(\"Nom\" LIKE ? ESCAPE '\\') AND ((\"ID\" = ?) OR (\"Montant\" <= ?))",
         {"Du%", 2, foundation::Money::FromCents(1250)}},
        {"a negated group and null tests",
         Group(K::gkAnd,
               {Group(K::gkNotOr, {Cond("Prenom", Op::boIsNull, "ignored"), Cond("ID", Op::boNotEqual, "")}),
                Cond("Nom", Op::boIsNotNull, "")}),
         "NOT (Prenom IS NULL OR ID IS NOT NULL) AND Nom IS NOT NULL",
         "(NOT ((\"Prenom\" IS NULL) OR (\"ID\" IS NOT NULL))) AND (\"Nom\" IS NOT NULL)",
         {}},
        {"a date typed in the French form",
         Group(K::gkAnd, {Cond("DateNaissance", Op::boLess, "01/02/1980")}),
         "DateNaissance < '01/02/1980'",
         "\"DateNaissance\" < ?",
         {foundation::EncodeDate(1980, 2, 1)}},
        {"empty groups vanish",
         Group(K::gkOr, {Group(K::gkAnd, {}), Cond("Nom", Op::boEqual, "x")}),
         "Nom = 'x'",
         "\"Nom\" = ?",
         {"x"}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const data::FilterNodePtr node = FilterItemToNode(c.items, kFields);
        // Asserted and not just expected, since the node is dereferenced on the next line.
        ASSERT_TRUE(node);
        EXPECT_EQ(data::FilterToText(*node), c.text);
        const data::FilterSql sql = data::FilterToSql(*node, kColumns, {});
        EXPECT_EQ(sql.Sql, c.sql);
        EXPECT_EQ(sql.Parameters, c.parameters);
    }
    // When nothing but empty groups is left, the result is a null node and not an empty group, so
    // callers must test it before use.
    EXPECT_FALSE(FilterItemToNode(Group(K::gkAnd, {Group(K::gkOr, {})}), kFields));
}

struct RefusedCase {
    const char* name;
    TGridFilterItem item;
};

TEST(GridFilterBuilderTree, RefusesValuesThatAreNotOfTheFieldsTypeAndUnknownFields)
{
    // Each typed text fails to convert to its field's type, except in the last case, where the
    // value would do but the field is not in kFields.
    const RefusedCase cases[] = {
        {"text in a number", Cond("ID", Op::boEqual, "1 OR 1=1")},
        {"text in an amount", Cond("Montant", Op::boGreater, "douze")},
        {"text in a date", Cond("DateNaissance", Op::boLess, "hier'); --")},
        {"a field that is not offered", Cond("MotDePasse", Op::boEqual, "x")},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(FilterItemToNode(c.item, kFields), EGridFilterBuilder);
    }
}

// What the view holds comes back into the builder and out again as the same tree.
TEST(GridFilterBuilderTree, ShowsTheViewsFilterAndGivesItBackUnchanged)
{
    // The list covers a nested group, a negated group, a doubled quote, and NOT both before a
    // condition and inside LIKE.
    const char* texts[] = {
        "Nom LIKE 'Du%' AND (ID = 2 OR ID > 4)",
        "NOT (Nom = 'O''Brien' AND Prenom IS NOT NULL)",
        "NOT Nom LIKE 'D%'",
        "Nom NOT LIKE 'D%' OR Montant >= 12.5",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const data::FilterNodePtr parsed = data::ParseFilter(text);
        const data::FilterNodePtr back = FilterItemToNode(FilterNodeToItem(parsed.get()), kFields);
        ASSERT_TRUE(back);
        // Compares with the text of the parsed tree and not with the source text, so the writer is
        // free to spell a filter in its own way.
        EXPECT_EQ(data::FilterToText(*back), data::FilterToText(*parsed));
    }
    // IN has no operator of its own in the builder: the list opens into one equality per value,
    // joined by OR, so this filter keeps its meaning but not its form.
    const data::FilterNodePtr in = data::ParseFilter("ID IN (1, 3)");
    EXPECT_EQ(data::FilterToText(*FilterItemToNode(FilterNodeToItem(in.get()), kFields)), "ID = 1 OR ID = 3");
    // A condition in the builder compares a field with a typed value, so a comparison of two
    // fields cannot be turned into an item and raises.
    const data::FilterNodePtr twoFields = data::ParseFilter("ID = Montant");
    EXPECT_THROW(FilterNodeToItem(twoFields.get()), EGridFilterBuilder);
    // No filter gives an item without children, which lets the builder open on an unfiltered view.
    EXPECT_TRUE(FilterNodeToItem(nullptr).Children.empty());
}

class GridFilterBuilderDialog : public ::testing::Test {
protected:
    // A condition added with the button, then set as a user sets it.
    QTreeWidgetItem* AddTyped(TGridFilterBuilder& builder, int field, Op op, const QString& typed)
    {
        // The old count is also the index of the new condition, as it is appended last. This holds
        // only if the button adds to the root group, so a test that has made another group selects
        // the root again before calling this.
        const int before = builder.RootGroup()->childCount();
        QTest::mouseClick(builder.findChild<QPushButton*>("AjouterCondition"), Qt::LeftButton);
        EXPECT_EQ(builder.RootGroup()->childCount(), before + 1);
        QTreeWidgetItem* item = builder.RootGroup()->child(before);
        builder.FieldCombo(item)->setCurrentIndex(field);
        builder.OperatorCombo(item)->setCurrentIndex(static_cast<int>(op));
        QTest::keyClicks(builder.ValueEdit(item), typed);
        return item;
    }
};

struct HostileCase {
    const char* name;
    const char* typed;
};

// Whatever a user types stays one value: the built filter parses back to one condition holding
// the typed text, and its SQL binds it.
TEST_F(GridFilterBuilderDialog, HostileTypedValuesStayValues)
{
    // The texts hold quotes, brackets, comment marks and words that mean something in the filter
    // language or in SQL. They go to Nom, a text field, where any text is a valid value.
    const HostileCase cases[] = {
        {"quote", "O'Brien"},
        {"closing the condition", "x') OR (1=1"},
        {"double quotes", "a\" OR \"\"=\""},
        {"comment", "x' --"},
        {"statement", "'; DROP TABLE Personne; --"},
        {"null word", "NULL)"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGridFilterBuilder builder(kFields, nullptr);
        builder.show();
        AddTyped(builder, 1, Op::boEqual, QString::fromUtf8(c.typed));
        builder.accept();
        ASSERT_TRUE(builder.Result());
        // The filter is written and parsed again because a badly quoted value would show up here,
        // as a parse error or as more than one condition.
        const data::FilterNodePtr parsed = data::ParseFilter(data::FilterToText(*builder.Result()));
        ASSERT_EQ(parsed->Kind, data::FilterNodeKind::Compare);
        EXPECT_EQ(parsed->Children[0]->Name, "Nom");
        EXPECT_EQ(parsed->Children[1]->Literal, foundation::Value(c.typed));
        const data::FilterSql sql = data::FilterToSql(*builder.Result(), kColumns, {});
        // The SQL is the same for all cases; only the parameter changes with what was typed.
        EXPECT_EQ(sql.Sql, "\"Nom\" = ?");
        EXPECT_EQ(sql.Parameters, (std::vector<foundation::Value>{c.typed}));
    }
}

TEST_F(GridFilterBuilderDialog, BuildsNestedGroupsAndRefusesAWrongValueWithoutClosing)
{
    // Stands ready before accept(), so that the error message can be read from Dialogs()
    // afterwards.
    ardela::testing::ScriptedInteraction interaction;
    TGridFilterBuilder builder(kFields, nullptr);
    builder.show();
    AddTyped(builder, 1, Op::boLike, "Du%");
    QTest::mouseClick(builder.findChild<QPushButton*>("AjouterGroupe"), Qt::LeftButton);
    QTreeWidgetItem* group = builder.RootGroup()->child(1);
    builder.GroupCombo(group)->setCurrentIndex(static_cast<int>(TGridFilterGroupKind::gkOr));
    // The operator is left alone: a new condition starts with "equal", as the final text "ID = 2
    // OR ID = 4" shows.
    for (const char* id : {"2", "4"}) {
        QTreeWidgetItem* condition = builder.AddCondition(group);
        builder.FieldCombo(condition)->setCurrentIndex(0);
        QTest::keyClicks(builder.ValueEdit(condition), id);
    }
    // Puts the selection back on the root, so that the button adds the next condition there and
    // not in the nested group.
    builder.Tree()->setCurrentItem(builder.RootGroup());
    QTreeWidgetItem* wrong = AddTyped(builder, 0, Op::boGreater, "1 OR 1=1");

    builder.accept();
    // A refused value leaves the dialog open with no result, so the user can correct it without
    // losing the rest of the tree.
    EXPECT_TRUE(builder.isVisible());
    EXPECT_FALSE(builder.Result());
    ASSERT_EQ(interaction.Dialogs().size(), 1u);
    EXPECT_EQ(interaction.Dialogs()[0].text, "La valeur '1 OR 1=1' n'est pas valide pour le champ Numéro.");

    // The buttons work on the current item, so it is set before each click on "Supprimer".
    builder.Tree()->setCurrentItem(wrong);
    QTest::mouseClick(builder.findChild<QPushButton*>("Supprimer"), Qt::LeftButton);
    // The root group stays.
    builder.Tree()->setCurrentItem(builder.RootGroup());
    QTest::mouseClick(builder.findChild<QPushButton*>("Supprimer"), Qt::LeftButton);
    ASSERT_NE(builder.RootGroup(), nullptr);
    builder.accept();
    EXPECT_FALSE(builder.isVisible());
    ASSERT_TRUE(builder.Result());
    EXPECT_EQ(data::FilterToText(*builder.Result()), "Nom LIKE 'Du%' AND (ID = 2 OR ID = 4)");
}

TEST_F(GridFilterBuilderDialog, NullTestsTakeNoValue)
{
    // The dialog need not be shown here, since the enabled state of the edit does not depend on it
    // being visible.
    TGridFilterBuilder builder(kFields, nullptr);
    QTreeWidgetItem* item = builder.AddCondition(builder.RootGroup());
    EXPECT_TRUE(builder.ValueEdit(item)->isEnabled());
    builder.OperatorCombo(item)->setCurrentIndex(static_cast<int>(Op::boIsNull));
    EXPECT_FALSE(builder.ValueEdit(item)->isEnabled());
    EXPECT_EQ(builder.OperatorCombo(item)->currentText(), QStringLiteral("est vide"));
}

} // namespace
} // namespace ardela::ui
