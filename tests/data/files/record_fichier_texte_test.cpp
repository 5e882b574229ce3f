/*
 * Exercises a table of named contents kept in a SQLite base: storing, finding, removing and
 * loading from disk. The fixture gives each test a fresh base in its own temporary folder and
 * creates the table, so row counts start from zero. The tests write through static functions that
 * take the base, then read back by name or by ID; the row count and the returned ID tell an update
 * from an insertion.
 */
#include "data/files/record_fichier_texte.h"

#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ardela::data {
namespace {

class FichierTexteTest : public ::testing::Test {
protected:
    FichierTexteTest()
        : rest_((folder_.path() / "base.s3db").string(),
                std::make_shared<const TSQLModel>(
                    std::vector<const ClassDescriptor*>{&TSQLFichierTexte::StaticClass()}, "root"))
    {
        rest_.CreateMissingTables();
    }

    int Rows()
    {
        return static_cast<int>(rest_.RetrieveList(TSQLFichierTexte::StaticClass(), "", {}).size());
    }

    // Declared before rest_, whose path comes from this folder: members are built in this order
    // and destroyed in the reverse one.
    ardela::testing::TempFolder folder_;
    TSQLRestLocal rest_;
};

TEST_F(FichierTexteTest, FilesAreIndexedByName)
{
    EXPECT_EQ(rest_.DB().FirstColumnTexts("SELECT name FROM pragma_index_list('FichierTexte')"),
              std::vector<std::string>{"NDXFichierTextenomfichier"});
}

TEST_F(FichierTexteTest, StoresUnderOneNameAndFindsItWithoutRegardToAsciiCase)
{
    const TID first = TSQLFichierTexte::SetTexte(rest_, "Modeles/Liste.txt", "un");
    // The same ID comes back because the second call updates the row of that name instead of
    // adding one.
    EXPECT_EQ(TSQLFichierTexte::SetTexte(rest_, "Modeles/Liste.txt", "deux é"), first);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "modeles/liste.txt"), "deux é");
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, first), "deux é");
    // GetTexte turns a missing name into an empty text, while GetFileContent below returns no
    // value, so its callers can tell missing from empty.
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "Modeles/Autre.txt"), "");
    EXPECT_FALSE(TSQLFichierTexte::GetFileContent(rest_, TID(0)));
    EXPECT_FALSE(TSQLFichierTexte::GetFileContent(rest_, TID(99)));
}

TEST_F(FichierTexteTest, WildcardCharactersInNamesAreOnlyThemselves)
{
    TSQLFichierTexte::SetTexte(rest_, "a_b/100%.txt", "pattern");
    // Chosen to match the first name if that were read as a LIKE pattern: "_" would take the "x"
    // of "axb" and "%" the "x" after "100".
    TSQLFichierTexte::SetTexte(rest_, "axb/100x.txt", "other");
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "a_b/100%.txt"), "pattern");
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "a_b/1%"), "");
    TSQLFichierTexte::RemoveDir(rest_, "a_b/");
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "axb/100x.txt"), "other");
    EXPECT_EQ(Rows(), 1);
    // As a pattern this would remove the remaining "axb/100x.txt"; as a plain name it matches
    // nothing.
    TSQLFichierTexte::RemoveFile(rest_, "a%");
    EXPECT_EQ(Rows(), 1);
}

TEST_F(FichierTexteTest, RemoveDirDeletesOnlyWhatBeginsWithTheFolder)
{
    // The second name lies in a subfolder and goes with the folder; the third holds "Modeles/"
    // further on and stays, so three rows become one.
    for (const char* name : {"Modeles/Liste.txt", "Modeles/Sous/A.txt", "Autres/Modeles/B.txt"}) {
        TSQLFichierTexte::SetTexte(rest_, name, name);
    }
    TSQLFichierTexte::RemoveDir(rest_, "Modeles/");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "Autres/Modeles/B.txt"), "Autres/Modeles/B.txt");
}

