// The coded references of reports: the letter of the store, then the path of the report in it.
#include "ui/lists/code_etat.h"

#include "foundation/files/disk_file_provider.h"
#include "foundation/files/file_provider.h"
#include "session/reference/records_reference.h"
#include "ui/lists/liste_sur_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

// Plants one report row in the base and one report file in the user's folder, then checks how the
// first letter of a code, L or P, chooses between the two stores. ExpandCodeFileName rewrites the
// name it is given and hands back the stores through two pointers, while FindExpandFileName gives
// only the full name, or an empty string when there is no such report. The constructor fills both
// stores before each test, so a test needs no setup of its own.
class CodeEtat : public testing::ListeSurBase {
protected:
    CodeEtat()
    {
        session::TSQLEtats ligne;
        ligne.Nom = "Courrier\\Enveloppe";
        ligne.IsFichier = true;
        base_->RestBaseParametrage().Add(ligne);
        session::TSQLEtats dossier;
        dossier.Nom = "Courrier\\";
        base_->RestBaseParametrage().Add(dossier);
        racineUtilisateur_ = base_->ExtractReportUser()->Root();
        std::filesystem::create_directories(std::filesystem::path(racineUtilisateur_) / "Mes etats");
        std::ofstream(std::filesystem::path(racineUtilisateur_) / "Mes etats" / "Liste.fr3") << "etat";
    }

    std::string racineUtilisateur_;
};

TEST_F(CodeEtat, TheLetterNamesTheStoreAndTheRestThePathInIt)
{
    struct Case {
        const char* code;
        // An absent report still gets its store, while a code that is too short or has an unknown
        // letter gets none.
        bool existe;
        bool magasin;
        std::string
            nom; // the name after the call; empty: the root of the user's store + "Mes etats/Liste.fr3"
    };
    const Case cases[] = {
        {"", false, false, ""},
        {"LA", false, false, "LA"},
        {"XCourrier\\Enveloppe", false, false, "XCourrier\\Enveloppe"},
        {"LCourrier\\Enveloppe", true, true, "Courrier\\Enveloppe"},
        {"LCourrier\\Absente", false, true, "Courrier\\Absente"},
        {"LCourrier\\", false, true, "Courrier\\"},
        {"PMes etats\\Liste.fr3", true, true, "Mes etats/Liste.fr3"},
        {"PMes etats\\Effacee.fr3", false, true, "Mes etats/Effacee.fr3"},
    };
    for (const auto& c : cases) {
        // The call changes its argument, so each case works on a copy and c.code stays available
        // for the messages.
        std::string nom = c.code;
        std::unique_ptr<foundation::TFileProvider> magasin;
        std::unique_ptr<foundation::TFileProvider> modeles;
        EXPECT_EQ(ExpandCodeFileName(*base_, nom, magasin, modeles), c.existe) << c.code;
        EXPECT_EQ(magasin != nullptr, c.magasin) << c.code;
        // For P the expected name is the root joined directly to the path, so the root must
        // already end with a separator; the backslash of the code has become a slash.
        const bool utilisateur = c.code[0] == 'P';
        EXPECT_EQ(nom, utilisateur ? racineUtilisateur_ + c.nom : c.nom) << c.code;
        EXPECT_EQ(FindExpandFileName(*base_, c.code), c.existe ? nom : "") << c.code;
        // LA keeps its two characters and is left out here, but the unknown letter X must still
        // give the templates.
        if (nom.size() >= 3) {
            EXPECT_NE(modeles, nullptr) << c.code << ": the templates are the server's";
        }
    }
}

TEST_F(CodeEtat, AUserCodeNeverLeavesTheUsersStore)
{
    // An escape is an exception, not the empty string that an absent report gives.
    EXPECT_THROW(FindExpandFileName(*base_, "P..\\..\\..\\etc\\passwd"), foundation::Error);
    // refused before any store is made, whether the disk would have kept it inside or not
    for (const char* code : {"P\\..\\x.fr3", "PMes etats\\..\\..\\x.fr3", "P/etc/passwd", "P\\etc\\passwd",
                             "PMes etats\\.\\Liste.fr3", "PMes etats\\\\Liste.fr3", "PC:\\Windows\\x.fr3",
                             "L..\\Courrier\\Enveloppe"}) {
        std::string nom = code;
        std::unique_ptr<foundation::TFileProvider> provider;
        std::unique_ptr<foundation::TFileProvider> templates;
        EXPECT_THROW(session::ExpandCodeFileName(*base_, nom, provider, templates),
                     foundation::EQDFileProvider)
            << code;
        EXPECT_EQ(provider, nullptr) << code;
        EXPECT_EQ(nom, code) << "the name is left as it was";
    }
    // A plain path in the same folder still resolves, so the checks above do not pass merely
    // because every P code is refused.
    EXPECT_EQ(FindExpandFileName(*base_, "PMes etats\\Liste.fr3"),
              racineUtilisateur_ + "Mes etats/Liste.fr3");
    EXPECT_EQ(FindExpandFileName(*base_, "PMes etats\\"), std::string()) << "a folder is no report";
}

} // namespace
} // namespace ardela::ui
