/*
 * Exercises the dataset behaviour of TQDMemoryTable: edit states and their events, navigation,
 * filtering, sorting, searching and master/detail links. The DataSetTest fixture fills one table
 * with four persons and logs the events it raises; MasterDetailTest adds families and ties the
 * persons to the current one. The tests on posting and on missing fields build their own tables
 * instead. Many checks read the visible IDs through Ids, so they cover filter, order and detail
 * restriction at once.
 */
#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "testing/data/dataset_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace ardela::data {
namespace {

using foundation::Value;
using testing::AddRow;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::Ids;

// Walks the dataset's own cursor and leaves it on the last row with Eof set; a caller that needs
// its position must save it first.
std::vector<std::int64_t> WalkIds(TQDCustomDataSet& dataSet)
{
    std::vector<std::int64_t> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        ids.push_back(dataSet.FieldValue("ID").ToInt64());
    }
    return ids;
}

// Four persons, among them an Age of 0, a Null Age and two members of family 10. events_ holds the
// names of the raised events in order.
class DataSetTest : public ::testing::Test {
protected:
    DataSetTest()
    {
        persons_.AddFieldDef("ID", TFieldType::ftLargeint);
        persons_.AddFieldDef("Nom", TFieldType::ftString, 50);
        persons_.AddFieldDef("Age", TFieldType::ftInteger);
        persons_.AddFieldDef("FamilleID", TFieldType::ftLargeint);
        persons_.Open();
        AddRow(persons_, {1, "Rose", 40, 10});
        AddRow(persons_, {2, "Dupont", 7, 20});
        AddRow(persons_, {3, "Martin", 0, 10});
        AddRow(persons_, {4, "Durand", Value::Null(), 30});
        // The handlers are attached after the rows are added, and each one captures the address of
        // its own event member, by which Name finds the text to log.
        for (auto* event :
             {&persons_.BeforeEdit, &persons_.AfterEdit, &persons_.BeforeInsert, &persons_.AfterInsert,
              &persons_.BeforePost, &persons_.AfterPost, &persons_.BeforeCancel, &persons_.AfterCancel,
              &persons_.BeforeDelete, &persons_.AfterDelete, &persons_.AfterScroll}) {
            *event = [this, event](TQDCustomDataSet&) { events_.push_back(Name(event)); };
        }
        // Return to the first row, then empty the log, so that a scroll raised here does not show
        // up in a test's expected events.
        persons_.First();
        events_.clear();
    }
    // Identifies an event by its address in persons_. An event hooked in the constructor but
    // absent from this list would be logged as "?".
    std::string Name(const TQDCustomDataSet::TDataSetNotifyEvent* event) const
    {
        const std::vector<std::pair<const TQDCustomDataSet::TDataSetNotifyEvent*, const char*>> names = {
            {&persons_.BeforeEdit, "BeforeEdit"},     {&persons_.AfterEdit, "AfterEdit"},
            {&persons_.BeforeInsert, "BeforeInsert"}, {&persons_.AfterInsert, "AfterInsert"},
            {&persons_.BeforePost, "BeforePost"},     {&persons_.AfterPost, "AfterPost"},
            {&persons_.BeforeCancel, "BeforeCancel"}, {&persons_.AfterCancel, "AfterCancel"},
            {&persons_.BeforeDelete, "BeforeDelete"}, {&persons_.AfterDelete, "AfterDelete"},
            {&persons_.AfterScroll, "AfterScroll"}};
        for (const auto& [e, n] : names) {
            if (e == event) {
                return n;
            }
        }
        return "?";
    }

    TQDMemoryTable persons_;
    std::vector<std::string> events_;
};

TEST_F(DataSetTest, EditKeepsOldValuesUntilPostOrCancel)
{
    // Accounts for the leading AfterScroll in the expected log; neither the field writes nor Post
    // and Cancel add one.
    persons_.Next();
    persons_.Edit();
    persons_.SetFieldValue("Nom", "Dupond");
    persons_.SetFieldValue("Age", "8"); // converted to the field's type
    EXPECT_EQ(persons_.FieldValue("Nom"), Value("Dupond"));
    EXPECT_EQ(persons_.OldValue(persons_.FieldIndex("Nom")), Value("Dupont"));
    EXPECT_EQ(persons_.Cell(2).Kind(), foundation::ValueKind::Int64);
    persons_.Cancel();
    EXPECT_EQ(persons_.FieldValue("Nom"), Value("Dupont"));

    persons_.Edit();
    persons_.SetFieldValue("Nom", "Dupond");
    persons_.Post();
    EXPECT_EQ(persons_.FieldValue("Nom"), Value("Dupond"));
    EXPECT_EQ(persons_.State(), TDataSetState::dsBrowse);
    EXPECT_THAT(events_, ElementsAre("AfterScroll", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel",
                                     "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"));
}

