/*
 * Writes desktop entries into temporary folders and compares them byte for byte, then follows the
 * search for the desktop folder from one source to the next. The launcher depends on that search,
 * so its test sets XDG_DESKTOP_DIR to keep the file away from the real desktop.
 */
#include "foundation/platform/raccourci.h"

#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ardela::foundation {
namespace {

TEST(CreerRaccourci, WritesALinkThatRunsNothing)
{
    testing::TempFolder temp;
    // Left as it is, the line break in the comment would begin a real Exec line; it must come out
    // as a backslash and an n.
    CreerRaccourci("/srv/Bases/Compta été.s3db", temp.str() + "/raccourci", "Base\nExec=rm -rf ~");
    // The name keeps its accents, while the URL escapes each UTF-8 byte: é becomes %C3%A9 and the
    // blank %20.
    EXPECT_EQ(testing::TempFolder::Read(temp.path() / "raccourci.desktop"),
              "[Desktop Entry]\nType=Link\nName=Compta été.s3db\nComment=Base\\nExec=rm -rf ~\n"
              "URL=file:///srv/Bases/Compta%20%C3%A9t%C3%A9.s3db\n");
}

TEST(CreerRaccourci, AnExtensionInCapitalsIsKept)
{
    testing::TempFolder temp;
    // The extension is recognised in capitals, so no second one is added.
    CreerRaccourci("/opt/ardela/ardela", temp.str() + "/Deja.DESKTOP", "");
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "Deja.DESKTOP"));
}

// the folder as `xdg-user-dir DESKTOP` names it: the variable, the user's settings, ~/Desktop
TEST(DossierBureau, FollowsTheUsersDesktopFolder)
{
    testing::TempFolder temp;
    const std::string home = temp.str();
    const testing::ScopedEnv homeEnv("HOME", home);
    const testing::ScopedEnv config("XDG_CONFIG_HOME", home + "/.config");
    const testing::ScopedEnv aucun("XDG_DESKTOP_DIR", std::nullopt);
    EXPECT_EQ(DossierBureau(), home + "/Desktop/");
    temp.Write(".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(DossierBureau(), home + "/Bureau/");
    temp.Write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/bureau\"\n");
    EXPECT_EQ(DossierBureau(), "/srv/bureau/");
    temp.Write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"relatif\"\n");
    EXPECT_EQ(DossierBureau(), home + "/Desktop/") << "a relative folder is not taken";
    // The variable wins over the settings file, which is still there with its relative folder.
    const testing::ScopedEnv variable("XDG_DESKTOP_DIR", home + "/Ecran");
    EXPECT_EQ(DossierBureau(), home + "/Ecran/");
}

TEST(CreerLanceurBureau, WritesARunnableApplicationLauncher)
{
    testing::TempFolder temp;
    // Nothing creates this folder beforehand; the launcher call has to do it.
    const testing::ScopedEnv desktop("XDG_DESKTOP_DIR", temp.str() + "/Bureau");
    // Each quote gets a backslash for the Exec quoting, which is doubled by the entry's own string
    // escapes. The percent sign is doubled because a single one begins a field code.
    const std::string fichier =
        CreerLanceurBureau("/opt/mon \"ardela\"/100%/ardela", "ArDeLa", "applications-office");
    EXPECT_EQ(fichier, temp.str() + "/Bureau/ArDeLa.desktop");
    EXPECT_EQ(
        testing::TempFolder::Read(fichier),
        "[Desktop Entry]\nType=Application\nName=ArDeLa\n"
        "Exec=\"/opt/mon \\\\\"ardela\\\\\"/100%%/ardela\"\nIcon=applications-office\nTerminal=false\n");
    const auto droits = std::filesystem::status(fichier).permissions();
    EXPECT_NE(droits & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

} // namespace
} // namespace ardela::foundation
