/*
 * Runs the file helpers on real files in a temporary folder: name matching and cleaning, deletion,
 * copies, byte shifts, listings, purges and whole-file saves. The fixture replaces the sleep
 * between tries with a recorder, so the retry tests end at once and can check how many waits there
 * were and how long. Helpers that work on strings alone are tested from tables without the
 * fixture. Symbolic links come back in several tests: listings and purges do not go through them,
 * while a save writes to their target.
 */
#include "foundation/files/file_util.h"

#include "foundation/messages/vortan_erreur.h"
#include "testing/foundation/process_state.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;

class FileUtil : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder holds a pointer to this fixture, so it must not be called once the fixture
        // is gone.
        SetRetrySleeper([this](std::chrono::milliseconds wait) { waits_.push_back(wait.count()); });
    }
    void TearDown() override { testing::ResetProcessState(); }
    std::string Path(const std::string& relative) const { return (temp_.path() / relative).string(); }
    std::string Read(const std::string& relative) const
    {
        return testing::TempFolder::Read(temp_.path() / relative);
    }

    testing::TempFolder temp_;
    std::vector<long> waits_;
};

// SetRetrySleeper returns the sleeper it replaces. The first call takes out the recorder, the
// second shows what the first one put in its place; an empty std::function there would throw at
// the next wait.
TEST_F(FileUtil, AnEmptySleeperRestoresTheThreadsSleep)
{
    SetRetrySleeper({});
    EXPECT_TRUE(static_cast<bool>(SetRetrySleeper({}))) << "a try would call an empty function";
}

TEST(CorrespondMasque, FollowsItsRules)
{
    // The pieces around the stars are matched in turn, and the last one only against the end of
    // the name. So "ab*bc" accepts "abc", whose "b" serves both pieces, while "*.b*.txt" refuses
    // "a.txt", which has no ".b". A star may stand for nothing, and an empty mask does not match
    // "abc".
    struct Case {
        const char* nom;
        const char* masque;
        bool ignorerCasse;
        bool expected;
    } cases[] = {
        {"Rapport.pdf", "rap*.PDF", true, true},
        {"Rapport.pdf", "rap*.PDF", false, false},
        {"abc", "a?c", false, true},
        {"abc", "abcd*", false, true}, // the name is used up first and the mask ends with a star
        {"abc", "ab*bc", false, true}, // the last segment is compared with the end of the name alone
        {"abcd", "abc", false, false},
        {"x", "**", false, true},
        {"", "a", false, false},
        {"abc", "", false, false},
        {"a.b.c.txt", "*.*.txt", false, true},
        {"a.txt", "*.b*.txt", false, false},
        {"été.txt", "?t?.TXT", true, true}, // a "?" stands for one character, accented or not
        {"ÉTÉ", "été", true, true},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(CorrespondMasque(one.nom, one.masque, one.ignorerCasse), one.expected)
            << one.nom << " / " << one.masque;
    }
}

TEST(NomFichierDepuisTexte, ATextBecomesOneNameThatCannotLeaveItsFolder)
{
    // Separators and colons become "-" one by one, so "C:\\" gives "C--". The names "." and ".."
    // are replaced as a whole, since alone they would mean a folder; dots inside a longer name
    // stay. Accents are dropped.
    const std::pair<const char*, const char*> cas[] = {
        {"Dupont/../../Évasion", "Dupont-..-..-Evasion"},
        {"C:\\Windows", "C--Windows"},
        {"..", "-"},
        {".", "-"},
        {"Ligne\nsuivante", "Ligne-suivante"},
        {"Location de salle", "Location de salle"},
    };
    for (const auto& [texte, nom] : cas) {
        EXPECT_EQ(NomFichierDepuisTexte(texte), nom) << texte;
    }
}

TEST(NomFichierValide, ReplacesTheTableCharactersOfTheNameOnly)
{
    // The folder keeps its apostrophe; only the part after the last "/" is changed. One character
    // can become two, as Æ gives "AE", so a name may grow. Spaces at the ends are trimmed after
    // the replacement: " 'a" first becomes "  a", then "a".
    EXPECT_EQ(NomFichierValide("/tmp/l'été<1>.txt"), "/tmp/l ete_1_.txt");
    EXPECT_EQ(NomFichierValide("/d'ossier/Élan Æ£.csv  "), "/d'ossier/Elan AEL.csv");
    EXPECT_EQ(NomFichierValide(" 'a"), "a");
    // The size and three fixed positions guard the order of the table: an entry added or moved
    // before them shifts the index and fails here.
    EXPECT_EQ(HtmlCodes().size(), 76u);
    EXPECT_STREQ(HtmlCodes()[43].entity, "&aacute;");
    EXPECT_STREQ(HtmlCodes()[44].entity, "&agrave;");
    EXPECT_STREQ(HtmlCodes()[75].replacement, " ");
}

