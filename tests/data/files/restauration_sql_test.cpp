/*
 * Restores backups made of hand-written SQL scripts over a small destination base and checks what
 * is refused, what is reported and what stays on disk. The fixture builds the destination and a
 * neighbouring base, packs scripts into a backup and restores it through the open connection. The
 * tests compare the folder's contents before and after, and read the tables through that same
 * connection. The last test drives the scratch base directly, without a backup.
 */
#include "data/files/restauration_sql.h"

#include "data/connection/qd_connection.h"
#include "data/connection/sauvegarde_sql.h"
#include "data/errors/qd_exceptions.h"
#include "data/sql/sqlite_database.h"
#include "foundation/platform/program_folders.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace ardela::data {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Every file below the folder with a digest of its bytes, but `sauf`: what a probe may not change.
std::map<std::string, std::size_t> Contenu(const fs::path& dossier, const std::string& sauf = {})
{
    std::map<std::string, std::size_t> fichiers;
    for (const auto& entree : fs::recursive_directory_iterator(dossier)) {
        const auto relatif = fs::relative(entree.path(), dossier).string();
        if (relatif == sauf) {
            continue;
        }
        // The link test comes first because is_regular_file follows links: a link is digested as
        // the path it points to, a file as its bytes, and a folder as a fixed mark.
        fichiers[relatif] = std::hash<std::string>{}(
            entree.is_symlink()        ? "-> " + fs::read_symlink(entree.path()).string()
            : entree.is_regular_file() ? ardela::testing::TempFolder::Read(entree.path())
                                       : "/");
    }
    return fichiers;
}

// A destination base with its own rows, another base beside it (the target of the probes), and
// backups made of hand-written scripts, restored into the destination.
class RestaurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::InitialiseDossiersProgramme();
        fs::create_directories(Bases());
        {
            // Both bases are filled through direct handles that close at the end of this block,
            // before the connection opens the destination.
            SqliteDatabase cible(Cible().string(), false);
            cible.ExecuteScript("CREATE TABLE Ancienne (x TEXT); INSERT INTO Ancienne VALUES ('gardée');");
            SqliteDatabase victime(Victime().string(), false);
            victime.ExecuteScript("CREATE TABLE Utilisateur (Nom TEXT, Hash TEXT);"
                                  "INSERT INTO Utilisateur VALUES ('tresorier', 'secret');");
        }
        connexion_ = TQDConnection::CreateLocal(Cible().string());
        connexion_->Connect();
    }
    void TearDown() override
    {
        // The connection goes first, while the program folders are still set up and the temporary
        // folder still exists.
        connexion_.reset();
        foundation::FinaliseDossiersProgramme();
    }

    fs::path Bases() const { return dossier_.path() / "bases"; }
    fs::path Cible() const { return Bases() / "cible.s3db"; }
    fs::path Victime() const { return Bases() / "victime.s3db"; }
    fs::path Archive() const { return dossier_.path() / "archive" / "base.sauvegarde"; }

    // A backup holding these scripts (name, text), as the archive writer stores them.
    void Archive(const std::map<std::string, std::string>& scripts)
    {
        // Emptied at each call, since a test may build several backups: a script left from the
        // previous one would be packed into the next.
        fs::remove_all(dossier_.path() / "scripts");
        fs::remove_all(dossier_.path() / "archive");
        for (const auto& [nom, texte] : scripts) {
            dossier_.Write("scripts/" + nom, texte);
        }
        foundation::TVortanSauvegarde ecrivain;
        ecrivain.DemandePassword = false;
        ecrivain.SetDirectorie((dossier_.path() / "scripts").string());
        ecrivain.SetFichierCompresse(Archive().string());
        // ASSERT_TRUE leaves this helper alone; the calling test goes on after a failure here.
        ASSERT_TRUE(ecrivain.Sauvegarde(false));
    }

    // The list decides how a refused script is reported: with nullptr the restore throws, with a
    // list it adds the error there and returns false.
    bool Restaure(std::vector<std::string>* info)
    {
        TSauvegardeSQL restauration;
        restauration.SetConnection(connexion_.get());
        restauration.SetFichierCompresse(Archive().string());
        restauration.DemandePassword = false;
        return restauration.Restaure(0, info);
    }

    ardela::testing::TempFolder dossier_;
    ardela::testing::TempFolder home_;
    // Declared after home_, whose path it takes. Members are built before SetUp runs, so the
    // variable is set when the program folders are initialised.
    ardela::testing::ScopedEnv env_{"ARDELA_HOME", home_.str()};
    std::unique_ptr<TQDConnection> connexion_;
};

