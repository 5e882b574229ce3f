/*
 * Checks the user record first in memory (password hash, salt length, group list), then against
 * temporary SQLite bases (deletion with its cascade, settings written column by column). The
 * password salt is static state of the class, which the first fixture sets again before each of
 * its tests. The store tests build a fresh base each, since they count on the IDs that an empty
 * table hands out.
 */
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace ardela::data {
namespace {

class UtilisateurBaseTest : public ::testing::Test {
protected:
    // The salt belongs to the class and not to a user, so it outlives a test; setting it here
    // keeps the tests independent of their order.
    void SetUp() override { TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's')); }
};

TEST_F(UtilisateurBaseTest, HashIsLowerHexSha256OfSaltThenPassword)
{
    // sha256sum of 33 "s" followed by the password; the ORM's salt and rounds change nothing.
    EXPECT_EQ(TSQLUtilisateurBase::ComputeHashedPassword("abc", "ignored", 20000),
              "09dffc4b957a092835298cd6e4be43106ba6caba8fff83905b6dedf4852f0164");
    TSQLUtilisateurBase user;
    // The digest stored for "Secret" under the fixture's salt: a change of one letter's case or an
    // empty password must miss it.
    user.PasswordHashHexa = "220b49e5584d4423da7192311bf48a0a1fefc768f18406400579bfdb2f07ee26";
    EXPECT_TRUE(user.CheckPlainPass("Secret"));
    EXPECT_FALSE(user.CheckPlainPass("secret"));
    EXPECT_FALSE(user.CheckPlainPass(""));
}

TEST_F(UtilisateurBaseTest, TheSaltHasThirtyThreeCharacters)
{
    // 32 characters are one short; the length is refused when the salt is set, before any hash is
    // computed.
    EXPECT_THROW(TSQLUtilisateurBase::SetPasswordSalt(std::string(32, 's')), foundation::Error);
    EXPECT_THROW(TSQLUtilisateurBase::SetPasswordSalt({}), foundation::Error);
}

TEST_F(UtilisateurBaseTest, GroupMembershipIsAnExactTestIgnoringCase)
{
    TSQLUtilisateurBase user;
    // The second name holds a quote, which is escaped in the stored JSON text but not in the
    // parsed value.
    user.GroupesVKR.Document() = nlohmann::json::parse(R"(["ABC","x\"y"])");
    EXPECT_FALSE(user.IsInGroupe("AB"));
    EXPECT_FALSE(user.IsInGroupe("BC"));
    // This text runs from the first name into the second in the serialized list, so a search of
    // the raw text could find it. Comparing element by element does not.
    EXPECT_FALSE(user.IsInGroupe("ABC\",\"X"));
    EXPECT_TRUE(user.IsInGroupe("abc"));
    EXPECT_TRUE(user.AddGroupe("AB"));
    // "AB" is already there, so the second call returns true without adding: the list below has
    // three names and not four.
    EXPECT_TRUE(user.AddGroupe("ab"));
    // Names come back in upper case, whatever the case they were stored or added in.
    EXPECT_EQ(user.GetGroupes(), (std::vector<std::string>{"ABC", "X\"Y", "AB"}));
    EXPECT_TRUE(user.DelGroupe("Ab"));
    // Removing a name that is not in the list is a success too. Of the three names, just "AB" has
    // gone, which leaves two.
    EXPECT_TRUE(user.DelGroupe("absent"));
    EXPECT_EQ(user.CountGroupes(), 2);
}

TEST_F(UtilisateurBaseTest, AListThatIsNoArrayIsResetBeforeUse)
{
    for (const char* stored : {"", "null", R"({"a":1})", "42"}) {
        TSQLUtilisateurBase user;
        // The parser throws on text that holds no value, so that entry becomes a default document,
        // which is JSON null.
        user.GroupesVKR.Document() = *stored == '\0' ? nlohmann::json() : nlohmann::json::parse(stored);
        EXPECT_TRUE(user.AddGroupe("G1")) << stored;
        EXPECT_EQ(user.GroupesVKR.Document().dump(), R"(["G1"])") << stored;
    }
}