TEST_F(FileUtil, EffaceFichier)
{
    // A file that is not there counts as deleted at the first try, without a wait.
    EXPECT_TRUE(EffaceFichier(Path("absent")));
    EXPECT_TRUE(waits_.empty());
    temp_.Write("a.txt", "x");
    EXPECT_TRUE(EffaceFichier(Path("a.txt")));
    EXPECT_FALSE(fs::exists(Path("a.txt")));
}

TEST_F(FileUtil, EffaceFichierRetriesTenTimesASecondApart)
{
    fs::create_directory(Path("folder")); // a folder is no file: every try fails
    EXPECT_FALSE(EffaceFichier(Path("folder")));
    // Ten tries have nine waits between them: there is none after the last failure.
    EXPECT_EQ(waits_, std::vector<long>(9, 1000));
}

TEST_F(FileUtil, CopieFichier)
{
    temp_.Write("src.txt", "nouveau");
    temp_.Write("dst/old.txt", "ancien");
    // Source and destination are the same file here: opening it for writing before reading would
    // empty it, so the content is checked too.
    EXPECT_EQ(CopieFichier(Path("src.txt"), Path("src.txt")), 0);
    EXPECT_EQ(Read("src.txt"), "nouveau");
    EXPECT_EQ(CopieFichier(Path("src.txt"), Path("dst/old.txt")), 0);
    EXPECT_EQ(Read("dst/old.txt"), "nouveau");
    // The folders "new" and "new/deep" do not exist yet; the copy creates them.
    EXPECT_EQ(CopieFichier(Path("src.txt"), Path("new/deep/copy.txt")), 0);
    EXPECT_EQ(Read("new/deep/copy.txt"), "nouveau");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("dst")), fs::directory_iterator()), 1)
        << "no temporary copy is left behind";
}

TEST_F(FileUtil, CopieFichierThatFailsKeepsTheDestination)
{
    temp_.Write("dst.txt", "ancien");
    // A result of 1 means failure, 0 success. The missing source fails ten tries, with waits of
    // 100 ms where EffaceFichier waits 1000.
    EXPECT_EQ(CopieFichier(Path("missing.txt"), Path("dst.txt")), 1);
    EXPECT_EQ(Read("dst.txt"), "ancien");
    EXPECT_EQ(waits_, std::vector<long>(9, 100));
}

TEST_F(FileUtil, ByteInsertAndDelete)
{
    // Built from a list because the first byte is 0: a string literal would end there.
    const std::string tenBytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A deletion is cut at the end of the file: 5 bytes from position 8 of ten remove only the
    // last two, and position 12 changes nothing. An insertion past the end fills the gap with
    // zeros first: at position 5 of "ABC", two bytes of gap and two inserted ones make four.
    struct Case {
        bool insert;
        std::string content;
        std::int64_t position;
        std::int64_t count;
        std::string expected;
    } cases[] = {
        {false, tenBytes, 2, 3, {0, 1, 5, 6, 7, 8, 9}},
        {false, tenBytes, 8, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {false, tenBytes, 12, 1, tenBytes},
        {true, "ABC", 1, 2, {'A', 0, 0, 'B', 'C'}},
        {true, "ABC", 5, 2, {'A', 'B', 'C', 0, 0, 0, 0}},
        {true, "ABC", 0, 0, "ABC"},
    };
    for (const Case& one : cases) {
        temp_.Write("f.bin", one.content);
        if (one.insert) {
            InsereOctetsFichier(Path("f.bin"), one.position, one.count);
        } else {
            SupprimeOctetsFichier(Path("f.bin"), one.position, one.count);
        }
        EXPECT_EQ(Read("f.bin"), one.expected) << one.insert << " " << one.position;
    }
}

TEST_F(FileUtil, ByteMovesAcrossSeveralBlocks)
{
    // The 199,000 bytes after position 1000 move by 70,000, so their old and new places overlap,
    // and a move in the wrong order would overwrite bytes not yet read. Neighbouring bytes differ,
    // which makes such damage visible. The deletion then has to undo the insertion exactly.
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7);
    }
    temp_.Write("big.bin", content);
    InsereOctetsFichier(Path("big.bin"), 1000, 70000);
    std::string expected = content;
    expected.insert(1000, std::string(70000, '\0'));
    EXPECT_EQ(Read("big.bin"), expected);
    SupprimeOctetsFichier(Path("big.bin"), 1000, 70000);
    EXPECT_EQ(Read("big.bin"), content);
}