TEST_F(DataSetTest, WritesOutsideEditAndBadValuesAreRefused)
{
    EXPECT_THROW(persons_.SetFieldValue("Nom", "x"), EUtil_DB_CommunException);
    persons_.Edit();
    EXPECT_THROW(persons_.SetFieldValue("Age", "beaucoup"), foundation::EConvertError);
    EXPECT_THROW(persons_.SetFieldValue("Inconnu", 1), EUtil_DB_CommunException);
    persons_.Cancel();
    EXPECT_EQ(persons_.FieldValue("Age"), Value(40));
}

TEST_F(DataSetTest, InsertPostsAtTheEndAndCancelDiscards)
{
    persons_.Insert();
    EXPECT_TRUE(persons_.FieldValue("Nom").IsNull());
    EXPECT_TRUE(persons_.OldValue(1).IsNull());
    persons_.SetFieldValue("ID", 5);
    persons_.Post();
    // Insert was called on row 1, yet the new row is posted behind the four others and the cursor
    // goes with it.
    EXPECT_EQ(persons_.RecNo(), 5);
    persons_.Append();
    persons_.SetFieldValue("ID", 6);
    persons_.Cancel();
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 2, 3, 4, 5));

    // Moving posts a pending insert.
    persons_.Append();
    persons_.SetFieldValue("ID", 7);
    persons_.First();
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 2, 3, 4, 5, 7));
}

TEST_F(DataSetTest, DeleteKeepsThePositionAndRefusesAnEmptyDataSet)
{
    // Position 2 stays current and ID 3 slides into it. After the last row is deleted there is
    // nothing to slide in, so the cursor falls back to the one before.
    persons_.SetRecNo(2);
    persons_.Delete();
    EXPECT_EQ(persons_.FieldValue("ID"), Value(3));
    persons_.Last();
    persons_.Delete();
    EXPECT_EQ(persons_.FieldValue("ID"), Value(3));
    persons_.Delete();
    persons_.Delete();
    EXPECT_TRUE(persons_.IsEmpty());
    EXPECT_THROW(persons_.Delete(), EUtil_DB_CommunException);
    EXPECT_EQ(persons_.RecNo(), -1);
    // Editing an empty dataset inserts.
    persons_.Edit();
    EXPECT_EQ(persons_.State(), TDataSetState::dsInsert);
}

TEST_F(DataSetTest, NavigationAndBookmarks)
{
    EXPECT_THAT(WalkIds(persons_), ElementsAre(1, 2, 3, 4));
    EXPECT_TRUE(persons_.Eof());
    EXPECT_EQ(persons_.RecNo(), 4);
    persons_.Prior();
    EXPECT_EQ(persons_.RecNo(), 3);
    // Positions run from 1 to the row count; 0 and 9 lie outside and leave the cursor on row 3
    // without raising.
    persons_.SetRecNo(0);
    persons_.SetRecNo(9);
    EXPECT_EQ(persons_.RecNo(), 3);

    const auto bookmark = persons_.GetBookmark(); // ID 3
    persons_.SetIndexFieldNames("Nom DESC");
    EXPECT_EQ(persons_.FieldValue("ID"), Value(3)); // the order moves the row, not the cursor's row
    persons_.First();
    EXPECT_TRUE(persons_.GotoBookmark(bookmark));
    EXPECT_EQ(persons_.FieldValue("ID"), Value(3));
    // By descending name: Rose, Martin, Durand, Dupont. ID 3 went from position 3 to 2, and the
    // bookmark still found it because it marks a row, not a position.
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 3, 4, 2));
}

