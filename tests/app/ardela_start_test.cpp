#include "foundation/platform/process_util.h"
#include "foundation/platform/program_folders.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;

pid_t StartArdela(const std::vector<std::string>& arguments)
{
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

    testing::TempFolder temp_;
    testing::ScopedEnv home_{"ARDELA_HOME", temp_.str()};
};

TEST_F(ArdelaStart, DebugWritesItsLogInTheUserDataFolder)
{
    std::string output;
    EXPECT_EQ(ExecuteProgrammeSortie(ARDELA_BINARY, {"Debug"}, output), 0);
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
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(testing::TempFolder::Read(logs[0]).find("Démarrage"), std::string::npos);
}

TEST_F(ArdelaStart, InstancesStartedTogetherKeepTheirTemporaryFiles)
{
    // This test is the first instance: its temporary files must survive the others' purges.
    InitialiseDossiersProgramme();
    const std::string mine = CreeFichierTemporaire();
    const pid_t second = StartArdela({"Debug"});
    const pid_t third = StartArdela({});
    EXPECT_EQ(WaitFor(second), 0);
    EXPECT_EQ(WaitFor(third), 0);
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_EQ(LogFiles(UserData("Log")).size(), 2u) << "one log per process";
    FinaliseDossiersProgramme();
    EXPECT_FALSE(fs::exists(mine));
}

} // namespace
} // namespace ardela::foundation
