// The directory's records over a local directory base: lookups that add at most one row, the
// identifiers drawn on write, the filters, the address check, the sectors and the where-clause
// of a list of bases read back as data.
#include "data/model/records_directory.h"

#include "data/model/model_ardela.h"
#include "data/stores/sql_rest_local.h"
#include "data/stores/util_synopse.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

// GoogleTest builds a new fixture object for each test, so a test may count rows and rely on what
// it added itself without seeing rows of another test. The tables exist before the test body
// starts.
class RecordsDirectoryTest : public ::testing::Test {
protected:
    RecordsDirectoryTest()
        : rest_((folder_.path() / "root.s3db").string(),
                std::shared_ptr<const TSQLModel>(CreateDirectoryModel("root")))
    {
        rest_.CreateMissingTables();
    }

    // An empty clause with no bound values loads the whole table as records, which is fine for the
    // few rows a test writes.
    std::size_t Count(const ClassDescriptor& table) { return rest_.RetrieveList(table, "", {}).size(); }

    // Must stay declared before rest_: members are built in this order and the store's path comes
    // from folder_. On destruction the order is reversed, so the store goes before its folder.
    ardela::testing::TempFolder folder_;
    TSQLRestLocal rest_;
};

TEST_F(RecordsDirectoryTest, TheDirectoryModelKeepsTheBackOfficeTablesFirst)
{
    const auto vkr = CreateModelVKR("root");
    const auto directory = CreateDirectoryModel("root");
    ASSERT_EQ(directory->TablesCount(), vkr->TablesCount() + 5);
    // Comparing index by index, after the count of five more tables, proves that the additional
    // ones come last: a table inserted among the first would shift the names after it and fail
    // here.
    for (std::size_t t = 0; t < vkr->TablesCount(); ++t) {
        EXPECT_EQ(directory->Props(t).SQLTableName(), vkr->Props(t).SQLTableName());
    }
}

TEST_F(RecordsDirectoryTest, LookupsThatAddAddOnceAndSayWhat)
{
    const TID type = TSQLTypestructure::Add(rest_, "Paroisse", TypeStructureNav::TypenavParoisse);
    // The second call passes another navigation type and still gets the first identifier, so the
    // name alone finds the row.
    EXPECT_EQ(TSQLTypestructure::Add(rest_, "Paroisse", TypeStructureNav::NonKELVRA), type);
    EXPECT_EQ(Count(TSQLTypestructure::StaticClass()), 1u);

    std::string mess;
    const TID groupe = TSQLGroupe::AddUpdateIfNew(rest_, "Trésoriers", 7, 2, mess, "");
    // The message carries the new identifier on creation. When an existing group is found it comes
    // back empty, even though the string passed in still held the earlier text.
    EXPECT_EQ(mess, "Création du groupe Trésoriers (Id=" + std::to_string(groupe) + ")");
    // without a directory key: the group of that structure and type, whatever its name
    EXPECT_EQ(TSQLGroupe::AddUpdateIfNew(rest_, "Autre nom", 7, 2, mess, ""), groupe);
    EXPECT_EQ(mess, "");
    // with one: the key decides
    const TID parKey = TSQLGroupe::AddUpdateIfNew(rest_, "Trésoriers", 7, 2, mess, "K9");
    EXPECT_NE(parKey, groupe);
    // Name, structure and type all differ from the row created with K9, yet that row is returned:
    // a key that is found outweighs the other arguments.
    EXPECT_EQ(TSQLGroupe::AddUpdateIfNew(rest_, "x", 8, 3, mess, "K9"), parKey);

    // The pair of user 4 and this group finds the membership, so repeating the call returns the
    // same row with an empty message instead of adding a second one.
    const TID membre = TSQLUtilisateur_groupe::AddUpdateIfNew(rest_, 4, groupe, mess);
    EXPECT_EQ(mess, "Ajout de l'utilisateur au groupe");
    EXPECT_EQ(TSQLUtilisateur_groupe::AddUpdateIfNew(rest_, 4, groupe, mess), membre);
    EXPECT_EQ(mess, "");
    EXPECT_EQ(Count(TSQLUtilisateur_groupe::StaticClass()), 1u);
}

TEST_F(RecordsDirectoryTest, StructuresAndUsersGetTheirSuidOnWriteAddressesDoNot)
{
    TSQLStructure structure;
    rest_.Add(structure);
    TSQLUtilisateur first;
    first.LogonName = "a@asso.fr";
    rest_.Add(first);
    TSQLUtilisateur second;
    second.LogonName = "b@asso.fr";
    // An identifier that is already set must survive the write; only an empty one is drawn.
    second.SUID = "GIVEN";
    rest_.Add(second);
    TSQLAdresse adresse;
    rest_.Add(adresse);

    TSQLStructure readStructure;
    TSQLUtilisateur readFirst;
    TSQLAdresse readAdresse;
    // The records are read back so that the checks bear on what was stored, not on what Add may
    // have left in the objects.
    ASSERT_TRUE(rest_.Retrieve(structure.ID, readStructure));
    ASSERT_TRUE(rest_.Retrieve(first.ID, readFirst));
    ASSERT_TRUE(rest_.Retrieve(adresse.ID, readAdresse));
    EXPECT_EQ(readStructure.SUID.size(), 16u);
    EXPECT_EQ(readFirst.SUID.size(), 16u);
    EXPECT_EQ(second.SUID, "GIVEN");
    EXPECT_EQ(readAdresse.SUID, "");
}

