/*
 * Drives the archive class through real files in a temporary folder: a writer packs the source
 * folder into one archive, and a reader restores it into a separate destination. Most cases write
 * an archive, sometimes alter its bytes by hand, then check the restored files, the return value
 * or the numeric code of the exception. The fixture holds one writer and one reader at a time, and
 * both point at the same archive path, so a run must finish before the next reader opens its
 * result. Versions count from 1 in the order of the runs that extended the archive.
 */
#include "foundation/serialisation/vortan_sauvegarde.h"

#include "foundation/core/value.h"
#include "foundation/files/crc32.h"
#include "foundation/text/zlib_codec.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedInteraction;
using testing::TempFolder;

// Reads in binary so that line ends and NUL bytes come back untouched. A file that cannot be
// opened also gives an empty string, so a comparison with "" does not prove that the file exists.
std::string Lit(const fs::path& fichier)
{
    std::ifstream in(fichier, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
// the next line reads them. It replaces the former content but creates no parent folder.
void Ecrit(const fs::path& fichier, const std::string& octets)
{
    std::ofstream(fichier, std::ios::binary | std::ios::trunc) << octets;
}

// Bytes that deflate does not shrink, so that a header or a block has a size we can steer.
std::string Aleatoire(std::size_t taille, unsigned graine)
{
    // The standard fixes the sequence of mt19937 for a given seed, so the same size and seed give
    // the same text on every platform. A plain modulo keeps that property, which the standard
    // distributions do not promise.
    std::mt19937 generateur(graine);
    std::string texte;
    for (std::size_t i = 0; i < taille; ++i) {
        texte.push_back(static_cast<char>('A' + generateur() % 26));
    }
    return texte;
}

// An archive of the files of a source folder, written without questions.
class ArchiveTest : public ::testing::Test {
protected:
    // The three paths are siblings under the temporary folder, so a name that climbs one level out
    // of the destination lands directly in that folder, where a test can look for it.
    fs::path Archive() const { return dossier.path() / "sauvegardes" / "base.vortan"; }
    fs::path Source() const { return dossier.path() / "source"; }
    fs::path Destination() const { return dossier.path() / "destination"; }

    // Each call replaces the previous writer and destroys it, so a reference from an earlier call
    // must not be used again. Password questions are switched off here, and a test that wants them
    // sets DemandePassword back to true before saving.
    TVortanSauvegarde& Ecrivain()
    {
        ecrivain = std::make_unique<TVortanSauvegarde>();
        ecrivain->DemandePassword = false;
        ecrivain->SetDirectorie(Source().string());
        ecrivain->SetFichierCompresse(Archive().string());
        return *ecrivain;
    }

    // Like the writer, a new reader replaces the former one, so no header or password carries over
    // between two calls. Tests that need several attempts on the same state keep the reference
    // instead of calling again.
    TVortanSauvegarde& Lecteur()
    {
        lecteur = std::make_unique<TVortanSauvegarde>();
        lecteur->DemandePassword = false;
        lecteur->SetDirectorie(Destination().string());
        lecteur->SetFichierCompresse(Archive().string());
        return *lecteur;
    }

    // Declared before the two pointers, hence destroyed after them: the writer and the reader are
    // gone before the folder they work in.
    TempFolder dossier;
    std::unique_ptr<TVortanSauvegarde> ecrivain;
    std::unique_ptr<TVortanSauvegarde> lecteur;
};

TEST_F(ArchiveTest, StoresEveryFileOfTheFolderAndRestoresThemWithTheirInformation)
{
    dossier.Write("source/a.txt", "premier");
    dossier.Write("source/tables/personne.sql", std::string(100000, 'x') + "fin");
    dossier.Write("source/vide.txt", "");
    auto& ecrit = Ecrivain();
    ecrit.AddInformation("Base", Value("Lys"));
    ecrit.AddInformation("VersionSauvegarde", Value(std::int64_t{9}));
    ASSERT_TRUE(ecrit.Sauvegarde(true));

    auto& lit = Lecteur();
    ASSERT_TRUE(lit.Restaure(0, nullptr));
    EXPECT_EQ(Lit(Destination() / "a.txt"), "premier");
    EXPECT_EQ(Lit(Destination() / "tables" / "personne.sql"), std::string(100000, 'x') + "fin");
    // Existence is checked rather than content, because reading an absent file would give the same
    // empty text as this empty one.
    EXPECT_TRUE(fs::exists(Destination() / "vide.txt"));
    EXPECT_EQ(lit.BFEntete().ReadString("INFORMATION", "Base", ""), "Lys");
    EXPECT_EQ(lit.BFEntete().ReadInteger("INFORMATION", "VersionSauvegarde", 0), 9);
    EXPECT_FALSE(lit.BFEntete().ReadString("LOGICIEL", "VersionProduit", "").empty());
    EXPECT_EQ(lit.VortanListeFichiers().Count(), 3);
    EXPECT_NE(lit.VortanListeFichiers().Find("TABLES/PERSONNE.SQL"), nullptr)
        << "names found whatever their case";
    // The layout others read: the magic, version 2 and the header's length.
    const std::string octets = Lit(Archive());
    // The length 8 is given because the literal holds a NUL: without it the string would stop
    // after the six letters. Byte 6 is the zero and byte 7 the version.
    EXPECT_EQ(octets.substr(0, 8), std::string("VORTAN\0\2", 8));
}

// What each round trip stores, then what every version must read back, with and without a
// password (the blocks of the second are ciphered).
TEST_F(ArchiveTest, EveryVersionOfEveryFileReadsBackAsItWasStored)
{
    // One step is the set of files written before one run. As each multi-step case rewrites the
    // same name at every step, the step at index e is stored as version e + 1.
    struct Etape {
        std::vector<std::pair<std::string, std::string>> fichiers;
    };
    struct Cas {
        const char* nom;
        std::vector<Etape> etapes;
    };
    // Sizes run from 0 to 149 * 37 = 5513 bytes over the seven folders lot0 to lot6, so the first
    // file is empty and the others all differ in length.
    std::vector<std::pair<std::string, std::string>> beaucoup;
    for (int i = 0; i < 150; ++i) {
        beaucoup.emplace_back("lot" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".sql",
                              Aleatoire(static_cast<std::size_t>(i * 37), static_cast<unsigned>(i)));
    }
    // 500000 bytes in all: a long stretch of random letters followed by a run of one letter, so a
    // single block mixes data that compresses badly with data that compresses very well.
    const std::string grand = Aleatoire(200000, 5) + std::string(300000, 'z');
    const Cas cas[] = {
        {"an empty file", {{{{"vide.txt", ""}}}}},
        {"many files", {{beaucoup}}},
        {"a file replaced by a bigger one", {{{{"a.txt", "petit"}}}, {{{"a.txt", grand}}}}},
        {"a file replaced by a smaller one", {{{{"a.txt", grand}}}, {{{"a.txt", "petit"}}}}},
        {"a file emptied", {{{{"a.txt", "plein"}}}, {{{"a.txt", ""}}}}},
    };
    for (const char* password : {"", "tournesol"}) {
        for (const auto& c : cas) {
            SCOPED_TRACE(std::string(c.nom) + (*password != 0 ? ", with a password" : ""));
            // This removes the temporary folder itself, archive included, and the next line
            // creates it again on the way to the source folder. Otherwise a case would start with
            // the files of the one before.
            fs::remove_all(dossier.path());
            fs::create_directories(Source());
            for (std::size_t e = 0; e < c.etapes.size(); ++e) {
                for (const auto& [nom, contenu] : c.etapes[e].fichiers) {
                    const auto chemin = dossier.Write("source/" + nom, contenu);
                    // the date as a second run would see it, whatever the clock's resolution
                    fs::last_write_time(chemin, fs::file_time_type::clock::now() + std::chrono::seconds(e));
                }
                auto& ecrit = Ecrivain();
                // The first step writes a fresh archive and the following ones extend it. The
                // password is the same at each step, since extending with a different one is
                // refused.
                ecrit.VerifierVersion = e > 0;
                ecrit.Password = password;
                ASSERT_TRUE(ecrit.Sauvegarde(false));
            }
            auto& lit = Lecteur();
            lit.Password = password;
            for (std::size_t e = 0; e < c.etapes.size(); ++e) {
                for (const auto& [nom, contenu] : c.etapes[e].fichiers) {
                    // Emptying the destination before each extraction ensures that the text
                    // compared comes from this version and not from the previous one. The
                    // extraction therefore has to create the folders it needs.
                    fs::remove_all(Destination());
                    ASSERT_TRUE(lit.ExtraireFichier(nom, static_cast<int>(e + 1))) << nom;
                    ASSERT_EQ(Lit(Destination() / nom), contenu) << nom << ", version " << e + 1;
                }
            }
            fs::remove_all(Destination());
            ASSERT_TRUE(lit.Restaure(0, nullptr));
            // Only the last step is compared, because version 0 asks for the latest state of each
            // file.
            for (const auto& [nom, contenu] : c.etapes.back().fichiers) {
                EXPECT_EQ(Lit(Destination() / nom), contenu) << nom;
            }
        }
    }
}

// Three runs over the same archive: the first creates it, the second finds nothing to add, the
// third finds one of the two files changed. The catalogue must then hold two versions of that file
// and one of the other.
TEST_F(ArchiveTest, ExtendingKeepsUnchangedFilesOnceAndAddsVersionsOfChangedOnes)
{
    const auto fichier = dossier.Write("source/donnees.txt", "version un");
    dossier.Write("source/fixe.txt", "toujours pareil");
    auto& premier = Ecrivain();
    ASSERT_TRUE(premier.Sauvegarde(true));
    // Taken between the runs, as the second one must leave this size unchanged: one more block, or
    // one more version in the header, would show here.
    const auto tailleApresUn = fs::file_size(Archive());

    auto& second = Ecrivain();
    second.VerifierVersion = true;
    ASSERT_TRUE(second.Sauvegarde(true));
    EXPECT_EQ(fs::file_size(Archive()), tailleApresUn) << "nothing changed, nothing added";

    // The new text has 25 bytes instead of 10, so the file differs in size and content, and not
    // just in a write time that two quick runs might share.
    Ecrit(fichier, "version deux, plus longue");
    auto& troisieme = Ecrivain();
    troisieme.VerifierVersion = true;
    ASSERT_TRUE(troisieme.Sauvegarde(true));

    auto& lit = Lecteur();
    // Loads the catalogue without extracting anything, which is enough to count the versions of a
    // name.
    lit.ChargeEntete();
    EXPECT_EQ(lit.VortanListeFichiers().Find("donnees.txt")->Count(), 2);
    EXPECT_EQ(lit.VortanListeFichiers().Find("fixe.txt")->Count(), 1);
    struct Cas {
        int version;
        const char* attendu;
    };
    // Version numbers 1 and 2 pick exactly that version, 0 picks the latest, and 7, beyond the two
    // stored, falls back to the latest too. The destination is not emptied between cases, so each
    // extraction must also overwrite the file left by the one before.
    for (const Cas& cas : {Cas{1, "version un"}, Cas{2, "version deux, plus longue"},
                           Cas{0, "version deux, plus longue"}, Cas{7, "version deux, plus longue"}}) {
        ASSERT_TRUE(lit.ExtraireFichier("donnees.txt", cas.version));
        EXPECT_EQ(Lit(Destination() / "donnees.txt"), cas.attendu) << "version " << cas.version;
    }
    // A name absent from the catalogue is reported by the return value, not by an exception.
    EXPECT_FALSE(lit.ExtraireFichier("absent.txt", 0));
}

// The header stands before the blocks, so any change in its compressed length moves every block
// already stored. The first run makes a large header, the second shrinks it, the third enlarges
// it, and the file stored first must still be readable at the end.
TEST_F(ArchiveTest, BlocksStayReadableWhenTheHeaderGrowsOrShrinks)
{
    dossier.Write("source/un.txt", "un");
    auto& premier = Ecrivain();
    // Random letters keep the compressed header thousands of bytes long. A note made of one
    // repeated letter would almost vanish under deflate, and removing it would hardly move the
    // blocks.
    premier.AddInformation("Note", Value(Aleatoire(5000, 1)));
    ASSERT_TRUE(premier.Sauvegarde(false));

    // The header shrinks: the long note goes.
    dossier.Write("source/deux.txt", "deux");
    auto& second = Ecrivain();
    second.VerifierVersion = true;
    // The header is loaded before the deletion so that the note is there to be deleted. The run
    // that follows must keep this edited header and not bring the note back from the archive.
    second.ChargeEntete();
    second.BFEntete().DeleteValue("INFORMATION", "Note");
    ASSERT_TRUE(second.Sauvegarde(false));

    // The header grows: many names at once.
    for (int i = 0; i < 200; ++i) {
        // Names of 30 random letters, each from its own seed, so that the list of files adds real
        // length to the compressed header.
        dossier.Write("source/lot/" + Aleatoire(30, static_cast<unsigned>(i + 10)) + ".txt",
                      std::to_string(i));
    }
    auto& troisieme = Ecrivain();
    troisieme.VerifierVersion = true;
    ASSERT_TRUE(troisieme.Sauvegarde(false));

    auto& lit = Lecteur();
    ASSERT_TRUE(lit.Restaure(0, nullptr));
    EXPECT_EQ(Lit(Destination() / "un.txt"), "un");
    EXPECT_EQ(Lit(Destination() / "deux.txt"), "deux");
    // One file from the first run, one from the second and 200 from the third.
    EXPECT_EQ(lit.VortanListeFichiers().Count(), 202);
    EXPECT_FALSE(lit.BFEntete().ValueExists("INFORMATION", "Note"));
}

TEST_F(ArchiveTest, InformationSetBeforeExtendingIsKept)
{
    dossier.Write("source/un.txt", "un");
    auto& premier = Ecrivain();
    premier.AddInformation("Base", Value("Ancienne"));
    ASSERT_TRUE(premier.Sauvegarde(false));
    auto& second = Ecrivain();
    second.VerifierVersion = true;
    // Set without loading the header first: the extending run reads the existing header itself,
    // and that reading must not wipe out a value given beforehand.
    second.AddInformation("Date", Value("01/02/2026 10:00:00.000"));
    ASSERT_TRUE(second.Sauvegarde(false));

    auto& lit = Lecteur();
    lit.ChargeEntete();
    EXPECT_EQ(lit.BFEntete().ReadString("INFORMATION", "Date", ""), "01/02/2026 10:00:00.000");
}

TEST_F(ArchiveTest, StoredNamesAreRestoredInsideTheDestinationOnly)
{
    dossier.Write("source/a.txt", "a");
    auto& ecrit = Ecrivain();
    // Each entry is a source path, an equals sign and the name to store, so one source file can be
    // stored under names that no folder scan would produce. On restoring, the colon and the
    // question mark each become an underscore.
    ecrit.SetListe(std::vector<std::string>{(Source() / "a.txt").string() + "=rapport:2024?.txt",
                                            (Source() / "a.txt").string() + "=sous\\dossier.txt"});
    ASSERT_TRUE(ecrit.Sauvegarde(false));
    ASSERT_TRUE(Lecteur().Restaure(0, nullptr));
    EXPECT_EQ(Lit(Destination() / "rapport_2024_.txt"), "a");
    EXPECT_EQ(Lit(Destination() / "sous" / "dossier.txt"), "a") << "a backslash parts folders";

    // These forms climb one level up, start from the root, climb after entering a folder, or use
    // backslashes. For instance "sous/../../evade.txt" goes down one level and up two, which
    // leaves it beside the destination, where the check below looks for it.
    for (const char* hostile : {"../evade.txt", "/etc/evade.txt", "sous/../../evade.txt", "..\\evade.txt"}) {
        SCOPED_TRACE(hostile);
        auto& piege = Ecrivain();
        piege.SetListe(std::vector<std::string>{(Source() / "a.txt").string() + "=" + hostile});
        // Writing accepts such a name; the refusal belongs to the reader, which cannot know who
        // produced the archive it is given.
        ASSERT_TRUE(piege.Sauvegarde(false));
        try {
            Lecteur().Restaure(0, nullptr);
            ADD_FAILURE() << "a name leaving the destination was extracted";
        } catch (const TVortanSauvegardeException& e) {
            EXPECT_EQ(e.code(), 7);
        }
        EXPECT_FALSE(fs::exists(dossier.path() / "evade.txt"));
        EXPECT_FALSE(fs::exists("/etc/evade.txt"));
    }
}

TEST_F(ArchiveTest, LinksInTheDestinationAreNeverFollowed)
{
    dossier.Write("source/a.txt", "de l'archive");
    dossier.Write("source/sous/b.txt", "de l'archive");
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    // Lies outside the destination. It is the target of the first link, and its folder is the
    // target of the second, so a write that followed either link would show up here.
    const auto ailleurs = dossier.Write("ailleurs/cible.txt", "intact");
    struct Cas {
        const char* nom;
        fs::path lien;
        fs::path vers;
    };
    const Cas cas[] = {
        {"a link in place of a file", Destination() / "a.txt", ailleurs},
        {"a link in place of a folder", Destination() / "sous", ailleurs.parent_path()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Removing a tree deletes a symbolic link itself without following it, so the link of the
        // previous case goes while its target stays.
        fs::remove_all(Destination());
        fs::create_directories(Destination());
        fs::create_symlink(c.vers, c.lien);
        try {
            Lecteur().Restaure(0, nullptr);
            ADD_FAILURE() << "a link in the destination was followed";
        } catch (const TVortanSauvegardeException& e) {
            EXPECT_EQ(e.code(), 8) << e.what();
            EXPECT_NE(std::string(e.what()).find("lien symbolique"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Lit(ailleurs), "intact");
        // If the folder link were followed, the stored "sous/b.txt" would have been created in
        // this outside folder.
        EXPECT_FALSE(fs::exists(ailleurs.parent_path() / "b.txt"));
    }
}

TEST_F(ArchiveTest, ABlockThatInflatesFarBeyondItsArchiveIsRefusedBeforeItIsWritten)
{
    // 40 MiB of zeros deflate to some 40 KB: a ratio no backup of a base reaches.
    dossier.Write("source/bombe.sql", std::string(std::size_t{40} << 20, '\0'));
    dossier.Write("source/petit.txt", Aleatoire(1000, 2));
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    // Checks the premise first: with 40 MiB of content and an archive under 1 MiB, the ratio
    // exceeds 40.
    ASSERT_LT(fs::file_size(Archive()), std::uintmax_t{1} << 20);
    try {
        Lecteur().Restaure(0, nullptr);
        ADD_FAILURE() << "the bomb was extracted";
    } catch (const TVortanSauvegardeException& e) {
        EXPECT_EQ(e.code(), 8) << e.what();
        EXPECT_NE(std::string(e.what()).find("bombe.sql"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(Destination() / "bombe.sql"));
    // Nothing large may remain under another name either, such as a partly written temporary file.
    // The iterator throws if the folder does not exist, so the restore must have created the
    // destination before refusing the block.
    for (const auto& entree : fs::directory_iterator(Destination())) {
        EXPECT_LT(fs::file_size(entree.path()), std::uintmax_t{1} << 20) << entree.path();
    }
}

TEST_F(ArchiveTest, DamagedArchivesAreRefusedWithTheirCode)
{
    dossier.Write("source/a.txt", "contenu de a");
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    // Kept intact for the whole loop: each alteration takes its string by value, so damages never
    // add up.
    const std::string bon = Lit(Archive());
    struct Cas {
        const char* nom;
        std::function<std::string(std::string)> abime;
        int code;
    };
    // The offsets follow the layout: six letters, a zero, the version at 7, the header length on
    // four little-endian bytes at 8, and the zlib stream from 12. FF FF FF 0F therefore reads as
    // 268435455, and four FF as -1 in a signed 32-bit integer. Five bytes cannot even hold the
    // magic, yet they count as a truncated archive with code 6 rather than a wrong magic with code
    // 2.
    const Cas cas[] = {
        {"magic", [](std::string o) { return o.replace(0, 6, "VORTAX"); }, 2},
        {"no zero after the magic", [](std::string o) { return o.replace(6, 1, "N"); }, 2},
        {"version 3", [](std::string o) { return o.replace(7, 1, "\3"); }, 3},
        {"header length past the end", [](std::string o) { return o.replace(8, 4, "\xFF\xFF\xFF\x0F"); }, 6},
        {"negative header length", [](std::string o) { return o.replace(8, 4, "\xFF\xFF\xFF\xFF"); }, 6},
        {"header not a zlib stream", [](std::string o) { return o.replace(12, 2, "zz"); }, 6},
        {"too short", [](std::string o) { return o.substr(0, 5); }, 6},
        {"header cut in its middle", [](std::string o) { return o.substr(0, 20); }, 6},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Ecrit(Archive(), c.abime(bon));
        auto& lit = Lecteur();
        // The same damage is reported in two ways: this check answers false without throwing,
        // while loading the header throws with the code that tells the cases apart.
        EXPECT_FALSE(lit.isValideFile());
        try {
            lit.ChargeEntete();
            ADD_FAILURE() << "a damaged header was read";
        } catch (const TVortanSauvegardeException& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
    }
}

// A block's first four bytes claim the size of what it inflates to: a claim that the format
// cannot hold, or that the archive cannot hold, is refused before anything is written.
TEST_F(ArchiveTest, ABlockClaimingAHugeSizeIsRefusedWithoutWriting)
{
    dossier.Write("source/a.txt", Aleatoire(3000, 4));
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    const std::string bon = Lit(Archive());
    // Two of the four length bytes are enough while the compressed header stays under 65536 bytes,
    // which holds for one short name. The casts to unsigned char keep a byte above 7F from being
    // extended with its sign.
    const auto longueur = static_cast<std::size_t>(static_cast<unsigned char>(bon[8])) |
                          (static_cast<std::size_t>(static_cast<unsigned char>(bon[9])) << 8);
    // The first block starts right after the 8 bytes of magic and version, the 4 bytes of length
    // and the header itself.
    const std::size_t bloc = 12 + longueur;
    struct Cas {
        const char* nom;
        std::string taille;
        int code;
    };
    // Little-endian sizes: four FF make 4294967295, beyond what the format holds (code 7). FF FF
    // FF 7F makes 2147483647, which the format holds but this small archive cannot justify (code
    // 8). B7 0B makes 2999, one less than the 3000 bytes stored, so the size disagrees with the
    // stream (code 7). The explicit length 4 keeps the NUL bytes of the last one.
    const Cas cas[] = {
        {"4 GiB", std::string("\xFF\xFF\xFF\xFF", 4), 7},
        {"2 GiB less one byte", std::string("\xFF\xFF\xFF\x7F", 4), 8},
        {"one byte less than stored", std::string("\xB7\x0B\0\0", 4), 7},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::string octets = bon;
        octets.replace(bloc, 4, c.taille);
        Ecrit(Archive(), octets);
        fs::remove_all(Destination());
        try {
            Lecteur().Restaure(0, nullptr);
            ADD_FAILURE() << "extracted";
        } catch (const TVortanSauvegardeException& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
        EXPECT_FALSE(fs::exists(Destination() / "a.txt"));
    }
    // The single block ends the archive, so dropping 100 bytes shortens its stream and leaves the
    // header whole. The last case emptied the destination, hence the file must still be absent
    // afterwards.
    Ecrit(Archive(), bon.substr(0, bon.size() - 100));
    EXPECT_THROW(Lecteur().Restaure(0, nullptr), TVortanSauvegardeException) << "a block cut short";
    EXPECT_FALSE(fs::exists(Destination() / "a.txt"));
}

TEST_F(ArchiveTest, ADamagedBlockNeitherWritesNorReplacesItsTarget)
{
    dossier.Write("source/a.txt", Aleatoire(3000, 4));
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    std::string octets = Lit(Archive());
    // The last bytes are the end of the one block: its checksum then fails or its stream ends.
    for (std::size_t i = octets.size() - 40; i < octets.size() - 10; ++i) {
        octets[i] = static_cast<char>(octets[i] ^ 0x5A);
    }
    Ecrit(Archive(), octets);
    dossier.Write("destination/a.txt", "ancien contenu");
    try {
        Lecteur().Restaure(0, nullptr);
        ADD_FAILURE() << "a damaged block was extracted";
    } catch (const TVortanSauvegardeException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("a.txt"), std::string::npos);
    }
    // The old text survives only if the target is left alone until the whole block has been
    // checked.
    EXPECT_EQ(Lit(Destination() / "a.txt"), "ancien contenu");
}

TEST_F(ArchiveTest, TheHeaderKeepsADigestOfThePasswordWhichReadersAskFor)
{
    dossier.Write("source/a.txt", "secret");
    {
        ScriptedInteraction personne;
        auto& ecrit = Ecrivain();
        ecrit.DemandePassword = true;
        // When writing, the password is asked twice. The first pair differs in the case of its
        // last letter, which raises the dialog and a new round; the second pair matches. That
        // makes four answers for one dialog.
        personne.QueueInput("tournesol");
        personne.QueueInput("tournesoL");
        personne.QueueInput("tournesol");
        personne.QueueInput("tournesol");
        ASSERT_TRUE(ecrit.Sauvegarde(false));
        ASSERT_EQ(personne.Dialogs().size(), 1u);
        EXPECT_EQ(personne.Dialogs()[0].text, "Erreur : les mots de passe sont différents");
    }
    Lecteur().ChargeEntete();
    const std::string digest = lecteur->BFEntete().ReadString("INFORMATION", "Password", "");
    EXPECT_FALSE(digest.empty());
    EXPECT_EQ(digest.find("tournesol"), std::string::npos) << "never the password itself";
    EXPECT_EQ(Lit(Archive()).find("tournesol"), std::string::npos);

    {
        ScriptedInteraction personne;
        auto& lit = Lecteur();
        lit.DemandePassword = true;
        // Reading asks once, with no confirmation. A wrong answer gives a dialog and false, and
        // the same reader can then be tried again.
        personne.QueueInput("girasol");
        EXPECT_FALSE(lit.Restaure(0, nullptr));
        ASSERT_EQ(personne.Dialogs().size(), 1u);
        EXPECT_EQ(personne.Dialogs()[0].text, "Mot de passe incorrecte !");
        personne.QueueInput(std::nullopt);
        EXPECT_FALSE(lit.Restaure(0, nullptr)) << "a cancelled entry opens nothing";
        // Checked after both the wrong and the cancelled entry, before the right one creates the
        // file.
        EXPECT_FALSE(fs::exists(Destination() / "a.txt"));
        personne.QueueInput("tournesol");
        EXPECT_TRUE(lit.Restaure(0, nullptr));
        EXPECT_EQ(Lit(Destination() / "a.txt"), "secret");
    }
    auto& sansQuestion = Lecteur();
    // Removes the file restored just above, without which the check that nothing was extracted
    // would fail for the wrong reason.
    fs::remove_all(Destination());
    EXPECT_FALSE(sansQuestion.Restaure(0, nullptr)) << "the content needs its password, asked or not";
    EXPECT_FALSE(fs::exists(Destination() / "a.txt"));
    sansQuestion.Password = "tournesol";
    EXPECT_TRUE(sansQuestion.Restaure(0, nullptr)) << "without the question, the password set opens it";
    EXPECT_EQ(Lit(Destination() / "a.txt"), "secret");
}

// The header of an archive rewritten by hand: its "INFORMATION" keys replaced.
std::string AvecInformation(const std::string& archive, const std::string& cle, const std::string& valeur)
{
    // Three of the four length bytes are read, which covers compressed headers up to 16 MiB less
    // one byte.
    const auto longueur = static_cast<std::size_t>(static_cast<unsigned char>(archive[8])) |
                          (static_cast<std::size_t>(static_cast<unsigned char>(archive[9])) << 8) |
                          (static_cast<std::size_t>(static_cast<unsigned char>(archive[10])) << 16);
    std::string texte = ZlibInflate(archive.substr(12, longueur), 1 << 20);
    const auto section = texte.find("[INFORMATION]\n");
    const std::string ligne = cle + "=" + valeur + "\n";
    if (section == std::string::npos) {
        texte = "[INFORMATION]\n" + ligne + "[END]\n" + texte;
    } else {
        // 14 is the length of "[INFORMATION]" with its line feed, so the new line becomes the
        // first of the section. A line already there with the same key is not removed; it just
        // comes after.
        texte.insert(section + 14, ligne);
    }
    const std::string comprime = ZlibCompress(texte);
    std::string resultat = archive.substr(0, 8);
    // The length is written with its lowest byte first: 300, or 12C in hexadecimal, gives 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i) {
        resultat.push_back(static_cast<char>((comprime.size() >> (8 * i)) & 0xFF));
    }
    // The blocks are copied unchanged behind a header whose length may differ, so the result is
    // readable only because blocks are located from the end of the header.
    return resultat + comprime + archive.substr(12 + longueur);
}

// Stored without compression, a file's text would stand in the archive as it is: only its
// cipher hides it.
TEST_F(ArchiveTest, APasswordCiphersTheContentOfEveryBlock)
{
    const std::string texte = "Compte 512000 Banque : solde de l'association " + Aleatoire(2000, 9);
    dossier.Write("source/a.txt", texte);
    auto& ecrit = Ecrivain();
    // Level 0 makes zlib store the bytes without compressing them, so the text can be searched for
    // in the raw archive.
    ecrit.NiveauDeCompression = 0;
    ASSERT_TRUE(ecrit.Sauvegarde(false));
    ASSERT_NE(Lit(Archive()).find(texte.substr(0, 200)), std::string::npos) << "the fixture shows the text";

    auto& protege = Ecrivain();
    protege.NiveauDeCompression = 0;
    protege.Password = "tournesol";
    ASSERT_TRUE(protege.Sauvegarde(false));
    const std::string chiffre = Lit(Archive());
    // A shorter piece than in the check above, 40 characters instead of 200: it would be easier to
    // find, so its absence says more.
    EXPECT_EQ(chiffre.find(texte.substr(0, 40)), std::string::npos);
    EXPECT_EQ(chiffre.find("tournesol"), std::string::npos);

    struct Cas {
        const char* nom;
        std::function<std::string(std::string)> change;
        std::string password;
        bool lu;
    };
    // The altered block has the lowest bit of one byte flipped, 30 bytes before the end. The
    // forged value passes the password comparison, since a stored value that is no digest is
    // compared as it stands, but "x" is not the password the block was ciphered with.
    const Cas cas[] = {
        {"its password", [](std::string o) { return o; }, "tournesol", true},
        {"another password", [](std::string o) { return o; }, "girasol", false},
        {"an altered block",
         [](std::string o) {
             const auto debut = o.size() - 30;
             return o.replace(debut, 1, 1, static_cast<char>(o[debut] ^ 1));
         },
         "tournesol", false},
        // the header's value is no key: a reader made to accept another password cannot decipher
        {"a forged password value", [](std::string o) { return AvecInformation(o, "Password", "x"); }, "x",
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fs::remove_all(Destination());
        Ecrit(Archive(), c.change(chiffre));
        auto& lit = Lecteur();
        lit.Password = c.password;
        if (c.lu) {
            ASSERT_TRUE(lit.Restaure(0, nullptr));
            EXPECT_EQ(Lit(Destination() / "a.txt"), texte);
            continue;
        }
        // A refusal may come from the password check, which returns false, or from the block,
        // which throws code 7. Both are accepted, provided that no file appears.
        try {
            EXPECT_FALSE(lit.Restaure(0, nullptr));
        } catch (const TVortanSauvegardeException& e) {
            EXPECT_EQ(e.code(), 7) << e.what();
        }
        EXPECT_FALSE(fs::exists(Destination() / "a.txt"));
    }
}

TEST_F(ArchiveTest, ExtendingKeepsTheProtectionOfTheBlocksAlreadyStored)
{
    dossier.Write("source/a.txt", "premier");
    auto& premier = Ecrivain();
    premier.Password = "tournesol";
    ASSERT_TRUE(premier.Sauvegarde(false));
    // The exact bytes before the refused runs, to show that a refusal leaves the archive as it
    // was.
    const std::string avant = Lit(Archive());
    // The source has to change, so that extending has a new version to add.
    dossier.Write("source/a.txt", "second, plus long");

    struct Cas {
        const char* nom;
        std::string password;
    };
    for (const Cas& c : {Cas{"another password", "girasol"}, Cas{"no password", ""}}) {
        SCOPED_TRACE(c.nom);
        auto& etend = Ecrivain();
        etend.VerifierVersion = true;
        etend.Password = c.password;
        try {
            etend.Sauvegarde(false);
            ADD_FAILURE() << "extended";
        } catch (const TVortanSauvegardeException& e) {
            EXPECT_EQ(e.code(), 9) << e.what();
        }
        EXPECT_EQ(Lit(Archive()), avant);
    }

    // With the original password the new block joins the old one, and a single password must open
    // both versions.
    auto& etend = Ecrivain();
    etend.VerifierVersion = true;
    etend.Password = "tournesol";
    ASSERT_TRUE(etend.Sauvegarde(false));
    auto& lit = Lecteur();
    lit.Password = "tournesol";
    ASSERT_TRUE(lit.ExtraireFichier("a.txt", 1));
    EXPECT_EQ(Lit(Destination() / "a.txt"), "premier");
    ASSERT_TRUE(lit.ExtraireFichier("a.txt", 2));
    EXPECT_EQ(Lit(Destination() / "a.txt"), "second, plus long");

    // a plain archive does not get a password that its old blocks would not have
    dossier.Write("source/b.txt", "b");
    // Without VerifierVersion the run starts a new archive and replaces the protected one, which
    // is why no password is needed here.
    auto& clair = Ecrivain();
    ASSERT_TRUE(clair.Sauvegarde(false));
    auto& protege = Ecrivain();
    protege.VerifierVersion = true;
    protege.Password = "tournesol";
    EXPECT_THROW(protege.Sauvegarde(false), TVortanSauvegardeException);
}

TEST_F(ArchiveTest, APasswordKeptAsItStandsIsReadButOnlyItsDigestIsWritten)
{
    dossier.Write("source/a.txt", "ancien");
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    // Puts the bare password in the header of an archive whose blocks were written without one, so
    // its content is still unciphered.
    Ecrit(Archive(), AvecInformation(Lit(Archive()), "Password", "clair"));

    ScriptedInteraction personne;
    auto& lit = Lecteur();
    lit.DemandePassword = true;
    personne.QueueInput("clair");
    ASSERT_TRUE(lit.Restaure(0, nullptr));
    EXPECT_EQ(Lit(Destination() / "a.txt"), "ancien");

    dossier.Write("source/a.txt", "nouveau contenu");
    auto& etend = Ecrivain();
    etend.VerifierVersion = true;
    // The password matches the one stored as it stands, so extending is allowed, unlike for an
    // archive with no password at all. This run also replaces the bare value by a digest.
    etend.Password = "clair";
    ASSERT_TRUE(etend.Sauvegarde(false));
    Lecteur().ChargeEntete();
    const std::string stocke = lecteur->BFEntete().ReadString("INFORMATION", "Password", "");
    EXPECT_NE(stocke, "clair");
    EXPECT_TRUE(TVortanSauvegarde::PasswordCorrespond("clair", stocke));
    lecteur->Password = "clair";
    ASSERT_TRUE(lecteur->ExtraireFichier("a.txt", 2));
    EXPECT_EQ(Lit(Destination() / "a.txt"), "nouveau contenu");
}

TEST_F(ArchiveTest, ACancelledPasswordQuestionWritesNothing)
{
    dossier.Write("source/a.txt", "a");
    ScriptedInteraction personne;
    auto& ecrit = Ecrivain();
    ecrit.DemandePassword = true;
    // An empty optional stands for a cancelled dialog. The run must stop before it creates the
    // archive file.
    personne.QueueInput(std::nullopt);
    EXPECT_FALSE(ecrit.Sauvegarde(false));
    EXPECT_FALSE(fs::exists(Archive()));
}

TEST(VortanPassword, StoredValuesNotInDigestFormAreComparedAsTheyStand)
{
    const std::string digest = TVortanSauvegarde::DigestPassword("mot");
    // Two digests of the same word differ, so a password cannot be checked by computing a new
    // digest and comparing texts; PasswordCorrespond has to be given the stored one.
    EXPECT_NE(digest, TVortanSauvegarde::DigestPassword("mot")) << "salted";
    EXPECT_TRUE(TVortanSauvegarde::PasswordCorrespond("mot", digest));
    EXPECT_FALSE(TVortanSauvegarde::PasswordCorrespond("Mot", digest));
    EXPECT_TRUE(TVortanSauvegarde::PasswordCorrespond("clair", "clair"));
    EXPECT_FALSE(TVortanSauvegarde::PasswordCorrespond("clair", "Clair"));
}

TEST_F(ArchiveTest, AnArchiveWithoutBlockOrCatalogueExtractsNothing)
{
    // Creates an empty source folder, as no file is written to do it. Saving it succeeds and gives
    // a valid archive, but restoring all answers false, and asking for files by name throws.
    fs::create_directories(Source());
    ASSERT_TRUE(Ecrivain().Sauvegarde(false));
    auto& lit = Lecteur();
    EXPECT_TRUE(lit.isValideFile());
    EXPECT_FALSE(lit.Restaure(0, nullptr));
    EXPECT_THROW(lit.ExtraireFichier("*", 0), TVortanSauvegardeException);
}

TEST(VortanVersion, HexadecimalFormRoundTripsWithoutLeadingZeros)
{
    struct Cas {
        TVortanVersionFichier version;
        const char* texte;
    };
    // The text joins StartStream, FileAge on 16 digits and crc on 8, then drops the leading zeros.
    // With 10, 1 and 2 this gives "10", then fifteen zeros and "1", then seven zeros and "2". All
    // zeros still leave one digit.
    const Cas cas[] = {
        {{nullptr, 1, 0, 0, 0x01DB000012345678ULL, 0xCAFEBABE}, "1DB000012345678CAFEBABE"},
        {{nullptr, 1, 0x10, 0, 1, 2}, "10000000000000000100000002"},
        {{nullptr, 1, 0, 0, 0, 0}, "0"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(c.version.ASString(), c.texte);
        const auto relu = TVortanVersionFichier::FromString(c.texte);
        EXPECT_EQ(relu.StartStream, c.version.StartStream);
        EXPECT_EQ(relu.FileAge, c.version.FileAge);
        EXPECT_EQ(relu.crc, c.version.crc);
    }
    // Refused are the empty text, letters that are not hexadecimal, and 33 digits, one more than
    // the 32 that the three fields can fill.
    for (const char* faux : {"", "XYZ", "123456789012345678901234567890123"}) {
        EXPECT_THROW(TVortanVersionFichier::FromString(faux), TVortanSauvegardeException) << faux;
    }
}

// An archive of the first format, with names inside its blocks, as older servers wrote.
TEST_F(ArchiveTest, FirstFormatArchivesAreRead)
{
    // Builds one block: a length byte and the end of the name, a length byte and its beginning,
    // the size of the content and that of the stream on four little-endian bytes each, then the
    // stream. For "un.txt" it starts with 3, "txt", 3, "un.", then 07 00 00 00 for the seven
    // letters of "premier".
    const auto bloc = [](const std::string& nom, const std::string& dossierStocke,
                         const std::string& contenu) {
        const std::string flux = ZlibCompress(contenu);
        std::string b;
        b.push_back(static_cast<char>(nom.size()));
        b += nom;
        b.push_back(static_cast<char>(dossierStocke.size()));
        b += dossierStocke;
        for (const auto valeur :
             {static_cast<std::uint32_t>(contenu.size()), static_cast<std::uint32_t>(flux.size())}) {
            for (int i = 0; i < 4; ++i) {
                b.push_back(static_cast<char>((valeur >> (8 * i)) & 0xFF));
            }
        }
        return b + flux;
    };
    const std::string entete = "[FICHIERS]\nun.txt\ndeux.txt\n[END]\n[ENDFILE]\n";
    const std::string comprime = ZlibCompress(entete);
    std::string archive("VORTAN\0\1", 8);
    for (int i = 0; i < 4; ++i) {
        archive.push_back(static_cast<char>((comprime.size() >> (8 * i)) & 0xFF));
    }
    archive += comprime + bloc("txt", "un.", "premier") + bloc("txt", "deux.", "second");
    // The archive is written by hand here, so no writer has created its folder.
    fs::create_directories(Archive().parent_path());
    Ecrit(Archive(), archive);

    ASSERT_TRUE(Lecteur().Restaure(0, nullptr));
    EXPECT_EQ(Lit(Destination() / "un.txt"), "premier");
    EXPECT_EQ(Lit(Destination() / "deux.txt"), "second");

    auto& etend = Ecrivain();
    etend.VerifierVersion = true;
    // The source folder exists, though empty, so that the exception comes from the old format and
    // not from an absent folder.
    fs::create_directories(Source());
    EXPECT_THROW(etend.Sauvegarde(false), TVortanSauvegardeException) << "an old archive is not extended";
    EXPECT_EQ(Lit(Archive()), archive);
}

} // namespace
} // namespace ardela::foundation