// Two users, each named by two rows of a table that cascades from the users.
struct BaseDeuxUtilisateurs {
    BaseDeuxUtilisateurs()
    {
        auto model = std::make_shared<const TSQLModel>(
            std::vector<const ClassDescriptor*>{&TSQLAuthGroup::StaticClass(),
                                                &TSQLUtilisateurBase::StaticClass(),
                                                &TSQLExercices::StaticClass(), &TSQLSecteur::StaticClass(),
                                                &TSQLParametreGeneration::StaticClass()},
            "root");
        rest_ = std::make_unique<TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        rest_->CreateMissingTables();
        for (const char* suid : {"SUID-A", "SUID-B"}) {
            TSQLUtilisateurBase user;
            user.LogonName = std::string(suid) + "@asso.fr";
            user.SUID = suid;
            // Add fills in the ID of the record it is given; the parameter rows below use it to
            // name their user.
            ids_.push_back(rest_->Add(user));
            for (int n = 0; n < 2; ++n) {
                TSQLParametreGeneration parametre;
                parametre.Utilisateur.value = user.ID;
                rest_->Add(parametre);
            }
        }
    }

    // Lists what is left as text, users first and then parameter rows with the user ID they hold.
    // The tests compare whole vectors, so this order is part of the expected values.
    std::vector<std::string> Remaining()
    {
        std::vector<std::string> rows;
        for (const auto& row : rest_->RetrieveList(TSQLUtilisateurBase::StaticClass(), {}, {})) {
            rows.push_back(dynamic_cast<const TSQLUtilisateurBase&>(*row).SUID);
        }
        for (const auto& row : rest_->RetrieveList(TSQLParametreGeneration::StaticClass(), {}, {})) {
            const auto id = dynamic_cast<const TSQLParametreGeneration&>(*row).Utilisateur.value;
            rows.push_back("param of " + std::to_string(id));
        }
        return rows;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<TSQLRestLocal> rest_;
    std::vector<TID> ids_;
};

TEST(EffaceUtilisateurTest, DeletesTheUserAndTheRowsThatNameHimOnly)
{
    // The users get the IDs 1 and 2 in the order they are added. Deleting SUID-A must take both
    // "param of 1" rows along and leave the two of user 2.
    const std::vector<std::string> seulB{"SUID-B", "param of 2", "param of 2"};
    const std::vector<std::string> tous{"SUID-A",     "SUID-B",     "param of 1",
                                        "param of 1", "param of 2", "param of 2"};
    struct Case {
        const char* name;
        std::function<void(BaseDeuxUtilisateurs&)> efface;
        std::vector<std::string> expected;
    };
    const auto parSUID = [](const char* suid) {
        return [suid](BaseDeuxUtilisateurs& b) {
            // The explicit std::string selects the overload that takes a SUID; the "by ID" case
            // passes a TID and reaches the other one.
            TSQLUtilisateurBase::EffaceUtilisateur(*b.rest_, std::string(suid));
        };
    };
    const std::vector<Case> cases{
        {"by SUID", parSUID("SUID-A"), seulB},
        {"by ID",
         [](BaseDeuxUtilisateurs& b) { TSQLUtilisateurBase::EffaceUtilisateur(*b.rest_, b.ids_[0]); }, seulB},
        {"unknown SUID", parSUID("SUID-C"), tous},
        {"SUID is matched exactly", parSUID("SUID-%"), tous},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new base for each case, because the deletion of one case would change what the next
        // one starts from.
        BaseDeuxUtilisateurs base;
        c.efface(base);
        EXPECT_EQ(base.Remaining(), c.expected);
    }
}

} // namespace
} // namespace ardela::data