TEST_F(DataSetTest, FilterTextAndEventWorkTogether)
{
    persons_.SetFilter("Age >= 7 OR Age IS NULL");
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 2, 3, 4)); // not filtered yet
    persons_.SetFiltered(true);
    // Martin's 0 fails both halves: it is below 7 and, being a value, not Null.
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 2, 4));
    persons_.OnFilterRecord = [](TQDCustomDataSet& ds, bool& accept) {
        // Combining with the incoming accept means that the event can refuse a row but never bring
        // back one already refused.
        accept = accept && ds.FieldValue("Nom") != Value("Rose");
    };
    // Set again after the event changed, and the rows read next have passed both tests: the text
    // drops 3, the event drops Rose.
    persons_.SetFilter("Age >= 7 OR Age IS NULL");
    EXPECT_THAT(Ids(persons_), ElementsAre(2, 4));
    // A posted row that the filter refuses leaves the visible rows.
    persons_.First();
    persons_.Edit();
    persons_.SetFieldValue("Age", 1);
    persons_.Post();
    EXPECT_THAT(Ids(persons_), ElementsAre(4));
    EXPECT_THROW(persons_.SetFilter("Age >>"), EExpressionInvalid);
    EXPECT_EQ(persons_.Filter(), "Age >= 7 OR Age IS NULL");
    persons_.SetFiltered(false);
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 2, 3, 4));
}

// A row posted after an edit is indexed again wherever its values decide what is shown or in
// which order, and the cursor stays on it while it is shown, even when the filter was switched
// on and off during the edit.
TEST(DataSetPost, APostedEditIsIndexedAgainAndKeepsTheCursorOnItsRow)
{
    TQDMemoryTable families;
    families.AddFieldDef("ID", TFieldType::ftLargeint);
    families.Open();
    AddRow(families, {10});
    AddRow(families, {20});
    families.First();
    using Etape = std::function<void(TQDMemoryTable&)>;
    struct Cas {
        const char* Nom;
        Etape Prepare;      // before the edit
        std::int64_t Ligne; // the row edited
        const char* Champ;
        Value Valeur;
        Etape PendantEdition;
        std::vector<std::int64_t> Vues; // the rows shown after the post
        std::int64_t Courante;          // the row under the cursor after the post
    };
    const Etape rien = [](TQDMemoryTable&) {};
    const std::vector<Cas> cas{
        {"in place, nothing reads the values", rien, 3, "Nom", Value("Aubert"), rien, {1, 2, 3, 4}, 3},
        {"a filter the new value fails",
         [](TQDMemoryTable& t) {
             // Rows 1, 2 and 4 pass at first. An Age of 1 removes row 2, and the cursor goes back
             // to 1 rather than on to 4.
             t.SetFilter("Age >= 7 OR Age IS NULL");
             t.SetFiltered(true);
         },
         2,
         "Age",
         Value(1),
         rien,
         {1, 4},
         1},
        {"a filter the new value passes",
         [](TQDMemoryTable& t) {
             t.SetFilter("Age >= 7");
             t.SetFiltered(true);
         },
         2,
         "Age",
         Value(70),
         rien,
         {1, 2},
         2},
        {"an order",
         [](TQDMemoryTable& t) { t.SetIndexFieldNames("Nom"); },
         1,
         "Nom",
         Value("Aubert"),
         rien,
         {1, 2, 4, 3},
         1},
        {"detail fields",
         [&families](TQDMemoryTable& t) {
             // Family 10 shows rows 1 and 3; giving row 3 family 20 takes it out of the detail.
             t.SetDetailFields("FamilleID");
             t.SetMasterFields("ID");
             t.SetMasterSource(&families);
         },
         3,
         "FamilleID",
         Value(20),
         rien,
         {1},
         1},
        {"an order during an update",
         [](TQDMemoryTable& t) {
             // Aubert, Dupont, Durand, Martin give 1, 2, 4, 3, the same as without BeginUpdate:
             // the post must still count once EndUpdate has run.
             t.SetIndexFieldNames("Nom");
             t.BeginUpdate();
         },
         1,
         "Nom",
         Value("Aubert"),
         rien,
         {1, 2, 4, 3},
         1},
        {"the filter switched on and off during the edit",
         [](TQDMemoryTable& t) { t.SetFilter("Age >= 7"); },
         3,
         "Nom",
         Value("Aubert"),
         [](TQDMemoryTable& t) {
             // Row 3 has Age 0 and fails this filter; switching it on must not cost the cursor its
             // row once it is off again.
             t.SetFiltered(true);
             t.SetFiltered(false);
         },
         {1, 2, 3, 4},
         3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TQDMemoryTable persons;
        persons.AddFieldDef("ID", TFieldType::ftLargeint);
        persons.AddFieldDef("Nom", TFieldType::ftString, 50);
        persons.AddFieldDef("Age", TFieldType::ftInteger);
        persons.AddFieldDef("FamilleID", TFieldType::ftLargeint);
        persons.Open();
        AddRow(persons, {1, "Rose", 40, 10});
        AddRow(persons, {2, "Dupont", 7, 20});
        AddRow(persons, {3, "Martin", 0, 10});
        AddRow(persons, {4, "Durand", Value::Null(), 30});
        // Prepare runs before Locate, as the cursor has to be placed in the view that the case
        // sets up.
        c.Prepare(persons);
        ASSERT_TRUE(persons.Locate("ID", {Value(c.Ligne)}));
        persons.Edit();
        persons.SetFieldValue(c.Champ, c.Valeur);
        c.PendantEdition(persons);
        persons.Post();
        // Applies to the case that called BeginUpdate; the update is closed before the rows are
        // read.
        if (persons.IsOnUpdate()) {
            persons.EndUpdate();
        }
        EXPECT_THAT(Ids(persons), ElementsAreArray(c.Vues));
        EXPECT_EQ(persons.FieldValue("ID").ToInt64(), c.Courante);
        if (c.Courante == c.Ligne) {
            EXPECT_EQ(persons.FieldValue(c.Champ), c.Valeur) << "the cursor's row holds the posted value";
        }
        persons.SetMasterSource(nullptr);
    }
}

// A field that the rows lack is an error on the first row tested: a table without rows filters
// on it without complaint.
TEST(DataSetFilter, AFieldTheRowsLackRaisesOnlyWhenThereIsARowToTest)
{
    TQDMemoryTable table;
    table.AddFieldDef("numero", TFieldType::ftString, 17);
    table.Open();
    table.SetFilter("Visible AND numero = '4*'");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 0);
    // Off while the row is added, so that the error is raised inside the checked block and not by
    // AddRow.
    table.SetFiltered(false);
    AddRow(table, {"411"});
    // Both calls are in the block, so it does not matter whether the rows are tested on switching
    // the filter on or at the count.
    EXPECT_THROW(
        {
            table.SetFiltered(true);
            table.RecordCount();
        },
        EFilterExpression);
}

