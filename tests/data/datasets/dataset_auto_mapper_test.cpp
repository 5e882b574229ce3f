/*
 * Tests a mapper that moves values between the current row of a dataset and registered properties,
 * in two forms. In the first, the mapper is given a class and creates or fills separate objects of
 * it. In the second, a class derives from the mapper, and its own properties follow the dataset as
 * it opens, moves, changes a field or cancels. Mixing the two forms is refused. The last test
 * destroys the dataset while the mapper still lives, which must leave the mapper detached.
 */
#include "data/datasets/dataset_auto_mapper.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/descriptors/persistent.h"
#include "testing/data/dataset_rows.h"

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

// Registration order is also the order of Bindings. Recu is registered but has no column in the
// test table, so it appears in no binding.
ARDELA_DEFINE_PERSISTENT(TDon)
{
    c.Add("Donateur", &TDon::Donateur);
    c.Add("Montant", &TDon::Montant);
    c.Add("_Date", &TDon::_Date);
    c.Add("Numero", &TDon::Numero);
    c.Add("Recu", &TDon::Recu);
}

// The derived form: the mapper is the row.
class TDonLigne : public TDatasetAutoMapper {
    ARDELA_PERSISTENT(TDonLigne, TDatasetAutoMapper)
public:
    TDonLigne() = default;
    // Only the dataset is given: with no class passed, the mapper works on its own properties.
    explicit TDonLigne(TQDCustomDataSet* dataSet) { SetDataSet(dataSet); }
    std::string Donateur;
    foundation::TDateTime _Date;
    std::int64_t Numero = 0;
};

ARDELA_DEFINE_PERSISTENT(TDonLigne)
{
    c.Add("Donateur", &TDonLigne::Donateur);
    c.Add("_Date", &TDonLigne::_Date);
    c.Add("Numero", &TDonLigne::Numero);
}

// A derived mapper must not be given a class.
class TDonMalDerive : public TDatasetAutoMapper {
    ARDELA_PERSISTENT(TDonMalDerive, TDatasetAutoMapper)
public:
    // Passes a class although the object itself derives from the mapper, which is the combination
    // the tests expect to be refused.
    explicit TDonMalDerive(TQDCustomDataSet* dataSet) : TDatasetAutoMapper(dataSet, TDon::StaticClass()) {}
};

ARDELA_DEFINE_PERSISTENT(TDonMalDerive) {}

class AutoMapperTest : public ::testing::Test {
protected:
    AutoMapperTest()
    {
        dons_.AddFieldDef("Donateur", TFieldType::ftString, 50);
        dons_.AddFieldDef("Montant", TFieldType::ftCurrency);
        dons_.AddFieldDef("Date", TFieldType::ftDate);
        dons_.AddFieldDef("Numero", TFieldType::ftLargeint);
        dons_.Open();
        testing::AddRow(dons_, {"Rose", Money::FromCents(5000), EncodeDate(2024, 6, 1), 12});
        testing::AddRow(dons_, {"Paul", Money::FromCents(1), Value::Null(), 13});
        dons_.First();
    }
    TQDMemoryTable dons_;
    // Built before the constructor body runs, while dons_ is still closed and without fields; the
    // bindings appear once the table opens. The order of the two members matters, since the mapper
    // takes the address of the table.
    TDatasetAutoMapper mapper_{&dons_, TDon::StaticClass()};
};

TEST_F(AutoMapperTest, BindsByNameWithTheUnderscoreRule)
{
    std::vector<std::string> bound;
    for (const auto& [property, field] : mapper_.Bindings()) {
        bound.push_back(property->Name() + "=" + dons_.FieldDefs()[field].Name);
    }
    EXPECT_THAT(
        bound, ::testing::ElementsAre("Donateur=Donateur", "Montant=Montant", "_Date=Date", "Numero=Numero"));

    auto don = mapper_.CreateNew();
    // The cast holds because the mapper was given the class of TDon, so that is what CreateNew
    // builds.
    const auto& first = static_cast<const TDon&>(*don);
    EXPECT_EQ(first.Donateur, "Rose");
    EXPECT_EQ(first.Montant, Money::FromCents(5000));
    EXPECT_EQ(first._Date, EncodeDate(2024, 6, 1));
    EXPECT_EQ(mapper_.RecordCount(), 2);

    // Loading looks for the exact name: no field _Date, the date is left as it was.
    TDon loaded;
    mapper_.Next();
    // The current row is now Paul, whose Date is null. The preset date would be lost if the load
    // went through the underscore rule.
    loaded._Date = EncodeDate(2000, 1, 1);
    mapper_.loadFromDataset(loaded);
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
    dons_.Append();
    mapper_.SaveToDataset(don);
    dons_.Post();
    EXPECT_EQ(dons_.FieldValue("Donateur"), Value("Zoé"));
    EXPECT_EQ(dons_.FieldValue("Numero"), Value(0));
    // The edit ended with Post, and saving needs a row that is being edited.
    EXPECT_THROW(mapper_.SaveToDataset(don), foundation::Error); // not editing

    TQDMemoryTable other;
    TDatasetAutoMapper closed(&other, TDon::StaticClass());
    EXPECT_TRUE(closed.Bindings().empty());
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
        EXPECT_THAT(e.what(), ::testing::HasSubstr(" Numero := douze"));
    }
}

