#include "data/connection/qd_exceptions.h"
#include "data/datasets/qd_memory_table.h"
#include "testing/data/dataset_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::Value;
using testing::AddRow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Ids;

std::vector<std::int64_t> WalkIds(TQDCustomDataSet& dataSet)
{
    std::vector<std::int64_t> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        ids.push_back(dataSet.FieldValue("ID").ToInt64());
    return ids;
}

class DataSetTest : public ::testing::Test {
protected:
    DataSetTest()
    {
        persons.AddFieldDef("ID", TFieldType::ftLargeint);
        persons.AddFieldDef("Nom", TFieldType::ftString, 50);
        persons.AddFieldDef("Age", TFieldType::ftInteger);
        persons.AddFieldDef("FamilleID", TFieldType::ftLargeint);
        persons.Open();
        AddRow(persons, {1, "Rose", 40, 10});
        AddRow(persons, {2, "Dupont", 7, 20});
        AddRow(persons, {3, "Martin", 0, 10});
        AddRow(persons, {4, "Durand", Value::Null(), 30});
        for (auto* event :
             {&persons.BeforeEdit, &persons.AfterEdit, &persons.BeforeInsert, &persons.AfterInsert,
              &persons.BeforePost, &persons.AfterPost, &persons.BeforeCancel, &persons.AfterCancel,
              &persons.BeforeDelete, &persons.AfterDelete, &persons.AfterScroll})
            *event = [this, event](TQDCustomDataSet&) { events.push_back(Name(event)); };
        persons.First();
        events.clear();
    }
    std::string Name(const TQDCustomDataSet::TDataSetNotifyEvent* event) const
    {
        const std::vector<std::pair<const TQDCustomDataSet::TDataSetNotifyEvent*, const char*>> names = {
            {&persons.BeforeEdit, "BeforeEdit"},     {&persons.AfterEdit, "AfterEdit"},
            {&persons.BeforeInsert, "BeforeInsert"}, {&persons.AfterInsert, "AfterInsert"},
            {&persons.BeforePost, "BeforePost"},     {&persons.AfterPost, "AfterPost"},
            {&persons.BeforeCancel, "BeforeCancel"}, {&persons.AfterCancel, "AfterCancel"},
            {&persons.BeforeDelete, "BeforeDelete"}, {&persons.AfterDelete, "AfterDelete"},
            {&persons.AfterScroll, "AfterScroll"}};
        for (const auto& [e, n] : names)
            if (e == event)
                return n;
        return "?";
    }

    TQDMemoryTable persons;
    std::vector<std::string> events;
};

TEST_F(DataSetTest, EditKeepsOldValuesUntilPostOrCancel)
{
    persons.Next();
    persons.Edit();
    persons.SetFieldValue("Nom", "Dupond");
    persons.SetFieldValue("Age", "8"); // converted to the field's type
    EXPECT_EQ(persons.FieldValue("Nom"), Value("Dupond"));
    EXPECT_EQ(persons.OldValue(persons.FieldIndex("Nom")), Value("Dupont"));
    EXPECT_EQ(persons.Cell(2).Kind(), foundation::ValueKind::Int64);
    persons.Cancel();
    EXPECT_EQ(persons.FieldValue("Nom"), Value("Dupont"));

    persons.Edit();
    persons.SetFieldValue("Nom", "Dupond");
    persons.Post();
    EXPECT_EQ(persons.FieldValue("Nom"), Value("Dupond"));
    EXPECT_EQ(persons.State(), TDataSetState::dsBrowse);
    EXPECT_THAT(events, ElementsAre("AfterScroll", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel",
                                    "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"));
}

TEST_F(DataSetTest, WritesOutsideEditAndBadValuesAreRefused)
{
    EXPECT_THROW(persons.SetFieldValue("Nom", "x"), EUtil_DB_CommunException);
    persons.Edit();
    EXPECT_THROW(persons.SetFieldValue("Age", "beaucoup"), foundation::EConvertError);
    EXPECT_THROW(persons.SetFieldValue("Inconnu", 1), EUtil_DB_CommunException);
    persons.Cancel();
    EXPECT_EQ(persons.FieldValue("Age"), Value(40));
}

