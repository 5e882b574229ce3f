/*
 * Checks sets of enum members kept as bits, and arrays indexed by an enum member. Sets go to and
 * from integer masks, combine with the usual set operators and list their members. The sets and
 * arrays tried are those of the constants header, so the masks and texts expected here also pin
 * the order of its enums.
 */
#include "foundation/core/enum_set.h"

#include "foundation/core/ardela_consts.h"

#include <gtest/gtest.h>

#include <vector>

namespace ardela::foundation {
namespace {

// The masks are what the rights rows store: member n is bit n.
TEST(EnumSet, MaskIsBitPerOrdinal)
{
    // 0x101 has bits 0 and 8 set, one for each of the two members. Reordering the enum would
    // change the meaning of masks already stored.
    const TDroitsFichier rights{TDroitFichier::dfLecture, TDroitFichier::dfVoirEstDonateur};
    EXPECT_EQ(rights.ToMask(), 0x101u);
    EXPECT_EQ(TDroitsFichier::FromMask(0x101u), rights);
    // A full set has one bit for each member: 0x1FF is nine, 0xF is four and 0x3FF is ten.
    EXPECT_EQ(TDroitsFichier::All().ToMask(), 0x1FFu);
    EXPECT_EQ(TDroitsCompta::All().ToMask(), 0xFu);
    EXPECT_EQ(TDroitsAdmin::All().ToMask(), 0x3FFu);
}

TEST(EnumSet, FromMaskDropsBitsThatNameNoMember)
{
    // 0xF3 is 1111 0011 in binary. Only the low four bits name members, so 0011 remains and two
    // members are counted.
    const auto rights = TDroitsCompta::FromMask(0xF3u);
    EXPECT_EQ(rights.ToMask(), 0x3u);
    EXPECT_EQ(rights.Count(), 2u);
}

TEST(EnumSet, SetOperations)
{
    using enum TDroitCompta;
    const TDroitsCompta held{dcLecture, dcEdition};
    const TDroitsCompta needed{dcLecture, dcAjout};
    EXPECT_FALSE(needed.IsSubsetOf(held));
    EXPECT_TRUE(TDroitsCompta{dcLecture}.IsSubsetOf(held));
    EXPECT_TRUE(TDroitsCompta{}.IsSubsetOf(held));
    EXPECT_EQ(needed - held, TDroitsCompta{dcAjout});
    EXPECT_EQ(needed & held, TDroitsCompta{dcLecture});
    EXPECT_EQ((needed | held).Count(), 3u);

    TDroitsCompta changed = held;
    // Exclude and Include change the set in place and can be chained; held is left alone because
    // changed is a copy.
    changed.Exclude(dcLecture).Include(dcSuppression);
    EXPECT_FALSE(changed.Contains(dcLecture));
    EXPECT_TRUE(changed.Contains(dcSuppression));
    EXPECT_TRUE(TDroitsCompta{}.Empty());
}

TEST(EnumSet, MembersInOrdinalOrder)
{
    using enum TDroitAdmin;
    // Given out of order on purpose, since Members must follow the enum and not the initialiser.
    const TDroitsAdmin rights{daImportData, daGestionUtilisateur, daPisteAudit};
    EXPECT_EQ(rights.Members(), (std::vector<TDroitAdmin>{daGestionUtilisateur, daPisteAudit, daImportData}));
}

TEST(EnumArray, IndexedByMember)
{
    // The braces set each counter to zero; the increments below rely on it.
    TCountNvErreur counts{};
    ++counts[TNiveauErreur::neError];
    ++counts[TNiveauErreur::neError];
    EXPECT_EQ(counts[TNiveauErreur::neError], 2);
    EXPECT_EQ(counts[TNiveauErreur::neNone], 0);
    EXPECT_EQ(PrefixesCompteDefaut[TCompteDefaut::compteRemunerationdu], "421");
    EXPECT_EQ(PrefixesCompteDefaut[TCompteDefaut::compteSansDefaut], "");
    EXPECT_EQ(NomsNiveauErreur[TNiveauErreur::neWarning], "Avertissement");
    EXPECT_EQ(TextesTypeAction[TTypeAction::taReplaceCompteSaisie],
              "Remplace un compte dont la source est un numéro de saisie");
}

} // namespace
} // namespace ardela::foundation