TEST_F(RestaurationTest, ScriptsThatDoMoreThanADumpAreRefusedAndChangeNothingOutsideTheScratchBase)
{
    const std::string victime = Victime().string();
    const std::string copie = (Bases() / "copie.s3db").string();
    // One probe: its name for the trace, the script to restore, and an optional step run once the
    // backup is written and before the folder is recorded.
    struct Sonde {
        const char* nom;
        std::string script;
        std::function<void()> prepare;
    };
    // The last two probes hold an ordinary insert, so their refusal comes from elsewhere: from 40
    // × 1,048,576 = 41,943,040 trailing spaces in one, from the destination being a link in the
    // other.
    const std::vector<Sonde> sondes = {
        {"ATTACH", "ATTACH DATABASE '" + victime + "' AS v;\nDELETE FROM v.Utilisateur;\n", {}},
        {"COMMIT then ATTACH",
         "COMMIT;\nATTACH '" + victime + "' AS v;\nUPDATE v.Utilisateur SET Hash = 'pris';\n",
         {}},
        {"leaving the restore's savepoint",
         "RELEASE restauration_script;\nATTACH '" + victime + "' AS v;\n",
         {}},
        {"VACUUM INTO", "VACUUM INTO '" + copie + "';\n", {}},
        {"PRAGMA writable_schema",
         "PRAGMA writable_schema = 1;\nUPDATE sqlite_master SET sql = 'CREATE TABLE A (y)';\n",
         {}},
        {"DROP TABLE", "CREATE TABLE Z (x);\nDROP TABLE Z;\n", {}},
        {"CREATE TRIGGER",
         "CREATE TABLE Z (x);\nCREATE TRIGGER t AFTER INSERT ON Z BEGIN DELETE FROM Z; END;\n",
         {}},
        {"a temporary table", "CREATE TEMP TABLE Z (x);\n", {}},
        {"a function in an insert",
         "CREATE TABLE Z (x);\nINSERT INTO Z VALUES (zeroblob(1000000000));\n",
         {}},
        {"a write into the schema",
         "INSERT INTO sqlite_master VALUES ('table','Z','Z',0,'CREATE TABLE Z(x)');\n",
         {}},
        {"a plain SELECT", "SELECT * FROM sqlite_master;\n", {}},
        {"a decompression bomb", "INSERT INTO A VALUES (1);\n" + std::string(std::size_t{40} << 20, ' '), {}},
        {"a symbolic link as the destination", "INSERT INTO A VALUES (1);\n",
         [&] {
             // The base is closed before its file is renamed, then opened again through the link.
             // Nothing undoes this, so the probe has to stay last in the table.
             connexion_->Disconnect();
             fs::rename(Cible(), Bases() / "vraie.s3db");
             fs::create_symlink(Victime(), Cible());
             connexion_->Connect();
         }},
    };
    for (const auto& sonde : sondes) {
        SCOPED_TRACE(sonde.nom);
        // A script that a dump writes comes first: its work must not reach the destination either.
        Archive({{"A_1.sql", "CREATE TABLE A (x INTEGER);\nINSERT INTO A VALUES (1),\n(2);"},
                 {"Z_sonde.sql", sonde.script}});
        if (sonde.prepare) {
            sonde.prepare();
        }
        // Recorded after the preparation, so that its own renames do not count as changes made by
        // the restore.
        const auto avant = Contenu(Bases());
        EXPECT_THROW(Restaure(nullptr), foundation::Error);
        EXPECT_EQ(Contenu(Bases()), avant) << "a file of the bases changed, appeared or went";
        // With an error list the probe is listed, and the base stays as it was all the same.
        std::vector<std::string> info;
        // Two outcomes are accepted: the script is listed and the result is false, or the restore
        // as a whole is refused and throws even though a list was given.
        try {
            EXPECT_FALSE(Restaure(&info));
            // An assertion that stops the test, because the lines below index into the list: entry
            // 1 names the script and entry 2 gives the reason.
            ASSERT_EQ(info.size(), 4u);
            EXPECT_THAT(info[1], HasSubstr("Z_sonde.sql"));
            // The second wording is SQLite's own, for a write into its schema table.
            EXPECT_THAT(info[2], ::testing::AnyOf(HasSubstr("Instruction refusée dans une restauration"),
                                                  HasSubstr("sqlite_master may not be modified")));
            std::vector<std::string> tables;
            connexion_->ListeTable(tables, false);
            // Table A of the valid first script is missing as well: one refused script discards
            // the work of the others.
            EXPECT_EQ(tables, std::vector<std::string>{"Ancienne"});
            EXPECT_EQ(Contenu(Bases()), avant) << "a partial restore was kept";
        } catch (const foundation::Error& e) {
            EXPECT_THAT(e.what(), ::testing::AnyOf(HasSubstr("refusé"), HasSubstr("lien symbolique")));
        }
        // Also covers the path through the catch, which skips the folder comparison made inside
        // the try.
        auto autres = avant;
        autres.erase("cible.s3db");
        EXPECT_EQ(Contenu(Bases(), "cible.s3db"), autres) << "the other bases stay as they were";
    }
}

