/*
 * Checks the data model against real databases in a temporary folder: which tables it lists and in
 * what order, and which columns, indexes and delete rules a store gets from it. A model is created
 * by name and handed to a connection or a local store, which then makes its missing tables. The
 * expected lists are written out in full, so adding or moving a table or column means changing
 * them here as well.
 */
#include "data/model/model_ardela.h"

#include "data/connection/qd_connection.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

// Positions count from 0, so the 64 tables end at Props(63). Sampling a few positions along the
// list shows a table inserted or moved between them, which the count alone would not show for a
// move.
TEST(ModelArdelaTest, ListsTheSixtyFourTablesInOrder)
{
    const auto model = CreateModelArdela("Compta");
    ASSERT_EQ(model->TablesCount(), 64u);
    EXPECT_EQ(model->Root(), "Compta");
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
    EXPECT_EQ(model->GetChampsParDefaut("ecriture"), "");
    EXPECT_TRUE(TSQLArDeLaModel::Contient(model->ListeTableDroitFichier, "Personne"));
    EXPECT_TRUE(TSQLArDeLaModel::Contient(model->ListeTableDroitAdmin, "loggeneration"));
    EXPECT_FALSE(TSQLArDeLaModel::Contient(model->ListeTableDroitCompta, "personne"));
    // The count guards the whole list, since the checks by name above look at one entry each.
    EXPECT_EQ(model->ListeTableDroitCompta.size(), 16u);
}

TEST(ModelArdelaTest, AMemberBaseIsCreatedFromTheModel)
{
    // Declared before the connection and so destroyed after it: the database file is let go before
    // its folder goes. The tests below keep the same order.
    ardela::testing::TempFolder folder;
    auto connection = TQDConnection::CreateLocal((folder.path() / "membres.s3db").string());
    // The model must be set before Connect, which creates the tables from it.
    connection->Model = CreateModelArdela("membres");
    connection->Connect();
    std::vector<std::string> tables;
    connection->ListeTable(tables, false);
    EXPECT_EQ(tables.size(), 64u);

    // deleting a fiscal year deletes its user charts with it
    TSQLExercices year;
    year.Intitule = "2024";
    auto& rest = *connection->RestClient();
    // Add fills in year.ID, which the account refers to below.
    rest.Add(year);
    TSQLPlanComptableOfficielUser account;
    account.Numero = "512";
    account.Exercice.value = year.ID;
    rest.Add(account);
    // The account is not deleted by hand; the count of 0 afterwards shows that deleting the year
    // took it along.
    rest.Delete(TSQLExercices::StaticClass(), year.ID);
    EXPECT_EQ(connection->TableRecordCount("PlanComptableOfficielUser", ""), 0);
}

TEST(ModelArdelaTest, TheAuditTrailIsIndexedOnANewOrAnOlderBase)
{
    ardela::testing::TempFolder folder;
    const auto path = (folder.path() / "membres.s3db").string();
    // These four are dropped below to imitate an older base; the full list adds the ones on
    // Exercice and version, which stay in place.
    const std::vector<std::string> declared{"NDXPisteAuditAction", "NDXPisteAuditCode",
                                            "NDXPisteAuditCreatedDate", "NDXPisteAuditCreatedUser"};
    const std::vector<std::string> all{"NDXPisteAuditAction",      "NDXPisteAuditCode",
                                       "NDXPisteAuditCreatedDate", "NDXPisteAuditCreatedUser",
                                       "NDXPisteAuditExercice",    "NDXPisteAuditversion"};
    // "unique" is quoted because it is an SQL keyword. Unique indexes are left out, and sorting by
    // name makes the answer comparable with the lists.
    const auto indexes = [](TSQLRestLocal& rest) {
        return rest.DB().FirstColumnTexts(
            "SELECT name FROM pragma_index_list('PisteAudit') WHERE NOT \"unique\" ORDER BY name");
    };
    {
        // The block closes this store before the same file is opened again as the older base.
        TSQLRestLocal rest(path, CreateModelArdela("membres"));
        rest.CreateMissingTables();
        EXPECT_EQ(indexes(rest), all);
        for (const auto& index : declared) {
            rest.Execute("DROP INDEX " + index);
        }
    }
    TSQLRestLocal older(path, CreateModelArdela("membres"));
    // The tables exist already, so this call shows that missing indexes are added to existing
    // tables and not just to new ones.
    older.CreateMissingTables();
    EXPECT_EQ(indexes(older), all);
}

