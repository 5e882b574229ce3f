/*
 * Tests a file tree kept in a database table: writing, reading, listing, renaming, copying and
 * removing files and folders by path, on a local base and once through an HTTP server. The fixture
 * binds a provider to one file table of the model; its helpers write through a stream, read bytes
 * back, and list a folder after making it the current one. Some names hold _ or %, which are
 * wildcards in SQL LIKE, next to names they would match, so an unescaped pattern would touch the
 * wrong rows. The provider works on the connection passed to it, which is opened first.
 */
#include "data/connection/qd_file_provider.h"

#include "data/connection/qd_connection.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/files/disk_file_provider.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>

namespace ardela::data {
namespace {

using foundation::EQDFileProvider;
using foundation::TStrings;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A file table of its own, as the reference base keeps one.
class TSQLFichierModele : public TSQLFichierTexte {
    ARDELA_PERSISTENT(TSQLFichierModele, TSQLFichierTexte)
};
// The class adds no field to the one it derives from; it gives the model a second file table under
// its own name.
ARDELA_DEFINE_PERSISTENT(TSQLFichierModele) {}

class QDFileProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection_ = TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
        connection_->Model = std::make_shared<const TSQLModel>(
            std::vector<const ClassDescriptor*>{&TSQLRecordTableDeleted::StaticClass(),
                                                &TSQLFichierTexte::StaticClass(),
                                                &TSQLFichierModele::StaticClass()},
            "root");
        connection_->Connect();
        provider_ = std::make_unique<TQDFileProvider>(*connection_, "fichiertexte");
    }

    TSQLRestLocal& Local() { return static_cast<TSQLRestLocal&>(*connection_->RestClient()); }
    // SQLite counts the rows inserted, updated or deleted since the base was opened, so the
    // difference between two calls shows whether a write happened.
    int Changes() { return sqlite3_total_changes(Local().DB().Handle()); }

    void Write(const std::string& name, const std::string& content)
    {
        std::istringstream in(content);
        provider_->FileFromStream(name, in);
    }
    std::string Read(const std::string& name) { return provider_->FileToBytes(name); }
    // This changes the provider's current folder and leaves it changed, so a test that lists a
    // tree afterwards has to set the folder again.
    TStrings FilesIn(const std::string& folderPath)
    {
        provider_->SetCurrentDir(folderPath);
        return provider_->GetFiles(false, "0");
    }
    TStrings FoldersIn(const std::string& folderPath)
    {
        provider_->SetCurrentDir(folderPath);
        return provider_->GetDirectory(false, "0");
    }

    // Members are destroyed in reverse order: the provider, which was built on the connection,
    // goes first, then the connection, then the folder with its base.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<TQDConnection> connection_;
    std::unique_ptr<TQDFileProvider> provider_;
};

TEST_F(QDFileProviderTest, TakesOnlyFileTablesOfTheModel)
{
    EXPECT_EQ(&provider_->SQLRecord(), &TSQLFichierTexte::StaticClass());
    provider_->SetTableName("FichierModele");
    EXPECT_EQ(&provider_->SQLRecord(), &TSQLFichierModele::StaticClass());
    // One table is in the model but holds no files, the other is unknown. Both give the same
    // message, and the failed calls leave the earlier table name in place.
    for (const char* table : {"TableDeleted", "Inconnue"}) {
        try {
            provider_->SetTableName(table);
            FAIL() << table;
        } catch (const EQDFileProvider& error) {
            EXPECT_EQ(error.what(), "La table " + std::string(table) + " n'est pas valide");
        }
    }
    EXPECT_EQ(provider_->TableName(), "FichierModele");
}

TEST_F(QDFileProviderTest, EveryConnectionOwnsAProviderOnTheFileTable)
{
    // The connection's own provider reports an empty table name, yet it writes to FichierTexte,
    // since the fixture's provider finds the file there.
    connection_->FileProvider().FileFromString("/partagé.txt", "commun");
    EXPECT_EQ(connection_->FileProvider().TableName(), "");
    EXPECT_EQ(Read("/partagé.txt"), "commun");
}