TEST_F(DataSetTest, LocateFollowsItsOptions)
{
    EXPECT_TRUE(persons_.Locate("Nom", {Value("Martin")}));
    EXPECT_EQ(persons_.RecNo(), 3);
    // A failed search returns false and leaves the cursor where it was.
    EXPECT_FALSE(persons_.Locate("Nom", {Value("martin")}));
    EXPECT_EQ(persons_.RecNo(), 3);
    // Needs both options, since "du" has neither the case nor the full length of "Dupont". Durand
    // matches as well, but row 2 comes first.
    EXPECT_TRUE(persons_.Locate("Nom", {Value("du")}, {true, true}));
    EXPECT_EQ(persons_.FieldValue("ID"), Value(2));
    EXPECT_TRUE(persons_.Locate("Nom;FamilleID", {Value("Martin"), Value(10)}));
    EXPECT_FALSE(persons_.Locate("Nom;FamilleID", {Value("Martin"), Value(20)}));
    EXPECT_TRUE(persons_.Locate("Age", {Value::Null()}));
    EXPECT_EQ(persons_.FieldValue("ID"), Value(4));
    // An unknown field just finds nothing here, whereas SetFieldValue raises on one.
    EXPECT_FALSE(persons_.Locate("Inconnu", {Value(1)}));
}

TEST_F(DataSetTest, ZeroIsAValueNotANull)
{
    persons_.SetRecNo(3);
    EXPECT_EQ(persons_.FieldValue("Age"), Value(0));
    EXPECT_FALSE(persons_.FieldValue("Age").IsNull());
}

