/*
 * Follows block documents between memory and streams, disk files or a file provider, comparing the
 * exact bytes that come out. A document remembers a file name and a mode, and UpdateFile uses them
 * to decide where to write, if anywhere. Loading and appending can change that binding, while
 * saving elsewhere does not. Text is UTF-8 in memory and ANSI once written, so expected files
 * spell é as the byte E9.
 */
#include "foundation/files/disk_file_provider.h"
#include "foundation/files/file_errors.h"
#include "foundation/serialisation/bloque_file.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_data.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ardela::foundation {
namespace {

using testing::ReadTestData;
using testing::TempFolder;

// The binary stream leaves line ends untouched, so a comparison sees exactly what would reach a
// file.
std::string Saved(const TBloqueFile& bf)
{
    std::ostringstream out(std::ios::binary);
    bf.SaveToStream(out);
    return out.str();
}

TEST(BloqueFileStreams, ReadsAnsiAndByteOrderMarksAndWritesAnsi)
{
    // The three files hold the same document in different encodings. Each must therefore give the
    // same text in memory and the same ANSI bytes when saved.
    for (const std::string file : {"ansi_accents.txt", "utf8_bom.txt", "utf16le_bom.txt"}) {
        SCOPED_TRACE(file);
        std::istringstream in(ReadTestData("bloque_file/" + file), std::ios::binary);
        // The section Old must be gone after the load, which replaces the content where an append
        // would merge.
        TBloqueFile bf = TBloqueFile::CreateFromStr("[Old]\n[END]\n");
        bf.LoadFromStream(in);
        EXPECT_EQ(bf.ReadSections(), (TStrings{"Fenêtre"}));
        EXPECT_EQ(bf.ReadString("fenêtre", "Titre", ""), "Élève été 5 €");
        EXPECT_EQ(Saved(bf), ReadTestData("bloque_file/ansi_accents.txt"));
    }
}

TEST(BloqueFileStreams, CompactStreamUsesLineFeedsAlone)
{
    TBloqueFile bf;
    bf.SetCompression(true);
    // Index -1 adds a line at the end; even an empty one is enough to create the section.
    bf.WriteString("S", -1, "");
    EXPECT_EQ(bf.CountSection(), 1);
    EXPECT_EQ(Saved(bf), ReadTestData("bloque_file/compact_empty_section.txt"));
}

TEST(BloqueFileStreams, AppendFromStreamMerges)
{
    TBloqueFile bf = TBloqueFile::CreateFromStr("[S]\na=1\n[END]\n");
    // The value of a is replaced where it stands and b is added after it. The mixed line ends of
    // the two sources make no difference.
    std::istringstream in("[S]\r\na=2\r\nb=3\r\n[END]\r\n", std::ios::binary);
    bf.AppendFromStream(in);
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"a=2", "b=3"}));
}

class BloqueFileOnDisk : public ::testing::Test {
protected:
    TempFolder temp_;
    // Built from temp_, so it has to be declared after it.
    std::string file_ = (temp_.path() / "grille.ini").string();
};

TEST_F(BloqueFileOnDisk, ReadOnceSavedOnlyWhenAsked)
{
    temp_.Write("grille.ini", "[Grille]\r\nLargeur=120\r\n[END]\r\n[ENDFILE]\r\n");
    {
        TBloqueFile bf(file_);
        EXPECT_EQ(bf.Mode(), TBloqueFileMode::bfmDisk);
        // The flag is true, yet leaving the scope writes nothing: the value 80 is lost and the
        // file keeps its 120. Only an explicit UpdateFile saves.
        EXPECT_TRUE(bf.UpdateOnDestroy());
        EXPECT_EQ(bf.ReadInteger("Grille", "Largeur", 0), 120);
        bf.WriteInteger("Grille", "Largeur", 80);
    }
    EXPECT_EQ(TempFolder::Read(file_), "[Grille]\r\nLargeur=120\r\n[END]\r\n[ENDFILE]\r\n");
    TBloqueFile bf(file_, false);
    bf.WriteInteger("Grille", "Largeur", 80);
    bf.UpdateFile();
    // The document is written anew rather than patched, so a blank line now stands between the
    // last section and the end line.
    EXPECT_EQ(TempFolder::Read(file_), "[Grille]\r\nLargeur=80\r\n[END]\r\n\r\n[ENDFILE]\r\n");
}

TEST_F(BloqueFileOnDisk, AMissingFileIsAnEmptyDocument)
{
    TBloqueFile bf(file_);
    EXPECT_EQ(bf.CountSection(), 0);
    bf.WriteString("S", "k", "é");
    bf.UpdateFile();
    EXPECT_EQ(TempFolder::Read(file_), "[S]\r\nk=\xE9\r\n[END]\r\n\r\n[ENDFILE]\r\n");
}

TEST_F(BloqueFileOnDisk, LoadBindsSaveDoesNot)
{
    temp_.Write("a.ini", "[A]\nk=1\n[END]\n");
    TBloqueFile bf;
    // Loading turns a memory document into one bound to this file. SaveToFile then writes a copy
    // and leaves the binding on a.ini.
    bf.LoadFromFile((temp_.path() / "a.ini").string());
    EXPECT_EQ(bf.Mode(), TBloqueFileMode::bfmDisk);
    EXPECT_EQ(bf.FileName(), (temp_.path() / "a.ini").string());
    bf.SaveToFile(file_);
    EXPECT_EQ(bf.FileName(), (temp_.path() / "a.ini").string());
    EXPECT_EQ(TempFolder::Read(file_), "[A]\r\nk=1\r\n[END]\r\n\r\n[ENDFILE]\r\n");
    // An explicit load of an absent file throws, whereas the constructor takes one as an empty
    // document.
    EXPECT_THROW(bf.LoadFromFile((temp_.path() / "none.ini").string()), EFOpenError);
}

