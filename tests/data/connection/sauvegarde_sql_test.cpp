/*
 * Backs a local base up into one archive file and restores it into a second base, then compares
 * the two. The backup writes one or more SQL scripts into a temporary folder and packs them; the
 * restore runs them on the target connection. The failure tests add broken scripts just before
 * packing and check that the target is left as it was. The archive is the only thing passed from
 * one side to the other, since each side has its own object and connection.
 */
#include "data/connection/sauvegarde_sql.h"

#include "data/connection/qd_connection.h"
#include "foundation/core/value.h"
#include "foundation/platform/program_folders.h"
#include "testing/data/contenu_base.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::data {
namespace {

namespace fs = std::filesystem;
using namespace ardela::data::testing;
using ::testing::HasSubstr;

// A local base with rows and a view, backed up into an archive, restored into an empty base.
class SauvegardeSQLTest : public ::testing::Test {
protected:
    // The environment variable of env_ is already set here, because members are constructed before
    // SetUp runs, so the program folders are initialised with it in place.
    void SetUp() override
    {
        foundation::InitialiseDossiersProgramme();
        source_ = TQDConnection::CreateLocal((dossier_.path() / "source.s3db").string());
        source_->Model = LedgerModelWithUsers();
        source_->Connect();
        TSQLExercice exercice;
        exercice.Intitule = "2024";
        const TID annee = source_->RestClient()->Add(exercice);
        for (const char* libelle : {"Loyer", "Don", "Quête"}) {
            TSQLLigne ligne = Ligne(annee, libelle, 100);
            source_->RestClient()->Add(ligne);
        }
        // Just one of the three lines has this label, so the view must return one row after the
        // restore.
        ASSERT_TRUE(source_->ExecSQL("CREATE VIEW Dons AS SELECT Libelle FROM Ligne WHERE Libelle='Don'"));
        // The target gets no model and no rows, so the tables found in it later come from the
        // restore.
        cible_ = TQDConnection::CreateLocal((dossier_.path() / "cible.s3db").string());
        cible_->Connect();
    }
    void TearDown() override { foundation::FinaliseDossiersProgramme(); }

    std::string Archive() const { return (dossier_.path() / "base.sauvegarde").string(); }

    // The two pieces of information, "Lys" and 9, are stored in the archive and read back by
    // InfoSauvegardeSQL without a restore.
    std::unique_ptr<TSauvegardeSQL> Sauvegarde()
    {
        auto sauvegarde = std::make_unique<TSauvegardeSQL>();
        sauvegarde->SetConnection(source_.get());
        sauvegarde->SetFichierCompresse(Archive());
        sauvegarde->DemandePassword = false;
        sauvegarde->AddInformation("Base", foundation::Value("Lys"));
        sauvegarde->AddInformation("VersionSauvegarde", foundation::Value(std::int64_t{9}));
        return sauvegarde;
    }

    std::unique_ptr<TSauvegardeSQL> Restauration()
    {
        auto restauration = std::make_unique<TSauvegardeSQL>();
        restauration->SetConnection(cible_.get());
        restauration->SetFichierCompresse(Archive());
        restauration->DemandePassword = false;
        return restauration;
    }