TEST_F(RestaurationTest, WithAnErrorListTheRefusedScriptIsListedAndTheBaseIsNotReplaced)
{
    // The accepted scripts hold forms a reader could trip on: a byte order mark, CRLF line ends,
    // ";--" inside a text, a blob and a negative number. B_1.sql calls a function inside a view,
    // which is allowed, unlike in an insert. C_1.sql creates a table before its refused ATTACH, to
    // show that this table is not kept either.
    Archive({{"A_1.sql",
              "\xEF\xBB\xBF"
              "CREATE TABLE A (x TEXT);\r\nINSERT INTO \"A\" (\"x\") VALUES \r\n ('é;--'),\r\n (x'00ff');"},
             {"B_1.sql",
              "CREATE TABLE B (x);\nCREATE INDEX NDXB ON B (x);\nCREATE VIEW VB AS SELECT upper(x) FROM B;\n"
              "INSERT INTO B VALUES (-1.5);"},
             {"C_1.sql", "CREATE TABLE C (x);\nATTACH '" + Victime().string() + "' AS v;\n"}});
    std::vector<std::string> info;
    EXPECT_FALSE(Restaure(&info));
    ASSERT_EQ(info.size(), 4u) << ::testing::PrintToString(info);
    EXPECT_THAT(info[1], HasSubstr("\"C_1.sql\""));
    EXPECT_THAT(info[2], HasSubstr("refusée"));
    std::vector<std::string> tables;
    connexion_->ListeTable(tables, false);
    // The one row is the one SetUp inserted, read through the connection that was already open
    // before the restore.
    EXPECT_EQ(connexion_->TableRecordCount("Ancienne", ""), 1) << "a partial restore replaces nothing";
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "A"), 0);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "C"), 0) << "nothing of the refused script";

    // the same scripts without the refused one: the dumped text comes back as it was
    Archive({{"A_1.sql",
              "\xEF\xBB\xBF"
              "CREATE TABLE A (x TEXT);\r\nINSERT INTO \"A\" (\"x\") VALUES \r\n ('é;--'),\r\n (x'00ff');"},
             {"B_1.sql",
              "CREATE TABLE B (x);\nCREATE INDEX NDXB ON B (x);\nCREATE VIEW VB AS SELECT upper(x) FROM B;\n"
              "INSERT INTO B VALUES (-1.5);"}});
    // Emptied so that the check below speaks of this restore and not of the refused one.
    info.clear();
    EXPECT_TRUE(Restaure(&info));
    EXPECT_TRUE(info.empty()) << ::testing::PrintToString(info);
    EXPECT_EQ(connexion_->TableRecordCount("A", ""), 2);
    // Finds the row by its exact text: a split at the ";" or a comment begun at "--" would have
    // cut it.
    EXPECT_EQ(connexion_->TableRecordCount("A", "x='é;--'"), 1);
    // Counting through the view shows that it works after the restore: B holds one row, so VB
    // gives one.
    EXPECT_EQ(connexion_->TableRecordCount("VB", ""), 1);
    tables.clear();
    connexion_->ListeTable(tables, false);
    // A restore puts the backup in place of the whole base and does not merge, so a table missing
    // from the backup disappears.
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "Ancienne"), 0)
        << "the restored base replaced the old";
    // A scratch base or journal file left in the folder would show up here under another name.
    for (const auto& entree : fs::directory_iterator(Bases())) {
        EXPECT_THAT(entree.path().filename().string(), ::testing::AnyOf("cible.s3db", "victime.s3db"));
    }
}

TEST_F(RestaurationTest, AStatementLongerThanTheBoundIsRefusedWithoutHoldingTheScript)
{
    // The text literal alone holds kMaxStatement characters, so the INSERT around it takes the
    // statement past the bound, while the CREATE before it stays well within.
    const auto script =
        dossier_.Write("long.sql", "CREATE TABLE A (x);\nINSERT INTO A VALUES ('" +
                                       std::string(RestoreScratchBase::kMaxStatement, 'x') + "');\n");
    // Kept outside the block because the path is checked again after the object that owns the
    // scratch base is destroyed.
    std::string scratch;
    {
        RestoreScratchBase base(Cible().string());
        scratch = base.ScratchPath();
        EXPECT_TRUE(fs::exists(scratch));
        try {
            base.ExecuteScript(script.string());
            ADD_FAILURE() << "an overlong statement ran";
        } catch (const EQDConnection& e) {
            EXPECT_THAT(e.what(), HasSubstr("trop longue"));
        }
    }
    EXPECT_FALSE(fs::exists(scratch)) << "the scratch base goes with its restore";
    // The destination still has its row: the refused script ran against the scratch base, not
    // against this file.
    EXPECT_EQ(connexion_->TableRecordCount("Ancienne", ""), 1);
}

} // namespace
} // namespace ardela::data
