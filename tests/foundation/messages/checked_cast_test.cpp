#include "foundation/messages/checked_cast.h"

#include "foundation/messages/vortan_erreur.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

// Counts the live objects, so that a lost or doubly freed object shows.
struct TBase {
    static inline int alive = 0;
    TBase() { ++alive; }
    virtual ~TBase() { --alive; }
};
struct TDerived : TBase {
    int value = 7;
};
struct TOther : TBase {};

TEST(CheckedOwnerCast, HandsTheObjectOverWhenItIsOfTheClass)
{
    auto* object = new TDerived;
    std::unique_ptr<TBase> owner(object);
    const std::unique_ptr<TDerived> derived = CheckedOwnerCast<TDerived>(std::move(owner));
    EXPECT_EQ(derived.get(), object);
    EXPECT_EQ(derived->value, 7);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(TBase::alive, 1);
    const std::unique_ptr<TBase> base = CheckedOwnerCast<TBase>(std::make_unique<TDerived>()); // upwards too
    EXPECT_NE(dynamic_cast<TDerived*>(base.get()), nullptr);
    EXPECT_EQ(CheckedOwnerCast<TDerived>(std::unique_ptr<TBase>()), nullptr);
}

TEST(CheckedOwnerCast, AnObjectOfAnotherClassRaisesAndIsFreed)
{
    try {
        CheckedOwnerCast<TDerived>(std::unique_ptr<TBase>(std::make_unique<TOther>()));
        FAIL() << "no error";
    } catch (const TVortanErreur& e) {
        EXPECT_STREQ(e.what(), "L'objet n'est pas de la classe TDerived");
        EXPECT_EQ(e.NomUnit(), "CheckedCast");
        EXPECT_EQ(e.CodeErreur(), 1);
    }
    EXPECT_EQ(TBase::alive, 0);
}

TEST(CheckedOwnerCast, ClassNamesLoseTheirNamespaces)
{
    EXPECT_EQ(ClassNameOf(typeid(TDerived)), "TDerived");
    EXPECT_EQ(ClassNameOf(typeid(TVortanErreur)), "TVortanErreur");
    EXPECT_EQ(ClassNameOf(typeid(int)), "int");
}

} // namespace
} // namespace ardela::foundation