TEST_F(QDFileProviderTest, PathsStartWithTheDelimiterAndStayBelowTheRoot)
{
    EXPECT_TRUE(provider_->isAbsolutePath("/a"));
    EXPECT_FALSE(provider_->isAbsolutePath("a/b"));
    EXPECT_FALSE(provider_->isAbsolutePath(""));
    EXPECT_EQ(provider_->IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(provider_->CurrentDir(), "/");

    const std::pair<const char*, const char*> currentDirs[] = {
        {"", "/"}, {"Modeles", "/Modeles/"}, {"\\a\\b", "/a/b/"}, {"/a//./b/../c", "/a/c/"}};
    for (const auto& [value, expected] : currentDirs) {
        provider_->SetCurrentDir(value);
        EXPECT_EQ(provider_->CurrentDir(), expected) << value;
    }
    // This relies on the last entry of the loop, which left /a/c/ as the current folder, so ..
    // leads to /a. A path that climbs above the root throws instead of stopping there.
    EXPECT_EQ(provider_->ExpandFileName("../d.txt"), "/a/d.txt");
    EXPECT_THROW(provider_->ExpandFileName("/../../etc/passwd"), EQDFileProvider);
}

TEST_F(QDFileProviderTest, ATreeWithWildcardsBlanksAndAccentsInItsNames)
{
    Write("/Modèles/a_b/x.txt", "x");
    Write("/Modèles/axb/y.txt", "y");
    Write("/100%/z.txt", "z");
    Write("/100x/w.txt", "w");
    Write("/Mes documents/été 2024.txt", "été");
    ASSERT_TRUE(provider_->CreateDir("/Vide"));

    EXPECT_THAT(FoldersIn("/"), ElementsAre("100%", "100x", "Mes documents", "Modèles", "Vide"));
    EXPECT_THAT(FilesIn("/Modèles/a_b/"), ElementsAre("x.txt"));
    EXPECT_THAT(FilesIn("/100%/"), ElementsAre("z.txt"));
    EXPECT_THAT(FilesIn("/Vide/"), ElementsAre());
    EXPECT_THAT(FilesIn("/mes documents/"), ElementsAre("été 2024.txt"));
    EXPECT_EQ(Read("/Mes documents/été 2024.txt"), "été");
    provider_->SetCurrentDir("/");
    EXPECT_THAT(provider_->GetDirectoryTree(), ElementsAre("100%/", "100x/", "Mes documents/", "Modèles/",
                                                           "Modèles/a_b/", "Modèles/axb/", "Vide/"));
    EXPECT_THAT(provider_->GetFileTree(),
                ElementsAre("100%/z.txt", "100x/w.txt", "Mes documents/été 2024.txt", "Modèles/a_b/x.txt",
                            "Modèles/axb/y.txt"));

    // /100 is just the beginning of two names and a_b does not lie at the root, so neither is a
    // folder; _.txt would find x.txt if _ still worked as a wildcard.
    EXPECT_FALSE(provider_->DirectoryExists("/100"));
    EXPECT_FALSE(provider_->DirectoryExists("/a_b"));
    EXPECT_FALSE(provider_->FileExists("/Modèles/a_b/_.txt"));

    // 100x fits the pattern 100% as well, so its file must still be at the old path after the
    // rename.
    EXPECT_TRUE(provider_->RenameFolder("/100%", "/cent"));
    EXPECT_EQ(Read("/cent/z.txt"), "z");
    EXPECT_EQ(Read("/100x/w.txt"), "w");

    EXPECT_TRUE(provider_->RemoveDir("/Modèles/a_b", true));
    EXPECT_THAT(FoldersIn("/Modèles/"), ElementsAre("axb"));
    EXPECT_EQ(Read("/Modèles/axb/y.txt"), "y");
}

TEST_F(QDFileProviderTest, UnchangedContentWritesNothing)
{
    Write("/a.txt", "même");
    const int before = Changes();
    Write("/a.txt", "même");
    provider_->CreateDir("/dossier");
    provider_->CreateDir("/dossier");
    // The one change comes from the first CreateDir; the equal content and the repeated folder
    // write no row.
    EXPECT_EQ(Changes(), before + 1);
    Write("/a.txt", "autre");
    EXPECT_EQ(Read("/A.TXT"), "autre");
}

TEST_F(QDFileProviderTest, DeletingTheLastFileKeepsItsFolder)
{
    Write("/d/seul.txt", "1");
    EXPECT_TRUE(provider_->DeleteFile("/d/seul.txt"));
    EXPECT_FALSE(provider_->DeleteFile("/d/seul.txt"));
    // The folder is still listed without its file, so it does not exist through its files alone.
    EXPECT_THAT(FoldersIn("/"), ElementsAre("d"));
    EXPECT_THAT(FilesIn("/d/"), ElementsAre());
}

TEST_F(QDFileProviderTest, RemoveDirWithoutDeltreeLeavesAFullFolder)
{
    Write("/d/f.txt", "1");
    Write("/d/s/g.txt", "2");
    // /d2 begins with the same characters as /d and must survive the removal of /d with its
    // subfolder.
    Write("/d2/h.txt", "3");
    EXPECT_FALSE(provider_->RemoveDir("/d", false));
    EXPECT_EQ(Read("/d/f.txt"), "1");
    EXPECT_TRUE(provider_->RemoveDir("/d", true));
    EXPECT_FALSE(provider_->DirectoryExists("/d"));
    EXPECT_FALSE(provider_->FileExists("/d/s/g.txt"));
    EXPECT_EQ(Read("/d2/h.txt"), "3");
    provider_->CreateDir("/vide");
    EXPECT_TRUE(provider_->RemoveDir("/vide", false));
    EXPECT_FALSE(provider_->RemoveDir("/vide", false));
}

TEST_F(QDFileProviderTest, RenamingAFolderChangesOnlyThePathPrefix)
{
    // The folder a occurs twice in this path; just the leading one may change, giving
    // /c/x/a/f.txt.
    Write("/a/x/a/f.txt", "f");
    Write("/a/g.txt", "g");
    Write("/b/h.txt", "h");
    // An existing target or a missing source gives false and moves nothing. /A then finds /a, as
    // case is ignored.
    EXPECT_FALSE(provider_->RenameFolder("/a", "/b"));
    EXPECT_FALSE(provider_->RenameFolder("/absent", "/c"));
    EXPECT_TRUE(provider_->RenameFolder("/A", "/c"));
    provider_->SetCurrentDir("/");
    EXPECT_THAT(provider_->GetFileTree(), ElementsAre("b/h.txt", "c/g.txt", "c/x/a/f.txt"));
}

TEST_F(QDFileProviderTest, RenameAndCopyNeverReplaceAFile)
{
    Write("/a.txt", "a");
    Write("/b.txt", "b");
    EXPECT_FALSE(provider_->CopyFile("/a.txt", "/b.txt"));
    // /B.txt differs from /b.txt in case alone and counts as the same file, so the rename is
    // refused.
    EXPECT_FALSE(provider_->RenameFile("/a.txt", "/B.txt"));
    EXPECT_FALSE(provider_->CopyFile("/absent.txt", "/c.txt"));
    EXPECT_EQ(Read("/b.txt"), "b");
    EXPECT_TRUE(provider_->CopyFile("/a.txt", "/c.txt"));
    EXPECT_TRUE(provider_->RenameFile("/a.txt", "/d.txt"));
    EXPECT_EQ(Read("/c.txt"), "a");
    EXPECT_EQ(Read("/d.txt"), "a");
    EXPECT_FALSE(provider_->FileExists("/a.txt"));
}

TEST_F(QDFileProviderTest, ARefusedWriteIsReportedWithTheFileName)
{
    // The trigger makes the insert fail inside SQLite; the provider must turn this into its own
    // exception, with both the file name and the trigger's text.
    Local().DB().Execute(
        "CREATE TRIGGER refus BEFORE INSERT ON FichierTexte BEGIN SELECT RAISE(ABORT, 'plein'); END");
    try {
        Write("/f.txt", "x");
        FAIL();
    } catch (const EQDFileProvider& error) {
        EXPECT_THAT(error.what(), HasSubstr("Erreur lors de l'enregistrement du fichier \"/f.txt\" ("));
        EXPECT_THAT(error.what(), HasSubstr("plein"));
    }
    EXPECT_FALSE(provider_->FileExists("/f.txt"));
}

TEST_F(QDFileProviderTest, CopiesATreeFromTheDiskAndBack)
{
    const auto disk = folder_.path() / "disque";
    folder_.Write("disque/Modèles/liste_1.txt", "un");
    // The length is given because the content starts with a zero byte, at which a plain C string
    // would end. The two bytes must come back unchanged after both copies.
    folder_.Write("disque/Modèles/Sous dossier/100%.txt", std::string("\0\xff", 2));
    std::filesystem::create_directories(disk / "Vide");
    foundation::TDiskFileProvider diskProvider(disk.string());

    diskProvider.CopyFolderToProvider(diskProvider.Root(), "/import", *provider_);
    provider_->SetCurrentDir("/import");
    EXPECT_THAT(provider_->GetFileTree(),
                ElementsAre("Modèles/Sous dossier/100%.txt", "Modèles/liste_1.txt"));
    // The empty folder has no file to carry it, so it has to be copied in its own right.
    EXPECT_THAT(provider_->GetDirectory(false, "0"), ElementsAre("Modèles", "Vide"));
    EXPECT_EQ(Read("/import/Modèles/Sous dossier/100%.txt"), std::string("\0\xff", 2));

    std::filesystem::create_directories(folder_.path() / "retour");
    foundation::TDiskFileProvider back((folder_.path() / "retour").string());
    provider_->CopyFolderToProvider("/import", back.Root(), back);
    EXPECT_EQ(ardela::testing::TempFolder::Read(folder_.path() / "retour/Modèles/liste_1.txt"), "un");
    EXPECT_EQ(ardela::testing::TempFolder::Read(folder_.path() / "retour/Modèles/Sous dossier/100%.txt"),
              std::string("\0\xff", 2));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "retour/Vide"));
}

