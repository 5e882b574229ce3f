/*
 * Kills a process that restores in a loop and checks after each kill that the base equals one of
 * two known contents. Two source bases are built, their contents recorded and their backups
 * written; one timed restore then sets the range of the random delays. The base is not reset
 * between kills, so each new process starts from what the killed one left. The purge runs once at
 * the end, after which the folder must hold the base alone.
 */
#include "data/connection/qd_connection.h"
#include "data/connection/sauvegarde_sql.h"
#include "foundation/files/file_util.h"
#include "foundation/platform/program_folders.h"
#include "testing/data/contenu_base.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/ready_process.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace ardela::data {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 20;

// Killed at any moment of a restore, the base is the old one or the restored one, whole, and
// the scratch bases of the killed restores go with the start-up purge.
TEST(RestaurationTuee, AKilledRestoreLeavesTheOldBaseOrTheRestoredOneWhole)
{
    ardela::testing::TempFolder dossier;
    ardela::testing::TempFolder home;
    // Set before the program folders are initialised, so that ARDELA_HOME already names the
    // temporary home at that point.
    ardela::testing::ScopedEnv env("ARDELA_HOME", home.str());
    foundation::InitialiseDossiersProgramme();
    const fs::path bases = dossier.path() / "bases";
    fs::create_directories(bases);
    // Indexed by version: the expected content of each source base, and the path of the backup
    // made from it.
    std::string attendus[2];
    std::string sauvegardes[2];
    for (int version = 0; version < 2; ++version) {
        const std::string source = (dossier.path() / ("source" + std::to_string(version) + ".s3db")).string();
        auto connexion = TQDConnection::CreateLocal(source);
        connexion->Model = testing::LedgerModelWithUsers();
        connexion->Connect();
        testing::TSQLExercice exercice;
        exercice.Intitule = std::to_string(2024 + version);
        connexion->RestClient()->Add(exercice);
        // The two versions differ in size as well as in text: the recursion starts at 1 and stops
        // at the bound, giving 20000 rows for version 0 and 35000 for version 1.
        ASSERT_TRUE(connexion->ExecSQL(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(20000 + version * 15000) + ") INSERT INTO Ligne (Libelle) SELECT 'ligne " +
            std::to_string(version) + " n° ' || i FROM n"));
        attendus[version] = testing::ContenuBase(source);
        sauvegardes[version] =
            (dossier.path() / ("sauvegarde" + std::to_string(version) + ".ardela")).string();
        TSauvegardeSQL sauvegarde;
        sauvegarde.SetConnection(connexion.get());
        sauvegarde.SetFichierCompresse(sauvegardes[version]);
        sauvegarde.DemandePassword = false;
        ASSERT_TRUE(sauvegarde.Sauvegarde(true));
    }
    // With equal contents the loop below could not tell which backup the base holds.
    ASSERT_NE(attendus[0], attendus[1]);
    const std::string base = (bases / "base.s3db").string();
    fs::copy_file(dossier.path() / "source0.s3db", base);

    // The kills fall anywhere in the first three restores of the loop, renames included.
    const auto debut = std::chrono::steady_clock::now();
    {
        // The timing is done on a copy, so the base under test still holds version 0 when the
        // first process starts.
        const std::string essai = (dossier.path() / "essai.s3db").string();
        fs::copy_file(dossier.path() / "source0.s3db", essai);
        auto connexion = TQDConnection::CreateLocal(essai);
        connexion->Connect();
        TSauvegardeSQL restauration;
        restauration.SetConnection(connexion.get());
        restauration.SetFichierCompresse(sauvegardes[1]);
        restauration.DemandePassword = false;
        ASSERT_TRUE(restauration.Restaure(0, nullptr));
    }
    const auto duree =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - debut);
    std::mt19937 generateur(71);
    // A restore measured at 200 ms gives delays from 0 to 600 ms. The seed is fixed, but the
    // delays still scale with the measured time.
    std::uniform_int_distribution<std::int64_t> delai(0, 3 * duree.count());
    int cassees = 0;
    int restaurees = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // The program writes one byte before its first restore and then alternates the backups,
        // beginning with version 0.
        const pid_t pid = ardela::testing::StartReadyProcess(ARDELA_RESTAURE_EN_BOUCLE,
                                                             {base, sauvegardes[0], sauvegardes[1]});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delai(generateur)));
        ::kill(pid, SIGKILL);
        int etat = 0;
        ::waitpid(pid, &etat, 0);
        // The program loops without end, so an exit of its own means that a restore failed and the
        // kill tested nothing.
        EXPECT_TRUE(WIFSIGNALED(etat)) << "the restore stopped by itself";
        const std::string contenu = testing::ContenuBase(base);
        // Broken means equal to neither content. The second counter is printed but not asserted,
        // since it depends on where the kills fall.
        cassees += contenu != attendus[0] && contenu != attendus[1] ? 1 : 0;
        restaurees += contenu == attendus[1] ? 1 : 0;
    }
    std::cout << kKills << " kills, " << cassees << " broken bases, " << restaurees
              << " killed after a restore of the second backup\n";
    EXPECT_EQ(cassees, 0);
    // Called after the last process has been waited for, so no restore is still using a scratch
    // base in this folder.
    foundation::PurgeFichiersTemporairesEcriture(bases.string());
    for (const auto& entree : fs::directory_iterator(bases)) {
        EXPECT_EQ(entree.path().filename(), "base.s3db") << "left behind";
    }
    foundation::FinaliseDossiersProgramme();
}

} // namespace
} // namespace ardela::data
