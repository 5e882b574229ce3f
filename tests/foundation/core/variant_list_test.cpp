#include "foundation/core/variant_list.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

class TVariantListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list_.Add("montant", Money::FromCents(1250));
        list_.Add("libelle", "Don");
        list_.Add("MONTANT", 7);
    }

    TVariantList list_;
};

TEST_F(TVariantListTest, LookupByNameIgnoresCaseAndFindsTheFirst)
{
    EXPECT_EQ(list_.IndexOfName("Montant"), 0);
    EXPECT_EQ(list_.IndexOfName("LIBELLE"), 1);
    EXPECT_EQ(list_.IndexOfName("absent"), -1);
    EXPECT_EQ(list_.Values("montant"), Value(Money::FromCents(1250)));
    EXPECT_TRUE(list_.GetValues("absent").IsUnassigned());
}

TEST_F(TVariantListTest, SetValuesChangesOnlyTheFirstPairOrAppends)
{
    list_.SetValues("Montant", 3);
    EXPECT_EQ(list_.GetFromIndex(0), Value(3));
    EXPECT_EQ(list_.GetFromIndex(2), Value(7));
    list_.SetValues("date", TDateTime(46000));
    ASSERT_EQ(list_.Count(), 4);
    EXPECT_EQ(list_.GetName(3), "date");
}

TEST_F(TVariantListTest, OutOfRangeIndexes)
{
    EXPECT_TRUE(list_.GetFromIndex(-1).IsUnassigned());
    EXPECT_TRUE(list_.ValueFromIndex(list_.Count()).IsUnassigned());
    list_.SetFromIndex(3, "ignoré");
    list_.SetFromIndex(-1, "ignoré");
    EXPECT_EQ(list_.Count(), 3);
    EXPECT_THROW(list_.GetName(3), EListError);
    EXPECT_THROW(list_.Delete(-1), EListError);
    EXPECT_THROW(list_.Insert(4, "x", 1), EListError);
}

TEST_F(TVariantListTest, IndexOfValueUsesVariantEquality)
{
    EXPECT_EQ(list_.IndexOfValue(Value(7.0)), 2);
    EXPECT_EQ(list_.IndexOfValue(Value("Don")), 1);
    EXPECT_EQ(list_.IndexOfValue(Value(12.5)), 0);
    EXPECT_EQ(list_.IndexOfValue(Value::Null()), -1);
}

TEST_F(TVariantListTest, InsertDeleteAndUnnamedValues)
{
    list_.Insert(0, "premier", true);
    list_.Insert(list_.Count(), "dernier", false);
    EXPECT_EQ(list_.Add(Value::Null()), 5);
    EXPECT_EQ(list_.Names(5), "");
    EXPECT_EQ(list_.Names(0), "premier");
    list_.Delete(1);
    EXPECT_EQ(list_.Names(1), "libelle");
    EXPECT_EQ(list_.Count(), 5);
    list_.Clear();
    EXPECT_EQ(list_.Count(), 0);
}

TEST_F(TVariantListTest, AssignReplacesWithACopyInOrder)
{
    TVariantList other;
    other.Add("ancien", 1);
    other.Assign(list_);
    ASSERT_EQ(other.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(other.Names(i), list_.Names(i));
        EXPECT_EQ(other.ValueFromIndex(i), list_.ValueFromIndex(i));
    }
    other.SetFromIndex(1, "changé");
    EXPECT_EQ(list_.ValueFromIndex(1), Value("Don"));
}

} // namespace
} // namespace ardela::foundation