    // The order matters: env_ is initialised from home_ and must follow it, and the connections
    // come last so that they are destroyed before the folder object that holds their files.
    ardela::testing::TempFolder dossier_;
    ardela::testing::TempFolder home_;
    ardela::testing::ScopedEnv env_{"ARDELA_HOME", home_.str()};
    std::unique_ptr<TQDConnection> source_;
    std::unique_ptr<TQDConnection> cible_;
};

TEST_F(SauvegardeSQLTest, ABaseComesBackWholeFromItsBackup)
{
    auto sauvegarde = Sauvegarde();
    std::vector<int> positions;
    sauvegarde->SetOnAvancementGlobal(
        [&](int position, int, const std::string&) { positions.push_back(position); });
    ASSERT_TRUE(sauvegarde->Sauvegarde(true));
    // The path of the temporary folder is cleared once the backup has ended, so hooks must use it
    // while the backup runs.
    EXPECT_TRUE(sauvegarde->TempDir().empty());
    EXPECT_FALSE(positions.empty());
    // Scripts of table rows carry a number after the table name; that of the view does not.
    EXPECT_NE(sauvegarde->VortanListeFichiers().Find("Ligne_1.sql"), nullptr);
    EXPECT_NE(sauvegarde->VortanListeFichiers().Find("Dons.sql"), nullptr);

    std::string nom;
    // Starts at a value the archive does not hold, so that 9 can only come from reading it.
    int version = -1;
    EXPECT_TRUE(TSauvegardeSQL::InfoSauvegardeSQL(Archive(), nom, version));
    EXPECT_EQ(nom, "Lys");
    EXPECT_EQ(version, 9);

    auto restauration = Restauration();
    std::vector<std::string> info;
    ASSERT_TRUE(restauration->Restaure(0, &info));
    EXPECT_TRUE(info.empty());
    EXPECT_EQ(cible_->TableRecordCount("Ligne", ""), 3);
    EXPECT_EQ(cible_->TableRecordCount("Ligne", "Libelle='Quête'"), 1);
    EXPECT_EQ(cible_->TableRecordCount("Dons", ""), 1);
    EXPECT_TRUE(restauration->TempDir().empty());
}

// A base of the size of a busy association: every row of every table comes back, with and
// without a password.
TEST_F(SauvegardeSQLTest, ABaseOfAHundredThousandLedgerLinesComesBackRowForRow)
{
    // The recursive query counts from 1 to 100000, and with the three lines of the fixture that
    // makes 100003.
    ASSERT_TRUE(source_->ExecSQL(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO Ligne (Libelle, Exercice) SELECT 'Cotisation n° ' || i || ' é€', 1 FROM n"));
    ASSERT_EQ(source_->TableRecordCount("Ligne", ""), 100003);
    // Taken once, before the loop. Both passes restore into the same target, so the second also
    // shows that existing rows are replaced: adding them would give 200006.
    const std::string attendu = testing::ContenuBase((dossier_.path() / "source.s3db").string());
    for (const char* password : {"", "tournesol"}) {
        SCOPED_TRACE(password);
        // Without this the second pass could read the archive of the first; removing a file that
        // does not exist is no error.
        std::filesystem::remove(Archive());
        auto sauvegarde = Sauvegarde();
        sauvegarde->Password = password;
        ASSERT_TRUE(sauvegarde->Sauvegarde(true));
        auto restauration = Restauration();
        restauration->Password = password;
        ASSERT_TRUE(restauration->Restaure(0, nullptr));
        EXPECT_EQ(cible_->TableRecordCount("Ligne", ""), 100003);
        const std::string restaure = testing::ContenuBase((dossier_.path() / "cible.s3db").string());
        EXPECT_EQ(restaure.size(), attendu.size());
        // Compared as a boolean so that a difference does not print both contents in full.
        EXPECT_TRUE(restaure == attendu) << "a row differs";
    }
}

TEST_F(SauvegardeSQLTest, AFailingScriptIsListedAndTheBaseKeepsWhatItHeld)
{
    auto sauvegarde = Sauvegarde();
    // The hook runs when the scripts are written but not yet packed, so a file added to the list
    // goes into the archive with them.
    sauvegarde->BeforeCompress = [](TSauvegardeSQL& s) {
        // A table whose script breaks half-way: its first statement must not stay.
        const std::string casse = (fs::path(s.TempDir()) / "Casse.sql").string();
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before packing starts.
        std::ofstream(casse) << "CREATE TABLE Casse (x INTEGER);\nINSERT INTO Inexistante VALUES (1);\n";
        s.Liste()->push_back(casse);
        // This file is never created; the backup has to leave it out and still succeed.
        s.Liste()->push_back((fs::path(s.TempDir()) / "Disparu.sql").string());
    };
    ASSERT_TRUE(sauvegarde->Sauvegarde(true));
    EXPECT_EQ(sauvegarde->VortanListeFichiers().Find("Disparu.sql"), nullptr) << "a listed file that is gone";

    ASSERT_TRUE(cible_->ExecSQL("CREATE TABLE Ancienne (x TEXT)"));
    ASSERT_TRUE(cible_->ExecSQL("INSERT INTO Ancienne VALUES ('gardée')"));
    std::vector<std::string> info;
    EXPECT_FALSE(Restauration()->Restaure(0, &info));
    // One failure gives four entries: an empty line, the script concerned, the database message
    // and another empty line. The size is asserted first because the entries are then indexed.
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[0], "");
    EXPECT_EQ(info[1],
              "ERREUR lors de la restauration de la table \"Casse.sql\" (\"TSauvegardeSQL.RestoreFromSQL\")");
    EXPECT_THAT(info[2], HasSubstr("  Message d'erreur : \""));
    EXPECT_EQ(info[3], "");
    // a partial restore is never committed: the base stays as it was
    EXPECT_EQ(cible_->TableRecordCount("Ancienne", ""), 1);
    std::vector<std::string> tables;
    cible_->ListeTable(tables, false);
    // The script for Ligne was valid, so its absence shows that the whole restore is undone, not
    // just the script that failed.
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "Ligne"), 0);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "Casse"), 0) << "nothing of the failed script stays";
}

