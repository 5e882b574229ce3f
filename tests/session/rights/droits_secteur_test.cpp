/*
 * Checks how rights stored per holder and sector become the effective rights of a user, how they
 * are written as JSON or text, and how a JSON request changes them. A stored row ties the SUID of
 * a user or a group to one sector. Sector 1 is special: its administration rights count in the
 * other sectors too, while its file and accounting rights do not. The first fixture fills a base
 * on disk with rows and reads the unions back; the second sends requests through SetDroits and
 * then checks both the rows and the audit trail.
 */
#include "session/rights/droits_secteur.h"

#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "testing/data/audit_test_base.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using DA = TDroitAdmin;
using DC = TDroitCompta;
using DF = TDroitFichier;

// Each test starts from a fresh base file with three sectors and no rights.
class DroitsSecteurTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto model = std::make_shared<const data::TSQLModel>(
            std::vector<const foundation::ClassDescriptor*>{
                &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
                &data::TSQLSecteur::StaticClass(), &data::TSQLDroitsSecteur::StaticClass()},
            "root");
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        // The tables must exist before the sectors below can be added.
        rest_->CreateMissingTables();
        // In an empty table the three sectors get the IDs 1, 2 and 3, the numbers that the tests
        // use.
        for (int n = 0; n < 3; ++n) {
            data::TSQLSecteur secteur;
            rest_->Add(secteur);
        }
    }

    // Adds one rights row. The SUID may be a user's or a group's, as both kinds of holder share
    // the same table.
    void Grant(const std::string& suid, TID secteur, TDroitsFichier fichier, TDroitsCompta compta,
               TDroitsAdmin admin)
    {
        ardela::testing::AddRights(*rest_, secteur, {fichier, compta, admin}, suid);
    }

    // Declared before rest_, so the base is closed before its folder is removed.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
};

// One call of UpdateDroits for U1: groupes holds the SUIDs of the groups passed with it, and the
// three sets are the expected union.
struct UnionCase {
    const char* name;
    TID secteur;
    std::vector<std::string> groupes;
    TDroitsFichier fichier;
    TDroitsCompta compta;
    TDroitsAdmin admin;
};

TEST_F(DroitsSecteurTest, EffectiveRightsAreTheUnionOfUserGroupsAndSectorOneAdmin)
{
    Grant("U1", 1, {DF::dfLecture}, {DC::dcEdition}, {DA::daSauvegarde});
    Grant("U1", 3, {DF::dfEdition}, {DC::dcLecture}, {DA::daExportData});
    Grant("G1", 3, {DF::dfMailing}, {}, {});
    Grant("G1", 1, {}, {DC::dcAjout}, {DA::daPisteAudit});
    Grant("G2", 2, {DF::dfAjout}, {}, {});
    // For sector 3 with G1, the file rights join dfEdition of U1 and dfMailing of G1. The
    // administration rights add daSauvegarde and daPisteAudit from the two sector 1 rows to
    // daExportData. The dcAjout that G1 holds on sector 1 stays out. For sector 2, U1 has no row,
    // so dfAjout comes from G2 and daSauvegarde from U1's row on sector 1.
    const std::vector<UnionCase> cases = {
        {"own rows, sector 1", 1, {}, {DF::dfLecture}, {DC::dcEdition}, {DA::daSauvegarde}},
        {"sector 3 takes only the admin rights of sector 1",
         3,
         {},
         {DF::dfEdition},
         {DC::dcLecture},
         {DA::daExportData, DA::daSauvegarde}},
        {"a group adds its rows and its sector-1 admin rights",
         3,
         {"G1"},
         {DF::dfEdition, DF::dfMailing},
         {DC::dcLecture},
         {DA::daExportData, DA::daSauvegarde, DA::daPisteAudit}},
        {"a group of another sector adds nothing",
         3,
         {"G2"},
         {DF::dfEdition},
         {DC::dcLecture},
         {DA::daExportData, DA::daSauvegarde}},
        {"a sector without own rows", 2, {"G2"}, {DF::dfAjout}, {}, {DA::daSauvegarde}},
    };
    for (const auto& c : cases) {
        const auto droits = DroitsSecteur::UpdateDroits(*rest_, "U1", c.groupes, c.secteur);
        // The result carries the user's SUID even when some or all of its rights come from a
        // group.
        EXPECT_EQ(droits.SUIDUtilisateurBase, "U1") << c.name;
        EXPECT_EQ(droits.DroitsFichier, c.fichier) << c.name;
        EXPECT_EQ(droits.DroitsCompta, c.compta) << c.name;
        EXPECT_EQ(droits.DroitsAdmin, c.admin) << c.name;
    }
    // A holder without a row gets empty rights, not an error.
    EXPECT_TRUE(DroitsSecteur::UpdateDroits(*rest_, "nobody", {}, 3).DroitsAdmin.Empty());
}