TEST_F(FichierTexteTest, AFormatAboveTheUnknownOnesMustMatch)
{
    TSQLFichierTexte::AddOrUpdateFileContent(rest_, "grille", std::string("x"), TVFormat::tvBloqueFile);
    // The row was stored as tvBloqueFile, so asking for tvRichEdit finds nothing, whereas
    // tvInconnu1 puts no condition on the format.
    EXPECT_FALSE(TSQLFichierTexte::GetFileContent(rest_, "grille", TVFormat::tvRichEdit));
    EXPECT_EQ(TSQLFichierTexte::GetFileContent(rest_, "grille", TVFormat::tvInconnu1), "x");
    EXPECT_EQ(TSQLFichierTexte::GetFileContent(rest_, "grille", TVFormat::tvBloqueFile), "x");

    std::istringstream other("autre");
    // By name, the format is part of the search: no "grille" row is tvRichEdit, so nothing is
    // written.
    TSQLFichierTexte::UpdateFileContent(rest_, "grille", other, TVFormat::tvRichEdit);
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "grille"), "x");

    std::istringstream replacement("nouveau");
    // By ID the row is certain, so the content is replaced and the row takes the new format, as
    // the next read shows.
    TSQLFichierTexte::UpdateFileContent(rest_, TSQLFichierTexte::FindFile(rest_, "grille"), replacement,
                                        TVFormat::tvRichEdit);
    EXPECT_EQ(TSQLFichierTexte::GetFileContent(rest_, "grille", TVFormat::tvRichEdit), "nouveau");
}

TEST_F(FichierTexteTest, AStreamIsStoredFromItsPosition)
{
    std::istringstream content("01234abc");
    content.seekg(5);
    TSQLFichierTexte::AddOrUpdateFileContent(rest_, "f", content, TVFormat::tvInconnu0);
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, "f"), "abc");
}

TEST_F(FichierTexteTest, FileExistsNeedsMoreThanTenBytes)
{
    // A value no size can have, to show that a false answer leaves the variable untouched.
    double tailleKo = -1;
    // Exactly ten bytes is still too few: the bound itself is excluded.
    TSQLFichierTexte::SetTexte(rest_, "dix", std::string(10, 'a'));
    EXPECT_FALSE(TSQLFichierTexte::FileExists(rest_, "dix", tailleKo));
    EXPECT_EQ(tailleKo, -1);
    // The size is reported in units of 1024 bytes: 2048 / 1024 = 2.0.
    TSQLFichierTexte::SetTexte(rest_, "grand", std::string(2048, 'a'));
    EXPECT_TRUE(TSQLFichierTexte::FileExists(rest_, "GRAND", tailleKo));
    EXPECT_DOUBLE_EQ(tailleKo, 2.0);
    EXPECT_FALSE(TSQLFichierTexte::FileExists(rest_, "absent", tailleKo));
}

TEST_F(FichierTexteTest, LoadsADiskFileWithItsSizeAndWritesNothingWhenItIsMissing)
{
    const auto disk = folder_.Write("disque/note.txt", "contenu");
    // The stored name is the given prefix plus the file's last component: "disque/note.txt"
    // becomes "Docs/note.txt".
    const TID id = TSQLFichierTexte::LoadFromDD(rest_, disk.string(), "Docs/");
    TSQLFichierTexte row;
    ASSERT_TRUE(rest_.Retrieve(id, row));
    EXPECT_EQ(row.nomfichier, "Docs/note.txt");
    EXPECT_EQ(row.size, 7);
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, id), "contenu");

    folder_.Write("disque/note.txt", "plus long");
    EXPECT_EQ(TSQLFichierTexte::LoadFromDD(rest_, disk.string(), "Docs/"), id);
    EXPECT_EQ(TSQLFichierTexte::GetTexte(rest_, id), "plus long");

    // A missing disk file raises before anything is stored, so the count stays at the one row
    // loaded above.
    EXPECT_THROW(TSQLFichierTexte::LoadFromDD(rest_, (folder_.path() / "absent.txt").string(), "Docs/"),
                 foundation::Error);
    EXPECT_EQ(Rows(), 1);
}

} // namespace
} // namespace ardela::data