TEST_F(BloqueFileOnDisk, AFailedSaveSaysWhichFile)
{
    // The parent folder does not exist, so the constructor succeeds with an empty document and
    // only the save fails.
    const std::string unreachable = (temp_.path() / "missing" / "x.ini").string();
    TBloqueFile bf(unreachable);
    try {
        bf.UpdateFile();
        FAIL() << "saved";
    } catch (const EBloqueFileException& error) {
        const std::string message = error.what();
        // Only the fixed start and the closing bracket are compared, since the detail between them
        // may vary.
        EXPECT_EQ(message.rfind("Impossible de sauvegarde le fichier " + unreachable + ".(", 0), 0u)
            << message;
        EXPECT_EQ(message.back(), ')');
    }
}

TEST_F(BloqueFileOnDisk, MemoryDocumentsWriteNothing)
{
    TBloqueFile bf = TBloqueFile::CreateMemory();
    EXPECT_FALSE(bf.UpdateOnDestroy());
    bf.WriteString("S", "k", "v");
    // With no file behind the document, UpdateFile returns quietly instead of failing.
    EXPECT_NO_THROW(bf.UpdateFile());
}

class BloqueFileOnProvider : public ::testing::Test {
protected:
    TempFolder temp_;
    // The test holds the only lasting reference to the provider; its root is the temporary folder,
    // so document names are relative to it.
    std::shared_ptr<TDiskFileProvider> provider_ = std::make_shared<TDiskFileProvider>(temp_.str());
};

TEST_F(BloqueFileOnProvider, ReadAndWrittenThroughTheProvider)
{
    temp_.Write("base/param.ini", "[P]\r\nk=\xE9t\xE9\r\n[END]\r\n");
    TBloqueFile bf("base/param.ini", provider_);
    EXPECT_EQ(bf.Mode(), TBloqueFileMode::bfmProvider);
    EXPECT_EQ(bf.ReadString("P", "k", ""), "été");
    bf.WriteString("P", "k", "hiver");
    bf.UpdateFile();
    EXPECT_EQ(TempFolder::Read(temp_.path() / "base/param.ini"),
              "[P]\r\nk=hiver\r\n[END]\r\n\r\n[ENDFILE]\r\n");
}

TEST_F(BloqueFileOnProvider, OnceTheProviderIsGoneNothingIsWritten)
{
    TBloqueFile bf("param.ini", provider_);
    bf.WriteString("P", "k", "v");
    // Dropping this reference must really end the provider. A document that kept it alive would
    // return it below and write param.ini.
    provider_.reset();
    EXPECT_EQ(bf.FileProvider(), nullptr);
    EXPECT_NO_THROW(bf.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "param.ini"));
}

TEST_F(BloqueFileOnProvider, AProviderIsRequiredAndKeepsItsRoot)
{
    // The absence of a provider is refused by the document itself, while a name that climbs above
    // the root is refused by the provider, whose own exception comes through.
    EXPECT_THROW(TBloqueFile("param.ini", std::shared_ptr<TFileProvider>()), EBloqueFileException);
    EXPECT_THROW(TBloqueFile("../param.ini", provider_), EQDFileProvider);
}

// The user's own copy laid over the base's file.
TEST_F(BloqueFileOnProvider, AppendFromFileMergesAndBinds)
{
    temp_.Write("base.ini", "[Grille]\na=1\nb=2\n[END]\n");
    temp_.Write("user/base.ini", "[Grille]\nb=20\n[END]\n[Perso]\nc=3\n[END]\n");
    TBloqueFile bf("base.ini", provider_);
    // Keys present in both take the user's value in place, so b goes from 2 to 20 and a stays. The
    // name moves to the user's file as well.
    bf.AppendFromFile("user/base.ini", provider_);
    EXPECT_EQ(bf.ReadSectionValues("Grille"), (TStrings{"a=1", "b=20"}));
    EXPECT_EQ(bf.ReadString("Perso", "c", ""), "3");
    EXPECT_EQ(bf.FileName(), "user/base.ini");
    // An absent file adds nothing and raises no error, so the two sections remain.
    bf.AppendFromFile("user/none.ini", provider_);
    EXPECT_EQ(bf.CountSection(), 2);

    TBloqueFile other;
    // The provider is passed by reference and serves for this read only; the document stays in
    // memory mode.
    other.UpdateFromFile("user/base.ini", *provider_);
    EXPECT_EQ(other.Mode(), TBloqueFileMode::bfmMem);
    EXPECT_EQ(other.ReadString("Grille", "b", ""), "20");
}

TEST_F(BloqueFileOnProvider, AppendFromADiskFileKeepsTheMode)
{
    temp_.Write("disk.ini", "[D]\nk=1\n[END]\n");
    TBloqueFile bf;
    // The file name is recorded, but the mode does not follow it, unlike an append through a
    // provider.
    bf.AppendFromFile((temp_.path() / "disk.ini").string());
    EXPECT_EQ(bf.Mode(), TBloqueFileMode::bfmMem);
    EXPECT_EQ(bf.FileName(), (temp_.path() / "disk.ini").string());
    bf.UpdateFromFile((temp_.path() / "none.ini").string());
    EXPECT_EQ(bf.ReadString("D", "k", ""), "1");
}

} // namespace
} // namespace ardela::foundation