TEST_F(FileUtil, ByteMovesOnAMissingFileRaise)
{
    try {
        SupprimeOctetsFichier(Path("missing"), 0, 1);
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test as well.
        FAIL();
    } catch (const TVortanErreur& e) {
        EXPECT_EQ(e.CodeErreur(), 9);
    }
}

TEST_F(FileUtil, VideDossierWithAnExtensionMaskStaysInTheTopFolder)
{
    temp_.Write("a.txt", "");
    temp_.Write("b.csv", "");
    temp_.Write("sub/c.txt", "");
    // "sub/c.txt" fits the mask too, but stays and is not counted.
    EXPECT_EQ(VideDossier(temp_.str(), true, false, "*.txt"), 1);
    EXPECT_FALSE(fs::exists(Path("a.txt")));
    EXPECT_TRUE(fs::exists(Path("b.csv")));
    EXPECT_TRUE(fs::exists(Path("sub/c.txt")));
}

TEST_F(FileUtil, VideDossierCountsFilesAndFolders)
{
    temp_.Write("tree/a", "");
    temp_.Write("tree/sub/b", "");
    // The four are the two files, "sub" and "tree" itself. "*.*" also takes names without a dot,
    // such as "a". The second call finds no folder and returns 0 instead of raising.
    EXPECT_EQ(VideDossier(Path("tree"), false, true, "*.*"), 4);
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_EQ(VideDossier(Path("tree"), false, true, "*.*"), 0);
}

TEST_F(FileUtil, PurgeLeavesTheTargetsOfLinksAlone)
{
    temp_.Write("outside/keep.txt", "garder");
    temp_.Write("purged/own.txt", "");
    fs::create_directory_symlink(Path("outside"), Path("purged/folderlink"));
    fs::create_symlink(Path("outside/keep.txt"), Path("purged/filelink"));
    // Counts own.txt, the two links and the folder itself. The links are removed as entries, so
    // what they point at is neither deleted nor counted.
    EXPECT_EQ(VideDossier(Path("purged"), true, true, "*.*"), 4);
    EXPECT_FALSE(fs::exists(Path("purged")));
    EXPECT_EQ(Read("outside/keep.txt"), "garder");

    fs::create_directory_symlink(Path("outside"), Path("link"));
    EXPECT_EQ(VideDossier(Path("link"), true, true, "*.*"), 0) << "a link given as the folder is not entered";
    EXPECT_TRUE(fs::exists(Path("outside/keep.txt")));
}

TEST_F(FileUtil, FolderEntriesNeverFollowLinks)
{
    temp_.Write("b.txt", "");
    temp_.Write("outside/e.txt", "");
    fs::create_directory_symlink(Path("outside"), Path("a-link"));
    std::error_code error;
    // The entries come sorted by name, which is why the checks below can use fixed positions.
    // Failure is told through the error code, with an empty list, and not by an exception.
    const std::vector<FolderEntry> entries = ReadFolderEntries(temp_.str(), error);
    EXPECT_FALSE(error);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a-link");
    EXPECT_FALSE(entries[0].folder) << "a link to a folder is no folder";
    EXPECT_EQ(entries[0].path, Path("a-link"));
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_FALSE(entries[1].folder);
    EXPECT_EQ(entries[2].name, "outside");
    EXPECT_TRUE(entries[2].folder);

    EXPECT_TRUE(ReadFolderEntries(Path("absent"), error).empty());
    EXPECT_TRUE(error);
}

