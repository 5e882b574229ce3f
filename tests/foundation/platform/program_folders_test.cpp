/*
 * Exercises the start and end of the program's folders against a throwaway home, with real files,
 * locks and links. A start works out the paths, creates this instance's own temporary folder and
 * purges what ended runs left; the end removes that folder again. The paths are shared by the
 * whole process, so each start has to be matched by an end before the next test. Several tests
 * prepare leftovers first and start afterwards, because the purge happens during the start.
 */
#include "foundation/platform/program_folders.h"

#include "foundation/files/file_util.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;

// Points ARDELA_HOME at a fresh folder for each test. The tests call the start themselves, since
// some must change the environment or lay down files before it.
class ProgramFolders : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the end purge still finds the folder and
    // the variable in place.
    ~ProgramFolders() override { FinaliseDossiersProgramme(); }

    // Without an argument the result ends in a slash, the form in which the folder functions
    // return their paths.
    std::string Home(const std::string& relative = {}) const { return temp_.str() + "/" + relative; }

    testing::TempFolder temp_;
    // Must stay below temp_, because its initialiser reads that folder's path.
    testing::ScopedEnv home_{"ARDELA_HOME", temp_.str()};
};

TEST_F(ProgramFolders, LiveBelowArdelaHome)
{
    InitialiseDossiersProgramme();
    EXPECT_EQ(DossierParentUserData(), Home());
    EXPECT_EQ(DossierUserData(), Home("ArDeLaUserData/"));
    EXPECT_EQ(DossierLog(), Home("ArDeLaUserData/Log/"));
    EXPECT_EQ(DossierTempCommun(), Home("ArDeLaUserData/Temp/"));
    EXPECT_TRUE(fs::is_directory(DossierLog()));
    EXPECT_TRUE(fs::is_directory(DossierTemp()));
    // A result of 0 from rfind with start position 0 means that the text begins with the given
    // prefix.
    EXPECT_EQ(DossierTemp().rfind(DossierTempCommun(), 0), 0u);
    EXPECT_NE(DossierTemp(), DossierTempCommun()) << "each instance has its own temporary folder";
    EXPECT_EQ(DossierProgramme(), fs::path(CheminProgramme()).parent_path().string() + "/");
}

TEST_F(ProgramFolders, FollowXdgDataHomeWithoutArdelaHome)
{
    testing::ScopedEnv noHome("ARDELA_HOME", std::nullopt);
    testing::ScopedEnv xdg("XDG_DATA_HOME", Home("xdg"));
    InitialiseDossiersProgramme();
    EXPECT_EQ(DossierUserData(), Home("xdg/ArDeLa/ArDeLaUserData/"));
}

TEST_F(ProgramFolders, TemporaryNamesNeverCollide)
{
    InitialiseDossiersProgramme();
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.insert(CreeFichierTemporaire());
        names.insert(CreeRepertoireTemporaire());
    }
    // 200 rounds with two names each make 400; a repeated name would leave the set smaller.
    EXPECT_EQ(names.size(), 400u);
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::exists(name)) << name;
        EXPECT_EQ(name.rfind(DossierTemp() + "Temp", 0), 0u) << name;
    }
    const std::string file = CreeFichierTemporaire();
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_TRUE(fs::is_directory(CreeRepertoireTemporaire()));
}

TEST_F(ProgramFolders, StartPurgesWhatEndedRunsLeftButNotRunningInstances)
{
    // Three instances are laid out: P1 has a lock file that nobody holds, P2 has no lock file and
    // P3 has one that is held. Only P3 counts as running.
    const std::string shared = Home("ArDeLaUserData/Temp/");
    temp_.Write("ArDeLaUserData/Temp/loose.tmp", "x");
    temp_.Write("ArDeLaUserData/Temp/.hidden", "x");
    temp_.Write("ArDeLaUserData/Temp/P1-dead/file.tmp", "x");
    temp_.Write("ArDeLaUserData/Temp/P1-dead.lock", "");
    temp_.Write("ArDeLaUserData/Temp/P2-nolock/file.tmp", "x");
    temp_.Write("ArDeLaUserData/Temp/P3-alive/file.tmp", "x");
    temp_.Write("ArDeLaUserData/Temp/P3-alive.lock", "");
    temp_.Write("outside/keep.txt", "garder");
    // The purge of P1-dead has to remove this link itself; following it would delete keep.txt
    // outside the temporary folder.
    fs::create_directory_symlink(Home("outside"), shared + "P1-dead/link");
    // A flock belongs to the open file, not to the process, so a second open of the same file in
    // this process is refused the lock. That lets the test play another running instance, provided
    // the descriptor stays open until the last check.
    const int alive = ::open((shared + "P3-alive.lock").c_str(), O_RDWR);
    ASSERT_EQ(::flock(alive, LOCK_EX | LOCK_NB), 0);

    InitialiseDossiersProgramme();

    EXPECT_FALSE(fs::exists(shared + "loose.tmp"));
    // Loose files go, but a name that begins with a dot is left where it is.
    EXPECT_TRUE(fs::exists(shared + ".hidden"));
    EXPECT_FALSE(fs::exists(shared + "P1-dead"));
    EXPECT_FALSE(fs::exists(shared + "P1-dead.lock"));
    EXPECT_FALSE(fs::exists(shared + "P2-nolock"));
    EXPECT_TRUE(fs::exists(shared + "P3-alive/file.tmp"));
    EXPECT_EQ(testing::TempFolder::Read(Home("outside/keep.txt")), "garder");

    // Taken before the end, which removes the folder and with it the file just created.
    const std::string own = DossierTemp();
    const std::string file = CreeFichierTemporaire();
    FinaliseDossiersProgramme();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(shared + "P3-alive/file.tmp")) << "the end purge leaves the other instance alone";
    ::close(alive);
}

