/*
 * Checks how a column description keeps its default value, copies itself and turns into a dataset
 * field. The default depends on DataType twice, when SetDefaultExpression stores it and when
 * DefaultExpression reads it, so the order of assignments matters. The last test goes from a row
 * of descriptions through TDatasetAutoMapper to a field object, and from there to field
 * definitions in two other tables.
 */
#include "data/datasets/gestionnaire_table_field.h"

#include "data/connection/qd_memory_table.h"
#include "data/datasets/dataset_auto_mapper.h"
#include "testing/data/dataset_rows.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::Money;
using foundation::Value;
using foundation::ValueKind;

struct DefaultCase {
    TFieldType type;
    Value written;
    Value stored;
};

TEST(GestionnaireTableFieldTest, DefaultTextsTakeTheColumnsType)
{
    // An empty or unreadable text ends as Null instead of raising: "abc" gives no integer and
    // "beaucoup" no amount. The comma is the decimal sign, so "12,50" becomes 1250 cents.
    const DefaultCase cases[] = {
        {TFieldType::ftBoolean, Value("oui"), Value(true)},
        {TFieldType::ftBoolean, Value("non"), Value(false)},
        {TFieldType::ftBoolean, Value("Vrai"), Value(true)},
        {TFieldType::ftBoolean, Value("1"), Value(true)},
        {TFieldType::ftBoolean, Value(""), Value::Null()},
        {TFieldType::ftInteger, Value("abc"), Value::Null()},
        {TFieldType::ftInteger, Value("42"), Value(42)},
        {TFieldType::ftLargeint, Value("-7"), Value(-7)},
        {TFieldType::ftCurrency, Value("12,50"), Value(Money::FromCents(1250))},
        {TFieldType::ftCurrency, Value("beaucoup"), Value::Null()},
        {TFieldType::ftString, Value("abc"), Value("abc")},
        {TFieldType::ftMemo, Value("0"), Value("0")},
        {TFieldType::ftInteger, Value(3.5), Value(3.5)}, // not a text: kept as it is
    };
    for (const auto& c : cases) {
        TGestionnaireTableField field;
        // The type must be set first, because the setter already looks at it to decide what
        // happens to a text.
        field.DataType = c.type;
        field.SetDefaultExpression(c.written);
        const Value read = field.DefaultExpression();
        EXPECT_EQ(read.Kind(), c.stored.Kind()) << c.written.ToText();
        EXPECT_EQ(read, c.stored) << c.written.ToText();
    }

    TGestionnaireTableField guid;
    guid.DataType = TFieldType::ftGuid;
    // 5 is not a text and is stored as it is; the text "{0}" is then dropped for ftGuid, which
    // leaves the 5 in place.
    guid.SetDefaultExpression(Value(5));
    guid.SetDefaultExpression(Value("{0}"));
    EXPECT_EQ(guid.DefaultExpression(), Value(5)) << "a type without conversion keeps the value";
}

TEST(GestionnaireTableFieldTest, StoredTextsAreReadInTheTypeOfTheColumn)
{
    TGestionnaireTableField field;
    field.DataType = TFieldType::ftString;
    // The text is written once and only DataType changes afterwards, so each read converts the
    // same "42" anew: 42 for ftSmallint, false for ftBoolean, the plain text for ftGuid.
    field.SetDefaultExpression(Value("42"));
    field.DataType = TFieldType::ftSmallint;
    EXPECT_EQ(field.DefaultExpression().Kind(), ValueKind::Int64);
    EXPECT_EQ(field.DefaultExpression(), Value(42));
    field.DataType = TFieldType::ftBoolean;
    EXPECT_EQ(field.DefaultExpression(), Value(false)) << "\"42\" does not start with a true letter";
    field.DataType = TFieldType::ftGuid;
    EXPECT_EQ(field.DefaultExpression().Kind(), ValueKind::Text);
}