TEST(ModelArdelaTest, TheUsersOfABaseAreFoundByTheirUniqueLogon)
{
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "membres.s3db").string(), CreateModelArdela("membres"));
    rest.CreateMissingTables();
    // The comparison covers the order of the columns as well as their names.
    EXPECT_EQ(rest.DB().ColumnNames("UtilisateurBase"),
              (std::vector<std::string>{"ID",
                                        "LogonName",
                                        "DisplayName",
                                        "PasswordHashHexa",
                                        "GroupRights",
                                        "Data",
                                        "SUID",
                                        "Code",
                                        "Connected",
                                        "LastConnect",
                                        "GroupesVKR",
                                        "version",
                                        "InfoRecopie_Virement",
                                        "InfoRecopie_Recette",
                                        "InfoRecopie_Depense",
                                        "InfoRecopie_Multiligne",
                                        "InfoRecopie_MultiligneEdit",
                                        "NomFichierSignature",
                                        "TexteSignatureCourriel",
                                        "ListeAliasValide",
                                        "Params"}));
    TSQLUtilisateurBase rose;
    rose.LogonName = "rose@exemple.fr";
    rose.SUID = "5F3A00C1";
    rest.Add(rose);
    TSQLUtilisateurBase found;
    ASSERT_TRUE(rest.Retrieve("LogonName=?", {foundation::Value("rose@exemple.fr")}, found));
    EXPECT_EQ(found.SUID, "5F3A00C1");
    // The twin repeats the logon but not the SUID, so the refusal can be put down to the logon.
    TSQLUtilisateurBase twin;
    twin.LogonName = "rose@exemple.fr";
    EXPECT_ANY_THROW(rest.Add(twin)) << "a logon belongs to one user";
}

TEST(ModelArdelaTest, PersonsAndFamiliesShareTheAddressAndItsGeocoding)
{
    // Both tables must begin with these columns in this order; the columns of their own follow.
    // Each name ends with a comma, the last one too, because the loop below writes the names that
    // way.
    const std::string shared =
        "Created,Modified,Signature,Data,Datecreation,Datecreationfiche,Datemodification,"
        "EnvoiCerfaByMail,AutoriseMailing,AutoriseSMS,StatusErreur,DateFinConservation,"
        "DroitOubli,Fusionne,IDSynchroExterne,Adresse1,Adresse2,Adresse3,Lieudit,CodeRue,"
        "Routage,CodePostal,Ville,Pays,Latitude,Longitude,ScoreAdresse,";
    // one flag per civil year with a donation
    const std::string kCerfa =
        "Cerfa2012,Cerfa2013,Cerfa2014,Cerfa2015,Cerfa2016,Cerfa2017,Cerfa2018,Cerfa2019,Cerfa2020,Cerfa2021,"
        "Cerfa2022,Cerfa2023,Cerfa2024,Cerfa2025,Cerfa2026,";
    // The yearly flags stand in the middle of the own columns, after version and before the last
    // few, so a flag for a further year goes into kCerfa and serves both tables.
    const struct {
        const ClassDescriptor& table;
        std::string own;
    } cases[] = {
        {TSQLPersonne::StaticClass(),
         "Numero,AdresseFamille,Archive,Asupprimer,Cerfafamille,Age,Datenaissance,DateDeces,"
         "DateNaissanceEstimee,Email,Famille,Faxperso,Faxprof,Infocompte,Lienfamille,Membreac,Memo,"
         "Memoperso,Nationalite,Nom,Numeromembre,Pasparticulier,Pasrecufiscal,Portable,Portableperso,"
         "Prenom,Profession,Secteur,Sexe,Telperso,Telprof,Titre,version," +
             kCerfa + "PersoJuridique,InfoBanque,"},
        {TSQLFamille::StaticClass(),
         "Numero,Archive,Asupprimer,ClasserSous,CompteTiers,Email,FaxPerso,Intitule,IsEntreprise,Memo,"
         "MemoPerso,Portable,SIREN,sousdossiercompta,CourrielFacturation,TelPerso,Secteur,version," +
             kCerfa + "StatusGestionCerfa,NombreMembre,"},
    };
    for (const auto& c : cases) {
        std::string names;
        for (const auto& column : TSQLRecordProperties::Of(c.table).Columns()) {
            // Joining the names into one string lets a single comparison cover presence, order and
            // surplus columns.
            names += column.Name() + ",";
        }
        EXPECT_EQ(names, shared + c.own) << TSQLRecord::SQLTableNameOf(c.table);
    }
}

} // namespace
} // namespace ardela::data