// The same tree through the application server: the escaped patterns travel as bound values.
TEST(QDFileProviderHttpTest, ATreeOnTheServerKeepsItsWildcardNamesApart)
{
    ardela::data::testing::StandinFixture standin(std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLRecordTableDeleted::StaticClass(),
                                            &TSQLFichierTexte::StaticClass(),
                                            &TSQLUtilisateurBase::StaticClass()},
        "fichiers"));
    auto connection = standin.Connection();
    connection->Connect();
    TQDFileProvider provider(*connection, "FichierTexte");
    for (const char* name : {"/a_b/x.txt", "/axb/y.txt", "/100%/z é.txt"}) {
        provider.FileFromString(name, name);
    }
    EXPECT_TRUE(provider.RenameFolder("/a_b", "/c"));
    EXPECT_TRUE(provider.RemoveDir("/100%", true));
    provider.SetCurrentDir("/");
    EXPECT_THAT(provider.GetFileTree(), ElementsAre("axb/y.txt", "c/x.txt"));

    // The fault is bound to the address of this one record, so its ID is needed. The rename then
    // fails with the server's status 500, which the exception carries as its code, and the message
    // names the new path.
    const TID id = TSQLFichierTexte::FindFile(*connection->RestClient(), "/axb/y.txt");
    standin.server.InjectFault("/fichiers/FichierTexte/" + std::to_string(id), {.Status = 500});
    try {
        provider.RenameFile("/axb/y.txt", "/axb/z.txt");
        FAIL();
    } catch (const EQDFileProvider& error) {
        EXPECT_THAT(error.what(), HasSubstr("Erreur lors de l'enregistrement du fichier \"/axb/z.txt\""));
        EXPECT_EQ(error.code(), 500);
    }
}

} // namespace
} // namespace ardela::data