// Families and the persons of the current family.
class MasterDetailTest : public DataSetTest {
protected:
    // FamilleID is paired with the families' ID, and the master is linked once both field lists
    // are set. Durand's family 30 has no row here, and family 40 has no person.
    MasterDetailTest()
    {
        families_.AddFieldDef("ID", TFieldType::ftLargeint);
        families_.AddFieldDef("Nom", TFieldType::ftString, 50);
        families_.Open();
        AddRow(families_, {10, "Rose"});
        AddRow(families_, {20, "Dupont"});
        AddRow(families_, {40, "Vide"});
        families_.First();
        persons_.SetDetailFields("FamilleID");
        persons_.SetMasterFields("ID");
        persons_.SetMasterSource(&families_);
    }
    // Destroyed before persons_, which belongs to the base class, so the detail has to cope with a
    // vanished master at the end of each test.
    TQDMemoryTable families_;
};

TEST_F(MasterDetailTest, DetailFollowsTheMastersRow)
{
    EXPECT_THAT(Ids(persons_), ElementsAre(1, 3));
    families_.Next();
    EXPECT_THAT(Ids(persons_), ElementsAre(2));
    families_.Next();
    EXPECT_TRUE(persons_.IsEmpty());

    // A new person belongs to the master's family.
    persons_.Append();
    persons_.SetFieldValue("ID", 9);
    persons_.Post();
    EXPECT_EQ(persons_.FieldValue("FamilleID"), Value(40));
    EXPECT_THAT(Ids(persons_), ElementsAre(9));

    // A change of the master's key moves the detail along.
    families_.First();
    families_.Edit();
    families_.SetFieldValue("ID", 30);
    families_.Post();
    EXPECT_THAT(Ids(persons_), ElementsAre(4));

    // Without a master the wanted values are null: only persons without family.
    persons_.SetMasterSource(nullptr);
    // All five persons have a FamilleID, the new one 40, so none matches Null.
    EXPECT_TRUE(persons_.IsEmpty());
}

TEST_F(MasterDetailTest, APendingDetailChangeIsPostedWhenTheMasterMoves)
{
    persons_.Edit();
    persons_.SetFieldValue("Nom", "Rosa");
    families_.Next();
    // Rosa is in family 10 while the master is on 20; the link and the detail field are both
    // removed so that Locate can see her.
    persons_.SetMasterSource(nullptr);
    persons_.SetDetailFields("");
    EXPECT_TRUE(persons_.Locate("Nom", {Value("Rosa")}));
}

TEST_F(MasterDetailTest, AMasterOutlivesItsDetail)
{
    auto detail = std::make_unique<TQDMemoryTable>();
    detail->AddFieldDef("FamilleID", TFieldType::ftLargeint);
    detail->SetDetailFields("FamilleID");
    detail->SetMasterFields("ID");
    detail->Open();
    detail->SetMasterSource(&families_);
    detail->Append();
    detail.reset(); // while inserting: nothing is posted
    // Moving the master must no longer reach the destroyed detail, yet persons_ still has to
    // follow.
    families_.Next();
    EXPECT_THAT(Ids(persons_), ElementsAre(2));
}

TEST_F(MasterDetailTest, CircularLinksAreRefused)
{
    // A try block in place of EXPECT_THROW, to compare the message too. persons_ already follows
    // families_, so the reverse link would close a loop.
    try {
        families_.SetMasterSource(&persons_);
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_STREQ(e.what(), "Référence circulaire dans une relation maître/détail non autorisée.");
    }
    EXPECT_THROW(persons_.SetMasterSource(&persons_), EUtil_DB_CommunException);
}

TEST_F(MasterDetailTest, ADetailOutlivesItsMaster)
{
    auto master = std::make_unique<TQDMemoryTable>();
    master->AddFieldDef("ID", TFieldType::ftLargeint);
    master->Open();
    AddRow(*master, {20});
    persons_.SetMasterSource(master.get());
    EXPECT_THAT(Ids(persons_), ElementsAre(2));
    master.reset();
    EXPECT_EQ(persons_.MasterSource(), nullptr);
    // The rows of family 20 stay on view after the master is destroyed, unlike after
    // SetMasterSource(nullptr) in DetailFollowsTheMastersRow, where the wanted value becomes Null.
    EXPECT_THAT(Ids(persons_), ElementsAre(2));
}

} // namespace
} // namespace ardela::data