TEST_F(AutoMapperTest, ADerivedMapperFollowsTheOpeningTheRowAndTheFields)
{
    // The table is closed first so that the mapper is attached before the opening. Its properties
    // keep their defaults until Open fills them from the first row.
    dons_.Close();
    TDonLigne ligne(&dons_);
    EXPECT_EQ(ligne.Donateur, "");
    dons_.Open();
    EXPECT_EQ(ligne.Donateur, "Rose");
    EXPECT_EQ(ligne._Date, EncodeDate(2024, 6, 1)); // bound to Date
    EXPECT_EQ(ligne.Numero, 12);

    // Moving through the mapper moves the dataset itself, and the properties are refilled from the
    // new row without an explicit load.
    ligne.Next();
    EXPECT_EQ(ligne.Donateur, "Paul");
    EXPECT_EQ(ligne.Numero, 13);
    EXPECT_TRUE(ligne._Date.IsNoDate()); // a null field reads as no date
    dons_.Edit();
    // A change to a single field reaches the bound property at once, before any Post. Cancel below
    // brings the property back too, from 14 to 13.
    dons_.SetFieldValue("Date", EncodeDate(2025, 1, 2));
    EXPECT_EQ(ligne._Date, EncodeDate(2025, 1, 2));
    dons_.SetFieldValue("Numero", 14);
    EXPECT_EQ(ligne.Numero, 14);
    dons_.Cancel();
    EXPECT_EQ(ligne.Numero, 13);

    // Loading by exact names finds no field _Date.
    dons_.First();
    // Coming back to the first row has already set this property to 1 June 2024 through the
    // binding, so the preset has to come after the move.
    ligne._Date = EncodeDate(2000, 1, 1);
    ligne.loadFromDataset();
    EXPECT_EQ(ligne.Donateur, "Rose");
    EXPECT_EQ(ligne._Date, EncodeDate(2000, 1, 1));

    const auto copy = ligne.CreateNew();
    // In the derived form the new object has the mapper's own class and the values of the row, but
    // no dataset, so it does not follow later moves. The reference cast would throw if the object
    // had another class.
    const auto& detached = dynamic_cast<const TDonLigne&>(*copy);
    EXPECT_EQ(detached.DataSet(), nullptr);
    EXPECT_EQ(detached.Donateur, "Rose");
    EXPECT_EQ(detached.Numero, 12);

    // The property is set before Edit, so this also shows that starting an edit does not refill
    // the properties from the row; otherwise "Rosa" would be lost before the save.
    ligne.Donateur = "Rosa";
    dons_.Edit();
    ligne.SaveToDataset();
    dons_.Post();
    EXPECT_EQ(dons_.FieldValue("Donateur"), Value("Rosa"));

    dons_.Close();
    EXPECT_TRUE(ligne.Bindings().empty());
    // With the dataset closed, nothing links the property to a field. The 99 is a marker that the
    // next opening must replace with the 12 of the first row.
    ligne.Numero = 99;
    dons_.Open(); // bound again
    EXPECT_EQ(ligne.Numero, 12);
}

TEST_F(AutoMapperTest, ADerivedMapperGivenAClassIsRefused)
{
    // Construction on an open dataset raises nothing; the refusal comes at the first use.
    TDonMalDerive mal(&dons_);
    try {
        mal.CreateNew();
        FAIL();
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "Préciser la class ou dériver !");
    }
    dons_.Close();
    // Opening the dataset makes the attached mapper bind, so the mapper's error comes out of Open
    // itself.
    EXPECT_THROW(dons_.Open(), foundation::Error); // binding refuses too
}

TEST(AutoMapper, ADatasetDestroyedFirstLeavesTheMapperWithout)
{
    // Declared outside the inner block so that it outlives the table. Once the table is destroyed,
    // the mapper must hold no pointer to it, and Eof must answer as it does for a mapper that
    // never had a dataset.
    TDonLigne ligne;
    {
        TQDMemoryTable table;
        table.AddFieldDef("Donateur", TFieldType::ftString, 50);
        table.Open();
        ligne.SetDataSet(&table);
    }
    EXPECT_EQ(ligne.DataSet(), nullptr);
    EXPECT_TRUE(ligne.Eof());
}

} // namespace
} // namespace ardela::data