TEST_F(SauvegardeSQLTest, WithoutAnErrorListAFailingScriptRestoresNothing)
{
    auto sauvegarde = Sauvegarde();
    sauvegarde->BeforeCompress = [](TSauvegardeSQL& s) {
        const std::string casse = (fs::path(s.TempDir()) / "ZZ.sql").string();
        std::ofstream(casse) << "INSERT INTO Inexistante VALUES (1);\n";
        s.Liste()->push_back(casse);
    };
    ASSERT_TRUE(sauvegarde->Sauvegarde(true));
    try {
        // With a null list there is nowhere to collect errors, so the first failing script ends
        // the restore with an exception that names it.
        Restauration()->Restaure(0, nullptr);
        ADD_FAILURE() << "the failing script was not reported";
    } catch (const foundation::TVortanSauvegardeException& e) {
        EXPECT_STREQ(e.what(), "ZZ.sql invalid");
    }
    std::vector<std::string> tables;
    cible_->ListeTable(tables, false);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "Ligne"), 0) << "rolled back";
}

TEST_F(SauvegardeSQLTest, OnlyArchivesMarkedAsSQLBackupsAreValid)
{
    fs::create_directories(dossier_.path() / "fichiers");
    std::ofstream(dossier_.path() / "fichiers" / "a.txt") << "a";
    // A plain archive with a Base entry like that of an SQL backup, which shows that such an entry
    // alone does not make it one.
    foundation::TVortanSauvegarde simple;
    simple.DemandePassword = false;
    simple.SetDirectorie((dossier_.path() / "fichiers").string());
    simple.SetFichierCompresse(Archive());
    simple.AddInformation("Base", foundation::Value("Autre"));
    ASSERT_TRUE(simple.Sauvegarde(true));

    std::unique_ptr<foundation::TBloqueFile> entete;
    // The header object is filled even when the answer is false, so it can be read afterwards. The
    // last argument decides whether the INFORMATION section is loaded with it.
    EXPECT_FALSE(TSauvegardeSQL::EnteteSauvegardeSQL(Archive(), entete, false));
    EXPECT_FALSE(entete->SectionExists("INFORMATION"));
    EXPECT_FALSE(TSauvegardeSQL::EnteteSauvegardeSQL(Archive(), entete, true));
    EXPECT_EQ(entete->ReadString("INFORMATION", "Base", ""), "Autre");
    // A name left over from an earlier call must not survive a refusal, so it starts non-empty and
    // is expected to be cleared.
    std::string nom = "reste";
    int version = 3;
    EXPECT_FALSE(TSauvegardeSQL::InfoSauvegardeSQL(Archive(), nom, version));
    EXPECT_EQ(nom, "");

    auto absente = Restauration();
    absente->SetFichierCompresse((dossier_.path() / "absente.sauvegarde").string());
    try {
        absente->Restaure(0, nullptr);
        ADD_FAILURE() << "a missing archive was restored";
    } catch (const foundation::TVortanSauvegardeException& e) {
        EXPECT_THAT(e.what(), HasSubstr("n'existe pas."));
    }
}

} // namespace
} // namespace ardela::data
