/*
 * Checks a mapper that copies values between the current row of a dataset and the registered
 * properties of an object. The fixture holds a table of two gifts and a mapper given the TDon
 * class. The tests follow the values both ways: CreateNew and loadFromDataset read the row into an
 * object, and SaveToDataset writes an object into a row being edited. They also cover a dataset
 * that is closed or null, and a text that cannot be converted.
 */
#include "data/dataset_auto_mapper.h"

#include "data/qd_memory_table.h"
#include "dataset_rows.h"
#include "foundation/persistent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

class TDon : public foundation::Persistent {
    ARDELA_PERSISTENT(TDon, foundation::Persistent)
public:
    std::string Donateur;
    Money Montant;
    foundation::TDateTime _Date;
    std::int64_t Numero = 0;
    bool Recu = false;
};

// The names given here are what the mapper matches with the columns, and their order is the order
// in which Bindings lists them. Recu has no column in the test table and must stay unbound.
ARDELA_DEFINE_PERSISTENT(TDon)
{
    c.Add("Donateur", &TDon::Donateur);
    c.Add("Montant", &TDon::Montant);
    c.Add("_Date", &TDon::_Date);
    c.Add("Numero", &TDon::Numero);
    c.Add("Recu", &TDon::Recu);
}

class AutoMapperTest : public ::testing::Test {
protected:
    AutoMapperTest()
    {
        dons.AddFieldDef("Donateur", TFieldType::ftString, 50);
        dons.AddFieldDef("Montant", TFieldType::ftCurrency);
        dons.AddFieldDef("Date", TFieldType::ftDate);
        dons.AddFieldDef("Numero", TFieldType::ftLargeint);
        dons.Open();
        testing::AddRow(dons, {"Rose", Money::FromCents(5000), EncodeDate(2024, 6, 1), 12});
        testing::AddRow(dons, {"Paul", Money::FromCents(1), Value::Null(), 13});
        dons.First();
    }
    TQDMemoryTable dons;
    // This initializer runs before the constructor body, so the mapper is built on a table that
    // has no fields and is still closed. The bindings therefore have to come from the later
    // opening. The table is declared first because the mapper takes its address.
    TDatasetAutoMapper mapper{&dons, TDon::StaticClass()};
};

TEST_F(AutoMapperTest, BindsByNameWithTheUnderscoreRule)
{
    std::vector<std::string> bound;
    // The second half of each pair is an index into FieldDefs, not a column name.
    for (const auto& [property, field] : mapper.Bindings())
        bound.push_back(property->Name() + "=" + dons.FieldDefs()[field].Name);
    EXPECT_THAT(
        bound, ::testing::ElementsAre("Donateur=Donateur", "Montant=Montant", "_Date=Date", "Numero=Numero"));

    auto don = mapper.CreateNew();
    const auto& first = static_cast<const TDon&>(*don);
    EXPECT_EQ(first.Donateur, "Rose");
    EXPECT_EQ(first.Montant, Money::FromCents(5000));
    EXPECT_EQ(first._Date, EncodeDate(2024, 6, 1));
    EXPECT_EQ(mapper.RecordCount(), 2);

    // Loading looks for the exact name: no field _Date, the date is left as it was.
    TDon loaded;
    // Moves to Paul, whose Date is null. Had the load used the binding to Date, the value preset
    // below would not survive.
    mapper.Next();
    loaded._Date = EncodeDate(2000, 1, 1);
    mapper.loadFromDataset(loaded);
    EXPECT_EQ(loaded.Donateur, "Paul");
    EXPECT_EQ(loaded._Date, EncodeDate(2000, 1, 1));
    EXPECT_EQ(loaded.Numero, 13);
}

TEST_F(AutoMapperTest, SavesIntoTheRowBeingEdited)
{
    TDon don;
    don.Donateur = "Zoé";
    don.Montant = Money::FromCents(250);
    don.Numero = 0;
    dons.Append();
    mapper.SaveToDataset(don);
    dons.Post();
    EXPECT_EQ(dons.FieldValue("Donateur"), Value("Zoé"));
    // A zero is stored as a zero and does not turn into a null.
    EXPECT_EQ(dons.FieldValue("Numero"), Value(0));
    // Post has ended the edit, so the same call that worked above must now raise.
    EXPECT_THROW(mapper.SaveToDataset(don), foundation::Error); // not editing

    TQDMemoryTable other;
    TDatasetAutoMapper closed(&other, TDon::StaticClass());
    EXPECT_TRUE(closed.Bindings().empty());
    // A mapper without a dataset behaves like an empty one: at its end, with no records.
    TDatasetAutoMapper none(nullptr, TDon::StaticClass());
    EXPECT_TRUE(none.Eof());
    EXPECT_EQ(none.RecordCount(), 0);
}

TEST_F(AutoMapperTest, AValueThatDoesNotFitNamesThePropertyAndTheValue)
{
    TQDMemoryTable texts;
    texts.AddFieldDef("Numero", TFieldType::ftString, 10);
    texts.Open();
    testing::AddRow(texts, {"douze"});
    TDatasetAutoMapper mapped(&texts, TDon::StaticClass());
    try {
        mapped.CreateNew();
        FAIL();
    } catch (const foundation::Error& e) {
        // The column is a text and the property a 64-bit integer, so "douze" cannot be converted
        // while the object is being filled.
        EXPECT_THAT(e.what(), ::testing::HasSubstr(" Numero := douze"));
    }
}

} // namespace
} // namespace ardela::data
