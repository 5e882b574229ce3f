/*
 * Runs the built program as a real process in a scratch home folder and judges it by its exit
 * code, its output and the files it leaves. The fixture points ARDELA_HOME at that folder, child
 * processes inherit it, and the tests then look under UserData. ExecuteProgrammeSortie serves
 * where one run at a time is enough; StartArdela and WaitFor split the start from the wait so that
 * instances can overlap. A database shared with the program is closed before the run and opened
 * again after it.
 */
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/platform/process_util.h"
#include "foundation/platform/program_folders.h"
#include "session/services/suivi_tache.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

// The process environment, handed to the child so that it sees the ARDELA_HOME set by the fixture.
extern char** environ;

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;

// Starts the program and returns at once; the caller must hand the pid to WaitFor to collect its
// exit status.
pid_t StartArdela(const std::vector<std::string>& arguments)
{
    // The list follows the exec convention: the program first, then the arguments, then a null
    // pointer. The entries point into the caller's strings, which stay alive until the spawn
    // returns; the casts only satisfy the C signature.
    std::vector<char*> argv{const_cast<char*>(ARDELA_BINARY)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, ARDELA_BINARY, nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A process ended by a signal gives -1, which no exit code can equal, as those run from 0 to
    // 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks at the top level of the folder only and in no set order. A missing folder makes the
// iterator throw, which fails the test.
std::vector<fs::path> LogFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".log") {
            files.push_back(entry.path());
        }
    }
    return files;
}

class ArdelaStart : public ::testing::Test {
protected:
    std::string UserData(const std::string& relative = {}) const
    {
        return temp_.str() + "/ArDeLaUserData/" + relative;
    }

    // home_ takes its value from temp_, so it must be declared after it; on destruction the
    // variable is restored before the folder goes.
    testing::TempFolder temp_;
    testing::ScopedEnv home_{"ARDELA_HOME", temp_.str()};
};

TEST_F(ArdelaStart, DebugWritesItsLogInTheUserDataFolder)
{
    std::string output;
    EXPECT_EQ(ExecuteProgrammeSortie(ARDELA_BINARY, {"Debug"}, output), 0);
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix.
    EXPECT_EQ(output.rfind("ArDeLa ", 0), 0u) << output;

    EXPECT_TRUE(fs::exists(UserData("config.json")));
    const std::vector<fs::path> logs = LogFiles(UserData("Log"));
    ASSERT_EQ(logs.size(), 1u);
    const std::string content = testing::TempFolder::Read(logs[0]);
    EXPECT_NE(content.find("Initialisation de l'unité \"GestionErreur\""), std::string::npos);
    EXPECT_NE(content.find("Debut de la procédure Démarrage"), std::string::npos)
        << "the timing analysis runs";
    EXPECT_NE(content.find("Finalisation de l'unité \"Debug\""), std::string::npos);
    EXPECT_NE(content.find("Envoi du journal refusé : "), std::string::npos)
        << "the sender is refused, not skipped";
    EXPECT_FALSE(fs::exists(UserData("Temp"))) << "the temporary folder is purged at the end";
}

TEST_F(ArdelaStart, WithoutDebugTheTimingAnalysisStaysOut)
{
    std::string output;
    EXPECT_EQ(ExecuteProgrammeSortie(ARDELA_BINARY, {}, output), 0);
    const std::vector<fs::path> logs = LogFiles(UserData("Log"));
    // One log must exist, otherwise the missing text below would prove nothing.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(testing::TempFolder::Read(logs[0]).find("Démarrage"), std::string::npos);
}

TEST_F(ArdelaStart, InstancesStartedTogetherKeepTheirTemporaryFiles)
{
    // This test is the first instance: its temporary files must survive the others' purges.
    InitialiseDossiersProgramme();
    const std::string mine = CreeFichierTemporaire();
    // Both are started before either is waited for, so that their start and end can overlap each
    // other and this process.
    const pid_t second = StartArdela({"Debug"});
    const pid_t third = StartArdela({});
    EXPECT_EQ(WaitFor(second), 0);
    EXPECT_EQ(WaitFor(third), 0);
    EXPECT_TRUE(fs::exists(mine));
    // Only the two children count here; this process, though an instance too, adds no log.
    EXPECT_EQ(LogFiles(UserData("Log")).size(), 2u) << "one log per process";
    // With the other instances gone, the last one to finish removes the temporary files.
    FinaliseDossiersProgramme();
    EXPECT_FALSE(fs::exists(mine));
}

