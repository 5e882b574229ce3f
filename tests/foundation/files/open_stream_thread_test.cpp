/*
 * Runs TOpenStreamThread::OpenFile on real files in a temporary folder. The two numbers after the
 * mode are the retry count and the pause in milliseconds, and the last argument is a callback that
 * takes the place of the pause. The callback lets a test count the pauses without sleeping, or
 * change the folder between two attempts.
 */
#include "foundation/files/open_stream_thread.h"

#include "foundation/files/file_errors.h"
#include "foundation/messages/interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace ardela::foundation {
namespace {

using testing::TempFolder;

TEST(OpenStreamThread, RetriesUntilTheFileCanBeOpened)
{
    TempFolder temp;
    const std::string file = (temp.path() / "late.txt").string();
    std::vector<int> waits;
    const auto wait = [&](int milliseconds) {
        waits.push_back(milliseconds);
        // The file appears during the third pause, so three attempts fail, the fourth opens it,
        // and three waits of 100 are recorded out of the ten allowed.
        if (waits.size() == 3) {
            temp.Write("late.txt", "ready");
        }
    };
    auto stream = TOpenStreamThread::OpenFile(file, TFileOpenMode::fmOpenRead, 10, 100, wait);
    ASSERT_TRUE(stream);
    std::string text;
    *stream >> text;
    EXPECT_EQ(text, "ready");
    EXPECT_EQ(waits, (std::vector<int>{100, 100, 100}));
}

TEST(OpenStreamThread, GivesUpAfterTheLastRetry)
{
    TempFolder temp;
    const std::string file = (temp.path() / "never.txt").string();
    int waits = 0;
    try {
        TOpenStreamThread::OpenFile(file, TFileOpenMode::fmOpenRead, 10, 100, [&](int) { ++waits; });
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Impossible d'ouvrir le fichier \"" + file + "\". No such file or directory");
    }
    EXPECT_EQ(waits, 10);
}

class CountingInteraction : public HeadlessInteraction {
public:
    void ProcessPendingEvents() override { ++pumped; }
    int pumped = 0;
};

TEST(OpenStreamThread, TheDefaultPauseLetsTheWindowHandleItsEvents)
{
    TempFolder temp;
    CountingInteraction interaction;
    ScopedInteraction installed(interaction);
    // With no callback the default pause runs, and the two retries call ProcessPendingEvents twice
    // on the installed interaction.
    EXPECT_THROW(
        TOpenStreamThread::OpenFile((temp.path() / "none").string(), TFileOpenMode::fmOpenRead, 2, 1),
        EFOpenError);
    EXPECT_EQ(interaction.pumped, 2);
}

TEST(OpenStreamThread, CreateModeEmptiesTheFile)
{
    TempFolder temp;
    const auto file = temp.Write("f.txt", "old content");
    auto stream = TOpenStreamThread::OpenFile(file.string(), TFileOpenMode::fmCreate, 0, 0, [](int) {});
    *stream << "new";
    // Closing writes out the buffered text before Read opens the same file.
    stream->close();
    EXPECT_EQ(TempFolder::Read(file), "new");
}

} // namespace
} // namespace ardela::foundation
