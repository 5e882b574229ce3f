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
    CreerRaccourci("/srv/Bases/Compta été.s3db", temp.str() + "/raccourci", "Base\nExec=rm -rf ~");
    EXPECT_EQ(testing::TempFolder::Read(temp.path() / "raccourci.desktop"),
              "[Desktop Entry]\nType=Link\nName=Compta été.s3db\nComment=Base\\nExec=rm -rf ~\n"
              "URL=file:///srv/Bases/Compta%20%C3%A9t%C3%A9.s3db\n");
}

TEST(CreerRaccourci, OnTheDesktop)
{
    testing::TempFolder temp;
    testing::ScopedEnv desktop("XDG_DESKTOP_DIR", temp.str() + "/Bureau");
    CreerRaccourciBureau("/opt/ardela/ardela", "ArDeLa");
    CreerRaccourci("/opt/ardela/ardela", temp.str() + "/Deja.DESKTOP", "");
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "Deja.DESKTOP")) << "an extension in capitals is kept";
    EXPECT_NE(testing::TempFolder::Read(temp.path() / "Bureau/ArDeLa.desktop")
                  .find("URL=file:///opt/ardela/ardela\n"),
              std::string::npos);
}

} // namespace
} // namespace ardela::foundation
