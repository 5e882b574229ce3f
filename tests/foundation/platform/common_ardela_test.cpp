/*
 * Tests the program's facts about itself: version texts, kind of server, installation folders and
 * computer name. Server settings and program folders are shared state, so each test that sets them
 * also undoes it. The environment variables are replaced through scoped objects that cover the
 * calls reading them.
 */
#include "foundation/platform/common_ardela.h"

#include "foundation/platform/program_folders.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(TCommonArDeLa, VersionTexts)
{
    // The caption joins majeur, 10 here for a leading 9, to the other three numbers without dots:
    // 10, 99, 2, 7 gives 109927. versionMajeur keeps the 9 as written.
    const TTextesVersion texts = TextesVersion("9.99.2.7", "ArDeLa");
    EXPECT_EQ(texts.majeur, 10);
    EXPECT_EQ(texts.versionCaption, "ArDeLa WEB 109927");
    EXPECT_EQ(texts.versionMajeur, "9");
    EXPECT_EQ(texts.versionUpdate, "ArDeLa10");
    EXPECT_EQ(texts.versionSoft, "9.99.2.7");
    EXPECT_EQ(TextesVersion("", "ArDeLa").versionCaption, "") << "no version: every text empty";
    EXPECT_EQ(TCommonArDeLa::VersionCaption(),
              TextesVersion(TCommonArDeLa::VersionSoft(), "ArDeLa").versionCaption);
}

TEST(TCommonArDeLa, ServerTypeByHostName)
{
    TReglagesServeurs reglages;
    reglages.production = {"prod.example.org", "www.example.org", "192.0.2.10"};
    reglages.test = "alpha.example.org";
    reglages.motFormation = "formation";
    TCommonArDeLa::SetReglages(reglages);
    // Production and test hosts match whatever their case, but localhost and the formation word
    // must match exactly: in capitals they give INCONNU.
    struct Case {
        const char* host;
        const char* name;
    } cases[] = {
        {"localhost", "LOCAL"},
        {"LOCALHOST", "INCONNU"},
        {"PROD.example.org", "RELEASE"},
        {"192.0.2.10", "RELEASE"},
        {"Alpha.Example.org", "ALPHA"},
        {"srv-formation.example.org", "LOCAL"},
        {"srv-FORMATION.example.org", "INCONNU"},
        {"", "INCONNU"},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(TCommonArDeLa::NomServeurCourant(one.host), one.name) << one.host;
    }
    // The settings are static and would otherwise leak into later tests.
    TCommonArDeLa::SetReglages({});
}

TEST(TCommonArDeLa, FoldersOfTheInstallation)
{
    testing::TempFolder temp;
    // The variable must be set before the folders are initialised, since they are derived from it.
    testing::ScopedEnv home("ARDELA_HOME", temp.str());
    InitialiseDossiersProgramme();
    EXPECT_EQ(TCommonArDeLa::CheminServerJson(), temp.str() + "/ArDeLaUserData/Serveurs.json");
    EXPECT_EQ(TCommonArDeLa::CheminBaseTestUnitaire(), temp.str() + "/Bases temporaires/");
    TEnvironnementInfo info;
    GetEnvironnementInfo(info);
    EXPECT_EQ(info.Executable, CheminProgramme());
    EXPECT_EQ(info.LogicielNom, "ardela_tests_foundation");
    EXPECT_EQ(EnvironnementInfoDepuis(info),
              " depuis \"ardela_tests_foundation\" (" + TCommonArDeLa::VersionSoft() + ") ");
    FinaliseDossiersProgramme();
}

TEST(GetNomOrdinateur, PrefersComputerName)
{
    testing::ScopedEnv computer("COMPUTERNAME", "POSTE-1");
    EXPECT_EQ(GetNomOrdinateur(), "POSTE-1");
    // nullopt removes the variable, which lets HOSTNAME be consulted.
    testing::ScopedEnv noComputer("COMPUTERNAME", std::nullopt);
    testing::ScopedEnv host("HOSTNAME", "machine");
    EXPECT_EQ(GetNomOrdinateur(), "machine");
}

} // namespace
} // namespace ardela::foundation