namespace ardela::data {
namespace {

class UtilisateurBaseStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto model = std::make_shared<const TSQLModel>(
            std::vector<const ClassDescriptor*>{&TSQLAuthGroup::StaticClass(),
                                                &TSQLUtilisateurBase::StaticClass()},
            "root");
        rest_ = std::make_unique<TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        rest_->CreateMissingTables();
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<TSQLRestLocal> rest_;
};

TEST_F(UtilisateurBaseStoreTest, CopyForwardSettingsAndParamsAreWrittenAloneAndReadBack)
{
    TSQLUtilisateurBase user;
    user.LogonName = "marie@asso.fr";
    user.InitDefaultValues();
    EXPECT_EQ(
        user.GetInfoRecopie(ListeEcran::LE_Recette).ToJson().dump(),
        R"({"Analytique":true,"AutoPointerDateValeur":false,"DateOperation":true,"DateValeur":false,)"
        R"("Deverouille":false,"InfoComp":false,"Libelle":true,"Montant":false,"NatureFormeDon":false,)"
        R"("Pointer":false,"PointerDateValeur":false,"Poste":true,"Tresorerie":true,"Verouille":true})");
    rest_->Add(user);
    // another copy of the row saves first: the session's older copy still writes its own
    // columns, and leaves the other's
    TSQLUtilisateurBase autre;
    ASSERT_TRUE(rest_->Retrieve(user.ID, autre));
    autre.DisplayName = "Marie";
    rest_->Update(autre, {"DisplayName"});

    // Changed in memory only. If one of the saves below wrote the whole row, this text would
    // replace "Marie".
    user.DisplayName = "not written";
    // The getter returns a reference into the record, so the assignment changes the column that
    // InfoRecopieSave writes.
    user.GetInfoRecopie(ListeEcran::LE_Virement).Montant = true;
    TInfoComptableCopy multi;
    multi.NatureFormeDon = true;
    user.SetInfoRecopie(ListeEcran::LE_MultiligneEdit, multi);
    user.InfoRecopieSave(*rest_);
    TInfoUtilisateur params;
    params.EcranTableauFichier = "budget.xlsx";
    params.CouleurRGPDObligatoire = 0x123456;
    // Day 45000 at noon: one half has an exact binary form, so the value read back can be compared
    // for equality.
    params.DernierAffichageMessageRGPD = foundation::TDateTime(45000.5);
    user.SetParams(*rest_, params);

    TSQLUtilisateurBase read;
    ASSERT_TRUE(rest_->Retrieve(user.ID, read));
    EXPECT_EQ(read.DisplayName, "Marie");
    EXPECT_TRUE(read.InfoRecopie_Virement.Montant);
    // Poste keeps the value that InitDefaultValues gave it: changing Montant did not rebuild the
    // other flags.
    EXPECT_TRUE(read.InfoRecopie_Virement.Poste);
    EXPECT_EQ(read.InfoRecopie_MultiligneEdit, multi);
    EXPECT_EQ(read.InfoRecopie_Recette, TInfoComptableCopy::DefaultValues());
    EXPECT_EQ(read.Params, params);

    std::uint32_t nominative = 0;
    std::uint32_t obligatoire = 0;
    std::uint32_t les2 = 0;
    TSQLUtilisateurBase::GetCouleursRGPDUtilisateur(&read, nominative, obligatoire, les2);
    // The nominative colour was never set and holds 0, which the getter replaces by a built-in
    // colour. The obligatory one was set and comes back unchanged.
    EXPECT_EQ(nominative, 0xD2DBC4U);
    EXPECT_EQ(obligatoire, 0x123456U);
    EXPECT_EQ(les2, 0x8F8FDAU);
}

TEST(InfoUtilisateurTest, MembersOfAnotherTypeOrOutOfRangeKeepTheirDefault)
{
    // 4294967296 is 2^32, one more than 32 unsigned bits hold, and -1 is below their range. The
    // others have the wrong JSON type: a string for a number, a number for a boolean, a number for
    // a string.
    const auto info = TInfoUtilisateur::FromJson(nlohmann::json::parse(
        R"({"CouleurRGPDNominative":-1,"CouleurRGPDObligatoire":4294967296,"EcranTableauType":"3",)"
        R"("Ecriture_AfficheNPlus1":1,"EcranTableauFichier":7,"CouleurRGPDNominativeObligatoire":255})"));
    EXPECT_EQ(info.CouleurRGPDNominative, 0U);
    EXPECT_EQ(info.CouleurRGPDObligatoire, 0U);
    EXPECT_EQ(info.EcranTableauType, 0);
    EXPECT_FALSE(info.Ecriture_AfficheNPlus1);
    EXPECT_EQ(info.EcranTableauFichier, "");
    // The one valid member is still read: a bad neighbour costs its own value and not the whole
    // object.
    EXPECT_EQ(info.CouleurRGPDNominativeObligatoire, 255U);
    // An array instead of an object gives the plain default-constructed value.
    EXPECT_EQ(TInfoComptableCopy::FromJson(nlohmann::json::array()), TInfoComptableCopy());
}

} // namespace
} // namespace ardela::data