TEST_F(DroitsSecteurTest, AdminRightsAndAdministratorReadSectorOne)
{
    Grant("U1", 1, {}, {}, {DA::daGestionUtilisateur});
    // The same right on sector 2 does not make U2 an administrator; isAdministrateur looks at
    // sector 1.
    Grant("U2", 2, {}, {}, {DA::daGestionUtilisateur});
    data::TSQLUtilisateurBase user;
    user.LogonName = "u1@asso.fr";
    user.SUID = "U1";
    // The group is named g1 here and its rights are stored under G1. The last expectation below
    // holds only if the two are matched.
    user.AddGroupe("g1");
    rest_->Add(user);
    Grant("G1", 1, {}, {}, {DA::daImportData});
    EXPECT_TRUE(DroitsSecteur::isAdministrateur(*rest_, "U1"));
    EXPECT_FALSE(DroitsSecteur::isAdministrateur(*rest_, "U2"));
    EXPECT_FALSE(DroitsSecteur::isAdministrateur(*rest_, "U3"));
    EXPECT_EQ(droits_json::FromJson<DA>(DroitsSecteur::GetAdminAsJSON(*rest_, "U1", false)),
              (TDroitsAdmin{DA::daGestionUtilisateur}));
    // With true, the sector 1 administration rights of the user's groups are added; with false,
    // the user's own row alone counts.
    EXPECT_EQ(droits_json::FromJson<DA>(DroitsSecteur::GetAdminAsJSON(*rest_, "U1", true)),
              (TDroitsAdmin{DA::daGestionUtilisateur, DA::daImportData}));
}

TEST_F(DroitsSecteurTest, RightsBySectorListEverySectorWithTheSectorOneAdminRights)
{
    Grant("U1", 1, {}, {}, {DA::daPisteAudit});
    Grant("U1", 3, {DF::dfLecture}, {DC::dcAjout}, {DA::daImportData});
    // The user has rows on sectors 1 and 3, yet three elements are expected. "Admin" is the same
    // everywhere and comes from sector 1, so daImportData, granted on sector 3, does not show.
    const auto secteurs = DroitsSecteur::GetBySecteurs(*rest_, "U1");
    ASSERT_EQ(secteurs.size(), 3U);
    for (const auto& element : secteurs) {
        EXPECT_EQ(droits_json::FromJson<DA>(element.at("Admin")), (TDroitsAdmin{DA::daPisteAudit}));
    }
    EXPECT_EQ(secteurs[1].at("ID"), 2);
    // A sector without a row for the user still has a "Droits" object, with 0 as its row ID.
    EXPECT_EQ(secteurs[1].at("Droits").at("ID"), 0);
    // This 2 is the ID of the rights row, the second one added, and not that of the sector.
    EXPECT_EQ(secteurs[2].at("Droits").at("ID"), 2);
    EXPECT_EQ(droits_json::FromJson<DF>(secteurs[2].at("Droits").at("Fichier")),
              (TDroitsFichier{DF::dfLecture}));
    EXPECT_EQ(droits_json::FromJson<DC>(secteurs[2].at("Droits").at("Compta")), (TDroitsCompta{DC::dcAjout}));
    // The order of the keys is part of the format: "ID" comes first.
    EXPECT_EQ(std::string(secteurs[0].begin().key()), "ID");
}