TEST_F(FileUtil, ListeAndRechercheFichiers)
{
    temp_.Write("a.txt", "");
    temp_.Write("B.TXT", "");
    temp_.Write(".cache.txt", "");
    temp_.Write("c.csv", "");
    temp_.Write("sub/d.txt", "");
    temp_.Write("outside/e.txt", "");
    fs::create_directory_symlink(Path("outside"), Path("sub/link"));

    // The old element shows that the list is emptied before it is filled, even when the folder is
    // absent.
    std::vector<std::string> liste{"stale"};
    // Folders are asked for too, but neither "sub" nor "outside" fits a mask. Case is ignored for
    // the match and not for the order: "." sorts before "B", and "B" before "a". Hidden files are
    // listed like others.
    EXPECT_EQ(ListeFichiers(temp_.str(), "*.txt;*.csv", TTypeFichier::Normal | TTypeFichier::Folder, liste),
              4);
    EXPECT_EQ(liste, (std::vector<std::string>{".cache.txt", "B.TXT", "a.txt", "c.csv"}));
    // A single flag has the enumeration's own type and needs the cast, which the "|" of two flags
    // does not.
    EXPECT_EQ(ListeFichiers(temp_.str(), "*.*", static_cast<TTypesFichier>(TTypeFichier::Folder), liste), 2);
    EXPECT_EQ(liste, (std::vector<std::string>{"outside", "sub"}));
    EXPECT_EQ(ListeFichiers(Path("absent"), "*.*", static_cast<TTypesFichier>(TTypeFichier::Normal), liste),
              0);
    EXPECT_TRUE(liste.empty());

    std::vector<std::string> found;
    EXPECT_EQ(RechercheFichiers(Path("sub"), "*.TXT", found), 1) << "the link to a folder is not entered";
    // The search goes down into folders and returns full paths, where ListeFichiers returns bare
    // names.
    EXPECT_EQ(found, std::vector<std::string>{Path("sub/d.txt")});
}

// Uses lstat, so a link would report its own mode and not that of its target. The mask 07777 drops
// the file type and keeps the permission bits.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sorted because a directory iterator gives its entries in no fixed order; hidden names are
// included.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary name of a writer that no process can be: process numbers stay below 2^22.
const std::string kEndedWriter = ".ardela-tmp-2147483647-0123456789abcdef";

TEST_F(FileUtil, EcritFichierSurReplacesTheFileWholeAndItsModeHoldsFromTheStart)
{
    // The umask belongs to the whole process. It is set here so that the expected modes do not
    // depend on who runs the test, and put back at the end.
    const mode_t mask = ::umask(022);
    temp_.Write("cle.pem", "ancien");
    EcritFichierSur(
        Path("cle.pem"),
        [&](std::ostream& out) {
            out << "nou";
            out.flush();
            // Looks at the folder from inside the callback, while the save is half done. The
            // temporary is names[0] because its leading "." sorts before "cle.pem". A failed
            // ASSERT leaves only this callback, not the test.
            const std::vector<std::string> names = Names(temp_.str());
            ASSERT_EQ(names.size(), 2u);
            ASSERT_TRUE(EstFichierTemporaireEcriture(names[0])) << names[0];
            EXPECT_TRUE(names[0].starts_with(".cle.pem.ardela-tmp-")) << names[0];
            EXPECT_EQ(ModeOf(Path(names[0])), 0600u) << "the secret is never readable by others";
            EXPECT_EQ(Read("cle.pem"), "ancien") << "the old content stays until the new one is whole";
            out << "veau";
        },
        0600);
    EXPECT_EQ(Read("cle.pem"), "nouveau");
    EXPECT_EQ(ModeOf(Path("cle.pem")), 0600u);
    EXPECT_EQ(Names(temp_.str()), std::vector<std::string>{"cle.pem"});

    // 0666 without the bits of 022 gives 0644.
    EcritFichierSur(Path("public.txt"), std::string_view("texte"), 0666);
    EXPECT_EQ(ModeOf(Path("public.txt")), 0644u) << "the umask applies";
    ::umask(mask);
}

TEST_F(FileUtil, ASaveKeepsAFileAsPrivateAsItWas)
{
    temp_.Write("config.json", "{}");
    fs::permissions(Path("config.json"), fs::perms::owner_read | fs::perms::owner_write);
    // No mode is passed: the file's own 0600 is carried over to the new content.
    EcritFichierSur(Path("config.json"), std::string_view("{\"a\":1}"));
    EXPECT_EQ(ModeOf(Path("config.json")), 0600u);
    EXPECT_EQ(Read("config.json"), "{\"a\":1}");
}

