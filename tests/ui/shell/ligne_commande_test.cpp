// The command line read at start-up, and the leftovers every start removes.
#include "ui/shell/ligne_commande.h"

#include "foundation/platform/program_folders.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

namespace fs = std::filesystem;

struct Cas {
    std::vector<std::string> arguments;
    bool debug;
    bool miseAJour;
    bool premierLancement;
    std::vector<std::string> valeurs;
};

TEST(LigneCommandeTest, EachArgumentActsOnlyWhereItStands)
{
    // The keywords count in first place and in any letter case: "dEBUG" at the front sets the
    // flag, "Debug" after "/f x" does not. MiseAJourEnCours must also stand alone, as a following
    // "autre" cancels it. The values of /f are gathered wherever they stand and may be glued to
    // the option, so "/f a /fb" gives a and b, while a last "/f" gives nothing.
    const std::vector<Cas> cas{
        {{}, false, false, false, {}},
        {{"Debug"}, true, false, false, {}},
        {{"dEBUG", "/f", "x"}, true, false, false, {"x"}},
        {{"/f", "x", "Debug"}, false, false, false, {"x"}},
        {{"MiseAJourEnCours"}, false, true, false, {}},
        {{"miseajourencours"}, false, true, false, {}},
        {{"MiseAJourEnCours", "autre"}, false, false, false, {}},
        {{"PremierLancement"}, false, false, true, {}},
        {{"Debug", "PremierLancement"}, true, false, false, {}},
        {{"/f", "a", "/fb"}, false, false, false, {"a", "b"}},
        // the option is written with a slash only
        {{"-f", "a"}, false, false, false, {}},
        {{"/f"}, false, false, false, {}},
        {{"/x", "/f", "a"}, false, false, false, {"a"}},
    };
    for (const auto& c : cas) {
        const auto ligne = LitLigneCommande(c.arguments);
        const std::string quoi = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(ligne.ModeDebug, c.debug) << quoi;
        EXPECT_EQ(ligne.MiseAJourEnCours, c.miseAJour) << quoi;
        EXPECT_EQ(ligne.PremierLancement, c.premierLancement) << quoi;
        EXPECT_EQ(ligne.ValeursF, c.valeurs) << quoi;
    }
}

TEST(LigneCommandeTest, TheStartRemovesTheScratchBaseAndTheObsoleteLogFolderOnly)
{
    ardela::testing::TempFolder home;
    // Set before the program folders are initialised, so that the deletions under test work inside
    // the temporary home.
    const ardela::testing::ScopedEnv env("ARDELA_HOME", home.str());
    foundation::InitialiseDossiersProgramme();
    const fs::path parent = foundation::DossierParentUserData();
    // A file in a nested folder makes sure that the obsolete folder is removed with its contents
    // and not just when empty.
    fs::create_directories(parent / "Log" / "ancien");
    std::ofstream(parent / "Log" / "ancien" / "a.log") << "x";
    std::ofstream(parent / "BaseNF.s3db") << "x";
    // Same extension as the scratch base: the removal has to go by the exact name.
    std::ofstream(parent / "Garde.s3db") << "x";
    // The current log folder is a different one from "Log" under the parent, which is expected to
    // disappear.
    const fs::path journal = fs::path(foundation::DossierLog()) / "courant.log";
    std::ofstream(journal) << "x";

    NettoieDemarrage();

    EXPECT_FALSE(fs::exists(parent / "BaseNF.s3db"));
    EXPECT_FALSE(fs::exists(parent / "Log"));
    EXPECT_TRUE(fs::exists(parent / "Garde.s3db"));
    EXPECT_TRUE(fs::exists(journal)) << "the log folder of the user data stays";
    NettoieDemarrage(); // nothing left to remove is no error
    // Undoes the initialisation above while the temporary home still exists. The checks are
    // EXPECT, so a failed one still reaches this line.
    foundation::FinaliseDossiersProgramme();
}

} // namespace
} // namespace ardela::ui
