/*
 * Opens a temporary base holding one user, two sectors and three rights rows, then checks what a
 * request context built from JSON text takes from it. The fixture refills the base for each of its
 * tests, while the stand-alone context at the end is built with no store at all.
 */
#include "session/users/fw_info.h"

#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

class FwInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto model = std::make_shared<const data::TSQLModel>(
            std::vector<const foundation::ClassDescriptor*>{
                &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
                &data::TSQLSecteur::StaticClass(), &data::TSQLDroitsSecteur::StaticClass()},
            "root");
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        rest_->CreateMissingTables();
        // The table is new, so the two sectors take the IDs 1 and 2 that the rights rows below
        // refer to.
        for (int n = 0; n < 2; ++n) {
            data::TSQLSecteur secteur;
            rest_->Add(secteur);
        }
        data::TSQLUtilisateurBase user;
        user.LogonName = "rose@asso.fr";
        user.SUID = "R1";
        user.AddGroupe("G1");
        rest_->Add(user);
        // Against a request of R1 on sector 2, the first row matches both, the second differs by
        // its sector and the third by its holder, G1, a group of the same user. Just daExportData
        // may come out.
        for (const auto& [suid, secteur, admin] : std::vector<std::tuple<std::string, TID, TDroitsAdmin>>{
                 {"R1", 2, {TDroitAdmin::daExportData}},
                 {"R1", 1, {TDroitAdmin::daSauvegarde}},
                 {"G1", 2, {TDroitAdmin::daImportData}}}) {
            ardela::testing::AddRights(*rest_, secteur, {.Admin = admin}, suid);
        }
    }

    // Declared before the store, so destroyed after it: the base goes before its folder.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
};

TEST_F(FwInfoTest, ARequestGetsTheUsersOwnRightsOnItsSectorOnly)
{
    const auto info = Tfw_Info::CreateFrom(
        *rest_,
        R"({"SUIDBase":"B1","Exercice":2025,"Secteur":2,"LogonName":"rose@asso.fr","UserSUID":"R1"})");
    EXPECT_EQ(info->SUIDBase, "B1");
    EXPECT_EQ(info->Exercice, 2025);
    EXPECT_EQ(info->Utilisateur->SUID, "R1");
    EXPECT_EQ(info->DroitsAdmin, (TDroitsAdmin{TDroitAdmin::daExportData}));
    EXPECT_TRUE(info->IsVraiUtilisateur);
}

TEST_F(FwInfoTest, AnUnknownOrPatternLogonHasNoRights)
{
    for (const char* logon : {"inconnu@asso.fr", "%", "rose@asso.f_"}) {
        const auto info =
            Tfw_Info::CreateFrom(*rest_, std::string(R"({"Secteur":2,"LogonName":")") + logon + R"("})");
        // The user object is present even when nobody was found; ID 0 tells the difference.
        EXPECT_EQ(info->Utilisateur->ID, 0) << logon;
        EXPECT_TRUE(info->DroitsAdmin.Empty()) << logon;
    }
    EXPECT_THROW(Tfw_Info::CreateFrom(*rest_, "[]"), ErrorDroits);
    EXPECT_THROW(Tfw_Info::CreateFrom(*rest_, R"({"Secteur":"2"})"), ErrorDroits);
}

TEST(FwInfoBidonTest, TheStandAloneContextIsAdminWithoutRow)
{
    const auto info = Tfw_Info::CreateBidon();
    EXPECT_EQ(info->LogonName, "admin");
    EXPECT_FALSE(info->IsVraiUtilisateur);
    EXPECT_EQ(info->Utilisateur, nullptr);
    EXPECT_EQ(info->Secteur, 0);
}

} // namespace
} // namespace ardela::session