TEST(DroitsJsonTest, RightsObjectsListEveryMemberInOrderAndRoundTrip)
{
    // Rights that are not granted are written as false instead of being left out.
    EXPECT_EQ(droits_json::ToJson(TDroitsCompta{DC::dcLecture, DC::dcEdition}).dump(),
              R"({"dcLecture":true,"dcEdition":true,"dcAjout":false,"dcSuppression":false})");
    // The file rights are nine members, bits 0 to 8. 0x155 sets every other bit (0, 2, 4, 6 and 8)
    // and 0x1FF sets all nine, so a right shifted by one place would show.
    for (const auto mask : {0ULL, 1ULL, 0x155ULL, 0x1FFULL}) {
        const auto droits = TDroitsFichier::FromMask(mask);
        EXPECT_EQ(droits_json::FromJson<DF>(droits_json::ToJson(droits)), droits) << mask;
    }
    const auto admin = TDroitsAdmin::All();
    // Goes through the dumped text and a new parse, so the written form is tested as well as the
    // object in memory.
    EXPECT_EQ(droits_json::FromJson<DA>(nlohmann::ordered_json::parse(droits_json::ToJson(admin).dump())),
              admin);
}

TEST(DroitsJsonTest, AGrantIsTheTextTrueInAnyCase)
{
    // "TRUE" and "True" grant; "yes" and the number 1 do not. The unknown member is ignored, but a
    // value that is no object throws.
    const auto parsed = droits_json::FromJson<DA>(nlohmann::ordered_json::parse(
        R"({"daGestionUtilisateur":"TRUE","daGestionSecteur":"yes","daSauvegarde":1,"daRestaure":"True",)"
        R"("daExportData":false,"inconnu":true})"));
    EXPECT_EQ(parsed, (TDroitsAdmin{DA::daGestionUtilisateur, DA::daRestaure}));
    EXPECT_THROW(droits_json::FromJson<DA>(nlohmann::ordered_json::array()), ErrorDroits);
}

TEST(DroitsJsonTest, UserAndSectorFormHoldsTheRowIdFileAndAccountingRights)
{
    TSQLDroitsSecteur row;
    row.ID = 12;
    row.DroitsFichier = {DF::dfVoirEstDonateur};
    row.DroitsCompta = {DC::dcSuppression};
    // The form holds no administration rights. Comparing the dump fixes the order of the keys too.
    EXPECT_EQ(
        DroitsSecteur::DroitsUtilisateurSecteur(row).dump(),
        R"({"ID":12,"Fichier":{"dfLecture":false,"dfLectureConfidentielle":false,"dfLectureComptable":false,)"
        R"("dfEdition":false,"dfAjout":false,"dfSuppression":false,"dfVoirArchive":false,"dfMailing":false,)"
        R"("dfVoirEstDonateur":true},"Compta":{"dcLecture":false,"dcEdition":false,"dcAjout":false,)"
        R"("dcSuppression":true}})");
}

TEST(DroitsTextTest, MissingRightTextsAndTheUnknownNumber)
{
    EXPECT_EQ(GetTextDroitCompta(DC::dcLecture),
              "Voir les saisies comptables de base courante (Compta: Lecture)");
    EXPECT_EQ(GetTextDroitAdmin(DA::daGestionSecteur),
              "Ajouter, supprimer des secteurs(Admin : GestionSecteur)");
    EXPECT_EQ(GetTextDroitSpecifique(TDroitSpecifique::dsDeveloppeur),
              "Fonction réservé au développeur de Ardela Dizuvuzavezi");
    // The file rights run from 0 to 8, so 9 is the first number outside them. It gives a text, not
    // an exception.
    EXPECT_EQ(GetTextDroitFichier(static_cast<DF>(9)), "Erreur droit inconnu");
    EXPECT_EQ(GetTextDroitAdmin(static_cast<DA>(10)), "Erreur droit inconnu");
}

class SetDroitsTest : public data::testing::AuditBase<> {
protected:
    SetDroitsTest() { ardela::testing::AddUser(rest, "marie@asso.fr", "U1"); }

    // Reads the stored row back from the base. If there is none the expectation fails, and the
    // caller goes on with a default row.
    TSQLDroitsSecteur Row(TID secteur)
    {
        TSQLDroitsSecteur row;
        EXPECT_TRUE(rest.Retrieve("SUIDUtilisateurBase=? and Secteur=?", {std::string("U1"), secteur}, row));
        return row;
    }

    // Shortens each audit row to its user and the last word of its description, which names the
    // operation. Without a space, rfind gives npos, which wraps to 0 when 1 is added, and the
    // whole description is kept.
    std::vector<std::string> Audit()
    {
        std::vector<std::string> lines;
        for (const auto& row : rest.RetrieveList(data::TSQLPisteAudit::StaticClass(), {}, {})) {
            const auto& audit = dynamic_cast<const data::TSQLPisteAudit&>(*row);
            lines.push_back(audit.CreatedUser + " " +
                            audit.Description.substr(audit.Description.rfind(' ') + 1));
        }
        return lines;
    }
};

