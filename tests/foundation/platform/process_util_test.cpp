/*
 * Runs real system programs and compares their outcome with the returned flag, while a scripted
 * interaction records the dialogs and addresses meant for the user. The interaction has to exist
 * before the call it records. Its list is read afterwards, to see what was asked and also that
 * nothing more was.
 */
#include "foundation/platform/process_util.h"

#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ardela::foundation {
namespace {

TEST(ExecuteProgramme, PassesArgumentsWithoutAShell)
{
    testing::TempFolder temp;
    testing::ScriptedInteraction scripted;
    // A shell would split this name at the semicolon and run touch twice; one file bearing the
    // whole name shows that the argument arrived in one piece.
    const std::string target = (temp.path() / "out; touch injected").string();
    EXPECT_TRUE(ExecuteProgramme("/usr/bin/touch", {target}, true, false, true));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists((temp.path() / "injected").string()));
    EXPECT_TRUE(scripted.asked().empty());
}

TEST(ExecuteProgramme, ReportsFailures)
{
    testing::ScriptedInteraction scripted;
    EXPECT_FALSE(ExecuteProgramme("/bin/false", {}, true, false, true));
    EXPECT_TRUE(ExecuteProgramme("/bin/false", {}, true, true, true))
        << "the exit code is ignored when asked";
    EXPECT_FALSE(ExecuteProgramme("/nonexistent/prog", {}, true, false, true));
    const auto dialogs = scripted.Dialogs();
    // Three runs give two dialogs, since the run that ignores the exit code shows none. The 1 is
    // the exit status of /bin/false, the 2 is ENOENT.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].text, "Error in /bin/false err n :1");
    EXPECT_EQ(dialogs[0].type, DialogType::Error);
    EXPECT_EQ(dialogs[1].text, "Error running \"/nonexistent/prog\" n :2");
}

TEST(ExecuteProgramme, RunsInTheProgramsFolder)
{
    testing::TempFolder temp;
    testing::ScriptedInteraction scripted;
    // The script names its file without a folder, so the file lands in bin/ only when that is the
    // working directory.
    temp.Write("bin/here.sh", "#!/bin/sh\ntouch created-here\n");
    std::filesystem::permissions((temp.path() / "bin/here.sh").string(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(ExecuteProgramme((temp.path() / "bin/here.sh").string(), {}, true, false, true));
    EXPECT_TRUE(std::filesystem::exists((temp.path() / "bin/created-here").string()));
}

TEST(LanceProgramme, StartsOrSaysItCannot)
{
    EXPECT_TRUE(LanceProgramme("true", {}));
    EXPECT_FALSE(LanceProgramme("/nonexistent/prog", {}));
}

TEST(OuvreURL, OpensOnlyWebAddressesMailAndLocalFiles)
{
    testing::ScriptedInteraction scripted;
    for (const char* allowed : {"https://ardela.example/aide", "HTTP://x", "mailto:a@b.fr", "/home/u/doc.pdf",
                                "file:///home/u/doc.pdf"}) {
        EXPECT_NO_THROW(OuvreURL(allowed)) << allowed;
    }
    for (const char* refused :
         {"javascript:alert(1)", "smb://server/share", "relative/doc.pdf", "", "https:"}) {
        EXPECT_THROW(OuvreURL(refused), EOuvreURL) << refused;
    }
    // Five accepted addresses give five requests, so the refused ones threw without asking for
    // anything to be opened.
    ASSERT_EQ(scripted.asked().size(), 5u);
    EXPECT_EQ(scripted.asked()[0].kind, testing::ScriptedInteraction::Kind::Url);
    EXPECT_EQ(scripted.asked()[0].text, "https://ardela.example/aide");
}

} // namespace
} // namespace ardela::foundation
