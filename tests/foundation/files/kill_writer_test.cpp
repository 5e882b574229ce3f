/*
 * Starts a program that saves one document without end, kills it after a random delay and compares
 * the file with the two contents it may hold. This is repeated for the kinds of save that
 * SaveKinds lists. The reference contents come from the same SaveVersion the writer calls, run
 * here to the end. The rounds share one folder, so temporaries pile up until the purge, whose
 * count must agree with CountTemporaries.
 */
#include "foundation/files/file_util.h"
#include "testing/foundation/kill_writer_saves.h"
#include "testing/foundation/ready_process.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ardela::foundation {
namespace {

using testing::SaveKind;
using testing::SaveKindName;
using testing::TempFolder;

constexpr int kKills = 20;

// Looks at the top folder only, while the purge also goes into subfolders. The counts still agree
// because the saves in the reference folders ended normally.
int CountTemporaries(const std::filesystem::path& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += EstFichierTemporaireEcriture(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
}

class KillWriter : public ::testing::TestWithParam<SaveKindName> {};

// Killed at any moment of a save, the file holds the old content or the new one, whole; the
// temporaries of the killed writers go with the start-up purge and nothing else does.
TEST_P(KillWriter, AKilledSaveLeavesTheOldOrTheNewContentWhole)
{
    const SaveKindName kind = GetParam();
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "document";
    std::string versions[2];
    for (int version = 0; version < 2; ++version) {
        const std::filesystem::path reference = folder.path() / ("reference" + std::to_string(version));
        std::filesystem::create_directory(reference);
        testing::SaveVersion(kind.Kind, reference / "document", version);
        versions[version] = TempFolder::Read(reference / "document");
    }
    ASSERT_NE(versions[0], versions[1]);
    // The first kill may come before the writer has finished a save, so a whole version must
    // already be there.
    testing::SaveVersion(kind.Kind, file, 0);

    // A fixed seed per kind repeats the same delays, from 0 to 30 ms, at the next run.
    std::mt19937 generator(static_cast<unsigned>(kind.Kind) + 7);
    std::uniform_int_distribution<int> delay(0, 30'000);
    int broken = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t pid = testing::StartReadyProcess(ARDELA_KILL_WRITER, {kind.Name, file.string()});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(generator)));
        ::kill(pid, SIGKILL);
        // Waiting comes before reading: SIGKILL is only sent by kill, and the writer is surely
        // gone once waitpid returns. It also frees the process number, which an ended child holds
        // until then.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The writer's loop has no exit, so a normal end means that it failed.
        EXPECT_TRUE(WIFSIGNALED(status)) << kind.Name << ": the writer stopped by itself";
        const std::string content = TempFolder::Read(file);
        if (content != versions[0] && content != versions[1]) {
            // Counted and not asserted, so that the remaining kills still run.
            ++broken;
        }
    }
    const int left = CountTemporaries(folder.path());
    const int purged = PurgeFichiersTemporairesEcriture(folder.str());
    std::cout << kind.Name << ": " << kKills << " kills, " << broken << " broken files, " << left
              << " temporaries left, " << purged << " purged\n";
    EXPECT_EQ(broken, 0) << kind.Name;
    EXPECT_EQ(purged, left);
    EXPECT_EQ(CountTemporaries(folder.path()), 0);
    const std::string content = TempFolder::Read(file);
    EXPECT_TRUE(content == versions[0] || content == versions[1]);
}

// The kind's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(EverySave, KillWriter, ::testing::ValuesIn(testing::SaveKinds()),
                         [](const ::testing::TestParamInfo<SaveKindName>& kind) { return kind.param.Name; });

} // namespace
} // namespace ardela::foundation