TEST_F(ArdelaStart, TheTaskStoreForgetsOldTasksAndEndsThoseLeftUnfinished)
{
    using session::TSQLSuiviTache;
    using session::TypeSuiviTacheStatus;
    const std::string chemin = temp_.str() + "/SuiviTaches.s3db";
    const auto model = [] {
        return std::make_shared<data::TSQLModel>(
            std::vector<const data::ClassDescriptor*>{&TSQLSuiviTache::StaticClass()}, "root");
    };
    // Ages are in days against a limit of 192 hours, or 8 days: 9 days is 216 hours and goes, 7
    // days is 168 hours and stays.
    const struct {
        const char* intitule;
        double ageJours;
        TypeSuiviTacheStatus status;
    } taches[] = {
        {"ancienne", 9, TypeSuiviTacheStatus::Done},
        {"en cours", 1, TypeSuiviTacheStatus::Runnig},
        {"en attente", 7, TypeSuiviTacheStatus::Pending},
        {"finie", 2, TypeSuiviTacheStatus::Done},
    };
    {
        // The inner block closes the store before the program opens the same file.
        data::TSQLRestLocal store(chemin, model());
        store.CreateMissingTables();
        for (const auto& t : taches) {
            TSQLSuiviTache tache;
            tache.Intitule = t.intitule;
            tache.Status = t.status;
            // Dates count in days, so the age is subtracted directly.
            tache.CreatedAt = Now() - t.ageJours;
            store.Add(tache);
        }
    }
    std::string output;
    EXPECT_EQ(ExecuteProgrammeSortie(ARDELA_BINARY, {}, output), 0);

    data::TSQLRestLocal store(chemin, model());
    std::map<std::string, TSQLSuiviTache> lues;
    for (auto& row : store.RetrieveList(TSQLSuiviTache::StaticClass(), "", {})) {
        auto& tache = static_cast<TSQLSuiviTache&>(*row);
        // Copied into the map because the rows belong to the list, which ends with the loop.
        lues[tache.Intitule] = tache;
    }
    EXPECT_FALSE(lues.contains("ancienne")) << "older than 192 hours";
    for (const char* inacheve : {"en cours", "en attente"}) {
        // Checked before indexing, as operator[] would insert an empty task for a missing title.
        ASSERT_TRUE(lues.contains(inacheve));
        EXPECT_EQ(lues[inacheve].Status, TypeSuiviTacheStatus::Error) << inacheve;
        EXPECT_EQ(lues[inacheve].ErrorMessage, "Redemarage du serveur avant finalisation de la tache");
    }
    ASSERT_TRUE(lues.contains("finie"));
    EXPECT_EQ(lues["finie"].Status, TypeSuiviTacheStatus::Done);
    EXPECT_TRUE(lues["finie"].ErrorMessage.empty());
}

TEST_F(ArdelaStart, AWaitingNewProgramThatDoesNotCheckLeavesTheInstalledOneInPlace)
{
    // a scratch installation: the installed program, and a new one without the publisher's
    // signature beside it, as a tampered or foreign file would be
    const fs::path installation = temp_.path() / "install";
    fs::create_directories(installation);
    const fs::path installe = installation / "ardela";
    {
        // The temporary stream closes at the end of the statement, so the script is fully written
        // and no longer open for writing when it is run.
        std::ofstream(installe) << "#!/bin/sh\necho ancien\n";
    }
    // A newly written file is not executable, and the script has to be run below.
    fs::permissions(installe, fs::perms::owner_all);
    const fs::path nouveau = installation / "ArdelaNew";
    // The copy takes the permissions of the source as well, so it can be run directly.
    fs::copy_file(ARDELA_BINARY, nouveau);
    std::ofstream(installation / "ArdelaNew.sig") << "pas une signature";
    std::string output;
    EXPECT_EQ(ExecuteProgrammeSortie(nouveau.string(), {"MiseAJourEnCours"}, output), 1);
    // The script still answers with its own word, so the file was not replaced by the new program.
    EXPECT_EQ(ExecuteProgrammeSortie(installe.string(), {}, output), 0);
    EXPECT_EQ(output, "ancien\n");
    EXPECT_TRUE(fs::exists(nouveau));
    // the installed program itself never swaps anything
    EXPECT_EQ(ExecuteProgrammeSortie(ARDELA_BINARY, {"MiseAJourEnCours"}, output), 1);
}

} // namespace
} // namespace ardela::foundation