TEST_F(FileUtil, AFailedSaveKeepsTheOldContentAndLeavesNoTemporary)
{
    temp_.Write("a.txt", "ancien");
    EXPECT_THROW(EcritFichierSur(Path("a.txt"),
                                 [](std::ostream& out) {
                                     // Far more than a stream usually buffers, so the failure
                                     // comes with part of the content already written out. The
                                     // callback's exception must reach the caller with its type
                                     // unchanged.
                                     out << std::string(100'000, 'x');
                                     throw std::runtime_error("interrompu");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(Read("a.txt"), "ancien");
    EXPECT_EQ(Names(temp_.str()), std::vector<std::string>{"a.txt"});
    // Unlike CopieFichier, a save does not create a missing folder: it raises.
    EXPECT_THROW(EcritFichierSur(Path("absent/a.txt"), std::string_view("x")), TVortanErreur);
}

TEST_F(FileUtil, ASaveThroughALinkReplacesWhatItPointsAt)
{
    temp_.Write("cible.txt", "ancien");
    // The target is relative, so it counts from the link's folder and not from the working
    // directory. Renaming a temporary onto "lien" itself would replace the link and leave
    // "cible.txt" old; the checks below exclude both.
    fs::create_symlink("cible.txt", Path("lien"));
    EcritFichierSur(Path("lien"), std::string_view("neuf"));
    EXPECT_TRUE(fs::is_symlink(Path("lien")));
    EXPECT_EQ(Read("cible.txt"), "neuf");
}

TEST(EstFichierTemporaireEcriture, KnowsTheWritersNamesOnly)
{
    // The accepted form is a dot, a file name, the marker, a process number, "-" and 16 lowercase
    // hexadecimal digits. The last marker counts: in the second row the "-7" belongs to the file
    // name and the owner is 1234567.
    struct Case {
        const char* name;
        bool temporary;
        pid_t owner;
    } cases[] = {
        {".config.json.ardela-tmp-42-0123456789abcdef", true, 42},
        {".a.ardela-tmp-7.ardela-tmp-1234567-fedcba9876543210", true, 1234567},
        {"config.json.ardela-tmp-42-0123456789abcdef", false, 0}, // not hidden
        {".config.json.ardela-tmp-42-0123456789abcde", false, 0}, // 15 digits
        {".config.json.ardela-tmp-42-0123456789ABCDEF", false, 0},
        {".config.json.ardela-tmp--0123456789abcdef", false, 0},
        {".config.json.ardela-tmp-4x-0123456789abcdef", false, 0},
        {".ardela-tmp-42-0123456789abcdef", false, 0}, // no file name
        {".config.json.XXXXXX", false, 0},
    };
    for (const Case& one : cases) {
        // Set back for each row, so a refused name must leave it at 0.
        pid_t owner = 0;
        EXPECT_EQ(EstFichierTemporaireEcriture(one.name, &owner), one.temporary) << one.name;
        EXPECT_EQ(owner, one.owner) << one.name;
    }
}

TEST_F(FileUtil, PurgeOfTemporariesTakesThoseOfEndedWritersOnlyAndFollowsNoLink)
{
    // Carries the number of this test process, which is running, so the purge has to take it for a
    // save in progress.
    const std::string own = ".b.txt.ardela-tmp-" + std::to_string(::getpid()) + "-0123456789abcdef";
    temp_.Write("root/a.txt", "garder");
    temp_.Write("root/.a.txt" + kEndedWriter, "reste");
    temp_.Write("root/sub/.c.xml" + kEndedWriter, "reste");
    temp_.Write("root/" + own, "en cours");
    temp_.Write("root/a.txt" + kEndedWriter, "pas un temporaire");
    temp_.Write("outside/.d.bin" + kEndedWriter, "ailleurs");
    fs::create_directory_symlink(Path("outside"), Path("root/folderlink"));
    fs::create_symlink(Path("outside/.d.bin" + kEndedWriter), Path("root/.e.bin" + kEndedWriter));

    // The two are ".a.txt…" and "sub/.c.xml…". What stays is the temporary of the running process,
    // the name without a leading dot, the link that is named like a temporary, and the file behind
    // the folder link.
    EXPECT_EQ(PurgeFichiersTemporairesEcriture(Path("root")), 2);
    EXPECT_FALSE(fs::exists(Path("root/.a.txt" + kEndedWriter)));
    EXPECT_FALSE(fs::exists(Path("root/sub/.c.xml" + kEndedWriter)));
    EXPECT_EQ(Read("root/a.txt"), "garder");
    EXPECT_TRUE(fs::exists(Path("root/" + own))) << "a running writer keeps its temporary";
    EXPECT_TRUE(fs::exists(Path("root/a.txt" + kEndedWriter)));
    EXPECT_EQ(Read("outside/.d.bin" + kEndedWriter), "ailleurs");
    EXPECT_TRUE(fs::is_symlink(Path("root/.e.bin" + kEndedWriter)));
}

} // namespace
} // namespace ardela::foundation