TEST_F(SetDroitsTest, CreatesOrUpdatesTheUserRowOfEachSectorAndAuditsIt)
{
    TSQLDroitsSecteur existant;
    existant.SUIDUtilisateurBase = "U1";
    existant.Secteur.value = 2;
    existant.DroitsFichier = {DF::dfMailing};
    existant.DroitsAdmin = {DA::daSauvegarde};
    existant.DroitsSpecifique = {TDroitSpecifique::dsDeveloppeur};
    // Stored directly and not through SetDroits, so it leaves no line in the audit list expected
    // below.
    rest.Add(existant);

    // Sector 1 has no row yet and gets one; sector 2 has one, which is updated under the same ID.
    // An update replaces the file, accounting and administration sets, so dfMailing and
    // daSauvegarde disappear because the request does not name them. The specific rights are not
    // part of the request and stay.
    EXPECT_TRUE(DroitsSecteur::SetDroits(
        rest, signer,
        R"([{"IDSecteur":1,"DroitsFichier":{"dfLecture":"TRUE","dfEdition":"non"},)"
        R"("DroitsCompta":{"dcEdition":true},"DroitsAdmin":{"daGestionUtilisateur":"TRUE"}},)"
        R"({"IDSecteur":2,"DroitsCompta":{"dcLecture":"true"}}])",
        "U1"));
    const auto un = Row(1);
    EXPECT_EQ(un.DroitsFichier, TDroitsFichier{DF::dfLecture});
    EXPECT_EQ(un.DroitsCompta, TDroitsCompta{DC::dcEdition});
    EXPECT_EQ(un.DroitsAdmin, TDroitsAdmin{DA::daGestionUtilisateur});
    const auto deux = Row(2);
    EXPECT_EQ(deux.ID, existant.ID);
    EXPECT_EQ(deux.DroitsFichier, TDroitsFichier{}) << "an absent set grants nothing";
    EXPECT_EQ(deux.DroitsCompta, TDroitsCompta{DC::dcLecture});
    EXPECT_EQ(deux.DroitsAdmin, TDroitsAdmin{});
    EXPECT_EQ(deux.DroitsSpecifique, TDroitsSpecifique{TDroitSpecifique::dsDeveloppeur});
    EXPECT_EQ(Audit(), (std::vector<std::string>{"marie@asso.fr Create", "marie@asso.fr Update"}));
}

TEST_F(SetDroitsTest, TheResultIsThatOfTheLastElement)
{
    const std::string bon = R"({"IDSecteur":3,"DroitsFichier":{"dfLecture":true}})";
    // The sector must be a JSON number; the text "3" makes the element fail.
    const std::string mauvais = R"({"IDSecteur":"3","DroitsFichier":{"dfLecture":true}})";
    const std::string setMauvais = R"({"IDSecteur":3,"DroitsFichier":[true]})";
    struct Case {
        const char* name;
        std::string demande;
        bool expected;
    };
    // A bad element neither stops the loop nor throws; the next one is still handled and its
    // result replaces the earlier one. The cases share one base, so the row created by the second
    // is there for the later ones.
    const std::vector<Case> cases{
        {"empty request", "[]", false},
        {"bad element first", "[" + mauvais + "," + bon + "]", true},
        {"bad element last", "[" + bon + "," + mauvais + "]", false},
        {"set that is no object", "[" + bon + "," + setMauvais + "]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DroitsSecteur::SetDroits(rest, signer, c.demande, "U1"), c.expected);
    }
    // The refused elements, the one with the unreadable set included, left the row as the good
    // element wrote it.
    EXPECT_EQ(Row(3).DroitsFichier, TDroitsFichier{DF::dfLecture});
    // A request that is no array, or no valid JSON, throws, whereas a bad element inside an array
    // just gives false.
    EXPECT_THROW(DroitsSecteur::SetDroits(rest, signer, R"({"IDSecteur":3})", "U1"), ErrorDroits);
    EXPECT_THROW(DroitsSecteur::SetDroits(rest, signer, "[", "U1"), ErrorDroits);
}

} // namespace
} // namespace ardela::session