TEST_F(RecordsDirectoryTest, FiltersCleanEmailsAndTownsAndTheAddressMustExist)
{
    TSQLStructure structure;
    // Spaces around the address and around the @ are both removed. The call still returns false
    // because of the billing address, which shows that the cleaned value is left in the record
    // even when validation fails.
    structure.Email = " contact @ asso.fr ";
    structure.EmailFacturation = "pas une adresse";
    std::string message;
    EXPECT_FALSE(FiltreValideRecord(structure, false, message));
    EXPECT_EQ(structure.Email, "contact@asso.fr");
    // An empty billing address is accepted, so the field is optional while a filled one must look
    // like an address.
    structure.EmailFacturation.clear();
    EXPECT_TRUE(FiltreValideRecord(structure, false, message)) << message;

    TSQLAdresse adresse;
    adresse.Ville = "Strasbourg";
    EXPECT_TRUE(FiltreValideRecord(adresse, false, message));
    EXPECT_EQ(adresse.Ville, "STRASBOURG");
    // The row is needed by the last check below, and it also gives the refused texts a table that
    // is not empty.
    rest_.Add(adresse);

    EXPECT_FALSE(TSynValidateIsValidAdresse::Process(rest_, "0", message));
    EXPECT_EQ(message, "L'adresse \"0\" n'existe pas");
    // The text must be a plain identifier. Evaluated as a condition it would match the address
    // just added, so a false result shows it is not.
    EXPECT_FALSE(TSynValidateIsValidAdresse::Process(rest_, "1 OR 1=1", message));
    EXPECT_TRUE(TSynValidateIsValidAdresse::Process(rest_, std::to_string(adresse.ID), message));
}

TEST_F(RecordsDirectoryTest, BasesByIdentifierAndTitle)
{
    TSQLBase base;
    base.SUID = "B1";
    base.Titre = "Paroisse Saint-Jean";
    rest_.Add(base);
    EXPECT_EQ(TSQLBase::RetreiveID(rest_, "B1"), base.ID);
    // An unknown and an empty identifier both give 0, and 0 in turn gives an empty title, so
    // callers can chain the two lookups without a test in between.
    EXPECT_EQ(TSQLBase::RetreiveID(rest_, "B2"), 0);
    EXPECT_EQ(TSQLBase::RetreiveID(rest_, ""), 0);
    EXPECT_EQ(TSQLBase::RetreiveTitreFromID(rest_, base.ID), "Paroisse Saint-Jean");
    EXPECT_EQ(TSQLBase::RetreiveTitreFromID(rest_, 0), "");
}

TEST_F(RecordsDirectoryTest, TheClauseOfTheBasesIsReadAsDataOnly)
{
    // Writing then reading must give back the same list in the same order. The empty list returns
    // as an empty vector, not as nullopt, so its clause cannot be the empty text, which is refused
    // below.
    for (const std::vector<TID>& ids : {std::vector<TID>{}, {3}, {3, 7, 12}}) {
        EXPECT_EQ(TSQLBase::BaseIdsOfWhere(TSQLBase::WhereOfBaseIds(ids)), ids);
    }
    EXPECT_EQ(TSQLBase::WhereOfBaseIds({3, 7}), "ID IN (:(3):,:(7):)");
    // Only the exact written form is read: an addition, a missing marker, a trailing comma, a
    // sign, quotes or lower case each give nullopt. The last number has 20 digits and exceeds 64
    // bits, so it is refused rather than wrapped.
    for (const char* other :
         {"", "1=1", "ID IN (:(3):) OR 1=1", "ID IN (3)", "ID IN (:(3):,)", "ID IN (:(-3):)", "ID IN (:(3)",
          "ID IN (:('3'):)", "id in (:(3):)", "ID IN (:(3):):", "ID IN (:(99999999999999999999):)"}) {
        EXPECT_EQ(TSQLBase::BaseIdsOfWhere(other), std::nullopt) << other;
    }
}

TEST(RecordsDirectory, SectorAddressLines)
{
    struct Case {
        std::string add1, add2, lieuDit, cp, ville, ligne;
    };
    // Empty parts are skipped together with their separator. Postcode and town form one part
    // joined by a space, so the third case gives "1 place", "Le Bas" and "68000 Colmar" joined by
    // " - ".
    const std::vector<Case> cases = {
        {"", "", "", "", "Colmar", "Colmar"},
        {"", "2 rue Haute", "", "68000", "", "2 rue Haute - 68000"},
        {"1 place", "", "Le Bas", "68000", "Colmar", "1 place - Le Bas - 68000 Colmar"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        TSQLSecteur secteur;
        secteur.add1 = c.add1;
        secteur.add2 = c.add2;
        secteur.LieuDit = c.lieuDit;
        secteur.CP = c.cp;
        secteur.Ville = c.ville;
        EXPECT_EQ(secteur.AdresseLigne(), c.ligne);
    }
}

TEST(RecordsDirectory, ANewSectorTableHoldsTheWholeOrganisationOnly)
{
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "base.s3db").string(),
                       std::shared_ptr<const TSQLModel>(CreateModelArdela("base")));
    rest.CreateMissingTables();
    TSQLSecteur::InitializeTable(rest);
    // The repeated call must leave the table as it is: one row is expected afterwards, with
    // identifier 1.
    TSQLSecteur::InitializeTable(rest);
    const auto secteurs = rest.RetrieveList(TSQLSecteur::StaticClass(), "", {});
    ASSERT_EQ(secteurs.size(), 1u);
    EXPECT_EQ(secteurs[0]->ID, 1);
    EXPECT_EQ(TSQLSecteur::GetNom(rest, 1), "Tous les secteurs");
    TSQLSecteur meme;
    meme.Nom = "Tous les secteurs";
    // A second sector with the same name is refused by an exception, whose type the test leaves
    // open.
    EXPECT_ANY_THROW(rest.Add(meme));
}

} // namespace
} // namespace ardela::data