TEST(GestionnaireTableFieldTest, CopiesTheFundamentalsOrEverythingButTheName)
{
    TGestionnaireTableField source;
    source.NomTable = "Source";
    source.FieldName = "Montant";
    source.DataType = TFieldType::ftCurrency;
    source.SetDefaultExpression(Value("1,5"));
    source.DataSize = 8;
    source.Required = true;
    source.DisplayLabel = "Montant dû";
    source.TopObjet = 40;
    source.ixCaseInsensitive = true;
    source.isNew = true;
    source.Droit = 1;

    TGestionnaireTableField target;
    target.NomTable = "Cible";
    target.FieldName = "Somme";
    target.DataType = TFieldType::ftString;
    // Stored while the target is still a string column. Once EgaliseFondamentaux has brought
    // ftCurrency over, the same "7" reads as seven units.
    target.SetDefaultExpression(Value("7"));
    target.EgaliseFondamentaux(source);
    EXPECT_EQ(target.DataType, TFieldType::ftCurrency);
    EXPECT_EQ(target.DataSize, 8);
    EXPECT_TRUE(target.Required);
    EXPECT_EQ(target.DisplayLabel, "");
    EXPECT_EQ(target.TopObjet, 0);
    EXPECT_EQ(target.DefaultExpression(), Value(Money::FromUnits(7)))
        << "a Droit of 1 keeps the target's default";
    source.Droit = 0;
    target.EgaliseFondamentaux(source);
    EXPECT_EQ(target.DefaultExpression(), Value(Money::FromCents(150)));

    // The full copy adds DisplayLabel and TopObjet but leaves NomTable, FieldName,
    // ixCaseInsensitive and isNew alone: the last two are true in the source and stay false here.
    target.EgaliseTotal(source);
    EXPECT_EQ(target.NomTable, "Cible");
    EXPECT_EQ(target.FieldName, "Somme");
    EXPECT_FALSE(target.ixCaseInsensitive);
    EXPECT_FALSE(target.isNew);
    EXPECT_EQ(target.DisplayLabel, "Montant dû");
    EXPECT_EQ(target.TopObjet, 40);
    EXPECT_EQ(target.Droit, 0);
}

TEST(GestionnaireTableFieldTest, CreatesItsFieldAndIsReadFromTheDescriptions)
{
    TQDMemoryTable descriptions;
    descriptions.AddFieldDef("FieldName", TFieldType::ftString, 50);
    descriptions.AddFieldDef("DataType", TFieldType::ftInteger);
    descriptions.AddFieldDef("DataSize", TFieldType::ftInteger);
    descriptions.AddFieldDef("Required", TFieldType::ftBoolean);
    descriptions.Open();
    testing::AddRow(descriptions, {"Note", static_cast<int>(TFieldType::ftMemo), 0, true});
    descriptions.First();
    TDatasetAutoMapper mapper(&descriptions, TGestionnaireTableField::StaticClass());
    const auto copy = mapper.CreateNew();
    // The cast relies on the mapper having been given this class; note refers to the object behind
    // copy, which must stay alive meanwhile.
    const auto& note = static_cast<const TGestionnaireTableField&>(*copy);
    EXPECT_EQ(note.FieldName, "Note");
    EXPECT_EQ(note.DataType, TFieldType::ftMemo);
    EXPECT_TRUE(note.Required);

    TQDMemoryTable stored;
    TQDMemoryTable calculated;
    const int index = note.CreateField(stored, false);
    EXPECT_EQ(stored.FieldDefs()[index].DataType, TFieldType::ftMemo);
    // With true the memo becomes a string field of size 65000; with false it keeps its own type.
    // CreateField returns the position of the new definition in FieldDefs.
    const int shown = note.CreateField(calculated, true);
    EXPECT_EQ(calculated.FieldDefs()[shown].Name, "Note");
    EXPECT_EQ(calculated.FieldDefs()[shown].DataType, TFieldType::ftString);
    EXPECT_EQ(calculated.FieldDefs()[shown].Size, 65000);
}

} // namespace
} // namespace ardela::data