TEST_F(ProgramFolders, StartPurgesTheTemporariesOfKilledSaves)
{
    const std::string ended = ".ardela-tmp-2147483647-0123456789abcdef"; // no process has this number
    // The number in the name decides: this process is alive, so its file passes for a save still
    // under way and must stay.
    const std::string running = ".ardela-tmp-" + std::to_string(::getpid()) + "-0123456789abcdef";
    // This folder lies beside ArDeLaUserData, so the purge has to cover the parent folder too.
    temp_.Write("Bases/Compta/.base.s3db" + ended, "x");
    temp_.Write("ArDeLaUserData/.config.json" + ended, "x");
    temp_.Write("ArDeLaUserData/.config.json" + running, "x");
    temp_.Write("ArDeLaUserData/config.json", "{}");

    InitialiseDossiersProgramme();

    EXPECT_FALSE(fs::exists(Home("Bases/Compta/.base.s3db" + ended)));
    EXPECT_FALSE(fs::exists(Home("ArDeLaUserData/.config.json" + ended)));
    EXPECT_TRUE(fs::exists(Home("ArDeLaUserData/.config.json" + running)));
    EXPECT_TRUE(fs::exists(Home("ArDeLaUserData/config.json")));
}

TEST_F(ProgramFolders, StartPurgesTheTemporariesOfKilledSavesWhereverTheyWereWritten)
{
    const std::string ended = ".ardela-tmp-2147483647-0123456789abcdef";
    testing::TempFolder ailleurs;
    testing::TempFolder cache;
    InitialiseDossiersProgramme();
    // saves outside the user-data folder: an invoice copy's folder, and one that a link replaces
    EcritFichierSur(ailleurs.str() + "/facture.pdf", "pdf");
    fs::create_directories(ailleurs.path() / "lien");
    EcritFichierSur(ailleurs.str() + "/lien/fichier.txt", "x");
    // Ending and starting again plays two runs of the program. The folders written to in the first
    // must be remembered for the second, as neither lies below the home.
    FinaliseDossiersProgramme();
    ailleurs.Write(".facture.pdf" + ended, "left by a killed save");
    cache.Write(".secret" + ended, "never reached through a link");
    // The noted folder now leads to cache. The purge must notice the link and leave the matching
    // file behind it alone.
    fs::remove_all(ailleurs.path() / "lien");
    fs::create_directory_symlink(cache.path(), ailleurs.path() / "lien");

    InitialiseDossiersProgramme();

    EXPECT_FALSE(fs::exists(ailleurs.path() / (".facture.pdf" + ended)));
    EXPECT_EQ(testing::TempFolder::Read(ailleurs.path() / "facture.pdf"), "pdf");
    EXPECT_TRUE(fs::exists(cache.path() / (".secret" + ended))) << "a link in a noted folder's place";
}

TEST(CheminAbsolu, MakesRelativePathsAbsolute)
{
    // The base gets its missing slash, an absolute path ignores the base, and an empty path stays
    // empty instead of turning into the base.
    EXPECT_EQ(CheminAbsolu("Log/", "/base"), "/base/Log/");
    EXPECT_EQ(CheminAbsolu("/var/log/", "/base/"), "/var/log/");
    EXPECT_EQ(CheminAbsolu("", "/base/"), "");
    EXPECT_EQ(AvecSeparateurFinal("/a"), "/a/");
    EXPECT_EQ(AvecSeparateurFinal("/a/"), "/a/");
}

} // namespace
} // namespace ardela::foundation