TEST_F(DataSetTest, InsertPostsAtTheEndAndCancelDiscards)
{
    persons.Insert();
    EXPECT_TRUE(persons.FieldValue("Nom").IsNull());
    EXPECT_TRUE(persons.OldValue(1).IsNull());
    persons.SetFieldValue("ID", 5);
    persons.Post();
    EXPECT_EQ(persons.RecNo(), 5);
    persons.Append();
    persons.SetFieldValue("ID", 6);
    persons.Cancel();
    EXPECT_THAT(Ids(persons), ElementsAre(1, 2, 3, 4, 5));

    // Moving posts a pending insert.
    persons.Append();
    persons.SetFieldValue("ID", 7);
    persons.First();
    EXPECT_THAT(Ids(persons), ElementsAre(1, 2, 3, 4, 5, 7));
}

TEST_F(DataSetTest, DeleteKeepsThePositionAndRefusesAnEmptyDataSet)
{
    persons.SetRecNo(2);
    persons.Delete();
    EXPECT_EQ(persons.FieldValue("ID"), Value(3));
    persons.Last();
    persons.Delete();
    EXPECT_EQ(persons.FieldValue("ID"), Value(3));
    persons.Delete();
    persons.Delete();
    EXPECT_TRUE(persons.IsEmpty());
    EXPECT_THROW(persons.Delete(), EUtil_DB_CommunException);
    EXPECT_EQ(persons.RecNo(), -1);
    // Editing an empty dataset inserts.
    persons.Edit();
    EXPECT_EQ(persons.State(), TDataSetState::dsInsert);
}

TEST_F(DataSetTest, NavigationAndBookmarks)
{
    EXPECT_THAT(WalkIds(persons), ElementsAre(1, 2, 3, 4));
    EXPECT_TRUE(persons.Eof());
    EXPECT_EQ(persons.RecNo(), 4);
    persons.Prior();
    EXPECT_EQ(persons.RecNo(), 3);
    persons.SetRecNo(0);
    persons.SetRecNo(9);
    EXPECT_EQ(persons.RecNo(), 3);

    const auto bookmark = persons.GetBookmark(); // ID 3
    persons.SetIndexFieldNames("Nom DESC");
    EXPECT_EQ(persons.FieldValue("ID"), Value(3)); // the order moves the row, not the cursor's row
    persons.First();
    EXPECT_TRUE(persons.GotoBookmark(bookmark));
    EXPECT_EQ(persons.FieldValue("ID"), Value(3));
    EXPECT_THAT(Ids(persons), ElementsAre(1, 3, 4, 2));
}

TEST_F(DataSetTest, FilterTextAndEventWorkTogether)
{
    persons.SetFilter("Age >= 7 OR Age IS NULL");
    EXPECT_THAT(Ids(persons), ElementsAre(1, 2, 3, 4)); // not filtered yet
    persons.SetFiltered(true);
    EXPECT_THAT(Ids(persons), ElementsAre(1, 2, 4));
    persons.OnFilterRecord = [](TQDCustomDataSet& ds, bool& accept) {
        accept = accept && ds.FieldValue("Nom") != Value("Rose");
    };
    persons.SetFilter("Age >= 7 OR Age IS NULL");
    EXPECT_THAT(Ids(persons), ElementsAre(2, 4));
    // A posted row that the filter refuses leaves the visible rows.
    persons.First();
    persons.Edit();
    persons.SetFieldValue("Age", 1);
    persons.Post();
    EXPECT_THAT(Ids(persons), ElementsAre(4));
    EXPECT_THROW(persons.SetFilter("Age >>"), EExpressionInvalid);
    EXPECT_EQ(persons.Filter(), "Age >= 7 OR Age IS NULL");
    persons.SetFiltered(false);
    EXPECT_THAT(Ids(persons), ElementsAre(1, 2, 3, 4));
}

