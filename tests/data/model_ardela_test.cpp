/*
 * Checks the table models built by CreateModelArdela and CreateModelVKR: the position of tables,
 * their lookup by name, the lists of table rights and the default fields. The last test goes
 * further: it connects a local connection to a new file with that model, then checks that the 64
 * tables exist and that deleting a parent row takes the rows linked to it along.
 */
#include "data/model_ardela.h"
#include "data/qd_connection.h"
#include "data/records_member_base.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

TEST(ModelArdelaTest, ListsTheSixtyFourTablesInOrder)
{
    const auto model = CreateModelArdela("Compta");
    ASSERT_EQ(model->TablesCount(), 64u);
    EXPECT_EQ(model->Root(), "Compta");
    // The order of the tables is part of the contract. A table inserted at the front would shift
    // each later index by one, and index 63 is the last valid one.
    EXPECT_EQ(model->Props(0).SQLTableName(), "TableDeleted");
    EXPECT_EQ(model->Props(5).SQLTableName(), "Ecriture");
    EXPECT_EQ(model->Props(23).SQLTableName(), "UtilisateurBase");
    EXPECT_EQ(model->Props(40).SQLTableName(), "Exercices");
    EXPECT_EQ(model->Props(63).SQLTableName(), "LienCloud");
    EXPECT_EQ(model->GetTableIndex("personne"), 25);
    EXPECT_EQ(CreateModelVKR("root")->TablesCount(), 5u);
    EXPECT_EQ(CreateModelVKR("root")->Props(3).SQLTableName(), "MailingAdmin");
}

TEST(ModelArdelaTest, KnowsTheRightsListsAndDefaultFields)
{
    const auto model = CreateModelArdela("b");
    EXPECT_EQ(model->GetChampsParDefaut("personne"), "Nom,Prenom,CodePostal,Ville,Email");
    EXPECT_EQ(model->GetChampsParDefaut("Famille"), "ClasserSous,Intitule,CodePostal,Ville,Email");
    // A table that has no default fields gives an empty text.
    EXPECT_EQ(model->GetChampsParDefaut("ecriture"), "");
    EXPECT_TRUE(TSQLArDeLaModel::Contient(model->ListeTableDroitFichier, "Personne"));
    EXPECT_TRUE(TSQLArDeLaModel::Contient(model->ListeTableDroitAdmin, "loggeneration"));
    EXPECT_FALSE(TSQLArDeLaModel::Contient(model->ListeTableDroitCompta, "personne"));
    EXPECT_EQ(model->ListeTableDroitCompta.size(), 16u);
}

TEST(ModelArdelaTest, AMemberBaseIsCreatedFromTheModel)
{
    ardela::testing::TempFolder folder;
    auto connection = TQDConnection::CreateLocal((folder.path() / "membres.s3db").string());
    // The model has to be set before Connect: no other call here creates tables, so the 64 listed
    // below come from connecting with it.
    connection->Model = CreateModelArdela("membres");
    connection->Connect();
    std::vector<std::string> tables;
    connection->ListeTable(tables, false);
    EXPECT_EQ(tables.size(), 64u);

    // deleting a fiscal year deletes its user charts with it
    TSQLExercices year;
    year.Intitule = "2024";
    auto& rest = *connection->RestClient();
    rest.Add(year);
    TSQLPlanComptableOfficielUser account;
    account.Numero = "512";
    // The account refers to the year by its ID, so the year is added first.
    account.Exercice.value = year.ID;
    rest.Add(account);
    rest.Delete(TSQLExercices::StaticClass(), year.ID);
    EXPECT_EQ(connection->TableRecordCount("PlanComptableOfficielUser", ""), 0);
}

} // namespace
} // namespace ardela::data
