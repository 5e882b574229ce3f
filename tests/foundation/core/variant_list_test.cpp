#include "foundation/core/variant_list.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

class TVariantListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.Add("montant", Money::FromCents(1250));
        list.Add("libelle", "Don");
        list.Add("MONTANT", 7);
    }

    TVariantList list;
};

TEST_F(TVariantListTest, LookupByNameIgnoresCaseAndFindsTheFirst)
{
    EXPECT_EQ(list.IndexOfName("Montant"), 0);
    EXPECT_EQ(list.IndexOfName("LIBELLE"), 1);
    EXPECT_EQ(list.IndexOfName("absent"), -1);
    EXPECT_EQ(list.Values("montant"), Value(Money::FromCents(1250)));
    EXPECT_TRUE(list.GetValues("absent").IsUnassigned());
}

TEST_F(TVariantListTest, SetValuesChangesOnlyTheFirstPairOrAppends)
{
    list.SetValues("Montant", 3);
    EXPECT_EQ(list.GetFromIndex(0), Value(3));
    EXPECT_EQ(list.GetFromIndex(2), Value(7));
    list.SetValues("date", TDateTime(46000));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetName(3), "date");
}

TEST_F(TVariantListTest, OutOfRangeIndexes)
{
    EXPECT_TRUE(list.GetFromIndex(-1).IsUnassigned());
    EXPECT_TRUE(list.ValueFromIndex(list.Count()).IsUnassigned());
    list.SetFromIndex(3, "ignoré");
    list.SetFromIndex(-1, "ignoré");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_THROW(list.GetName(3), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    EXPECT_THROW(list.Insert(4, "x", 1), EListError);
}

TEST_F(TVariantListTest, IndexOfValueUsesVariantEquality)
{
    EXPECT_EQ(list.IndexOfValue(Value(7.0)), 2);
    EXPECT_EQ(list.IndexOfValue(Value("Don")), 1);
    EXPECT_EQ(list.IndexOfValue(Value(12.5)), 0);
    EXPECT_EQ(list.IndexOfValue(Value::Null()), -1);
}

TEST_F(TVariantListTest, InsertDeleteAndUnnamedValues)
{
    list.Insert(0, "premier", true);
    list.Insert(list.Count(), "dernier", false);
    EXPECT_EQ(list.Add(Value::Null()), 5);
    EXPECT_EQ(list.Names(5), "");
    EXPECT_EQ(list.Names(0), "premier");
    list.Delete(1);
    EXPECT_EQ(list.Names(1), "libelle");
    EXPECT_EQ(list.Count(), 5);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TVariantListTest, AssignReplacesWithACopyInOrder)
{
    TVariantList other;
    other.Add("ancien", 1);
    other.Assign(list);
    ASSERT_EQ(other.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(other.Names(i), list.Names(i));
        EXPECT_EQ(other.ValueFromIndex(i), list.ValueFromIndex(i));
    }
    other.SetFromIndex(1, "changé");
    EXPECT_EQ(list.ValueFromIndex(1), Value("Don"));
}

} // namespace
} // namespace ardela::foundation