TEST_F(DataSetTest, LocateFollowsItsOptions)
{
    EXPECT_TRUE(persons.Locate("Nom", {Value("Martin")}));
    EXPECT_EQ(persons.RecNo(), 3);
    EXPECT_FALSE(persons.Locate("Nom", {Value("martin")}));
    EXPECT_EQ(persons.RecNo(), 3);
    EXPECT_TRUE(persons.Locate("Nom", {Value("du")}, {true, true}));
    EXPECT_EQ(persons.FieldValue("ID"), Value(2));
    EXPECT_TRUE(persons.Locate("Nom;FamilleID", {Value("Martin"), Value(10)}));
    EXPECT_FALSE(persons.Locate("Nom;FamilleID", {Value("Martin"), Value(20)}));
    EXPECT_TRUE(persons.Locate("Age", {Value::Null()}));
    EXPECT_EQ(persons.FieldValue("ID"), Value(4));
    EXPECT_FALSE(persons.Locate("Inconnu", {Value(1)}));
}

TEST_F(DataSetTest, ZeroIsAValueNotANull)
{
    persons.SetRecNo(3);
    EXPECT_EQ(persons.FieldValue("Age"), Value(0));
    EXPECT_FALSE(persons.FieldValue("Age").IsNull());
}

// Families and the persons of the current family.
class MasterDetailTest : public DataSetTest {
protected:
    MasterDetailTest()
    {
        families.AddFieldDef("ID", TFieldType::ftLargeint);
        families.AddFieldDef("Nom", TFieldType::ftString, 50);
        families.Open();
        AddRow(families, {10, "Rose"});
        AddRow(families, {20, "Dupont"});
        AddRow(families, {40, "Vide"});
        families.First();
        persons.SetDetailFields("FamilleID");
        persons.SetMasterFields("ID");
        persons.SetMasterSource(&families);
    }
    TQDMemoryTable families;
};

TEST_F(MasterDetailTest, DetailFollowsTheMastersRow)
{
    EXPECT_THAT(Ids(persons), ElementsAre(1, 3));
    families.Next();
    EXPECT_THAT(Ids(persons), ElementsAre(2));
    families.Next();
    EXPECT_TRUE(persons.IsEmpty());

    // A new person belongs to the master's family.
    persons.Append();
    persons.SetFieldValue("ID", 9);
    persons.Post();
    EXPECT_EQ(persons.FieldValue("FamilleID"), Value(40));
    EXPECT_THAT(Ids(persons), ElementsAre(9));

    // A change of the master's key moves the detail along.
    families.First();
    families.Edit();
    families.SetFieldValue("ID", 30);
    families.Post();
    EXPECT_THAT(Ids(persons), ElementsAre(4));

    // Without a master the wanted values are null: only persons without family.
    persons.SetMasterSource(nullptr);
    EXPECT_TRUE(persons.IsEmpty());
}

TEST_F(MasterDetailTest, APendingDetailChangeIsPostedWhenTheMasterMoves)
{
    persons.Edit();
    persons.SetFieldValue("Nom", "Rosa");
    families.Next();
    persons.SetMasterSource(nullptr);
    persons.SetDetailFields("");
    EXPECT_TRUE(persons.Locate("Nom", {Value("Rosa")}));
}

TEST_F(MasterDetailTest, AMasterOutlivesItsDetail)
{
    auto detail = std::make_unique<TQDMemoryTable>();
    detail->AddFieldDef("FamilleID", TFieldType::ftLargeint);
    detail->SetDetailFields("FamilleID");
    detail->SetMasterFields("ID");
    detail->Open();
    detail->SetMasterSource(&families);
    detail->Append();
    detail.reset(); // while inserting: nothing is posted
    families.Next();
    EXPECT_THAT(Ids(persons), ElementsAre(2));
}

TEST_F(MasterDetailTest, CircularLinksAreRefused)
{
    try {
        families.SetMasterSource(&persons);
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_STREQ(e.what(), "Référence circulaire dans une relation maître/détail non autorisée.");
    }
    EXPECT_THROW(persons.SetMasterSource(&persons), EUtil_DB_CommunException);
}

TEST_F(MasterDetailTest, ADetailOutlivesItsMaster)
{
    auto master = std::make_unique<TQDMemoryTable>();
    master->AddFieldDef("ID", TFieldType::ftLargeint);
    master->Open();
    AddRow(*master, {20});
    persons.SetMasterSource(master.get());
    EXPECT_THAT(Ids(persons), ElementsAre(2));
    master.reset();
    EXPECT_EQ(persons.MasterSource(), nullptr);
    EXPECT_THAT(Ids(persons), ElementsAre(2));
}

} // namespace
} // namespace ardela::data
