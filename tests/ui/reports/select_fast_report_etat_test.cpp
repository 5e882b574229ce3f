// The chooser "Choisir un état": the full name and the code of the report chosen in either
// store, which the codes give back; Cancel leaves the caller's values.
#include "ui/reports/select_fast_report_etat.h"

#include "ui/lists/code_etat.h"
#include "ui/reports/cadre_tree_report.h"
#include "ui/reports/report_stores_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

class ChoixEtat : public testing::MagasinsEtats {
protected:
    // Runs the chooser; once it shows, the node of those captions is selected and the button
    // clicked. Answers what the chooser answered.
    bool Choisit(const std::string& captions, bool ok, std::string& FullName, std::string& Code)
    {
        bool vu = false;
        // the gesture goes with this scope: a call that shows no window leaves nothing queued
        const QObject portee;
        QTimer::singleShot(0, &portee, [&] {
            auto* dialogue = qobject_cast<TSelectFastReportEtat*>(QApplication::activeModalWidget());
            if (dialogue == nullptr) {
                return;
            }
            vu = true;
            EXPECT_EQ(dialogue->windowTitle(), QStringLiteral("Choisir un état"));
            EXPECT_TRUE(dialogue->ModeSansPanneau());
            dialogue->CadreTreeReport()->TrouveNode(captions);
            (ok ? dialogue->OKBtn : dialogue->CancelBtn)->click();
        });
        const bool choisi = ChoisirEtatFastReport(*base_, FullName, Code);
        EXPECT_TRUE(vu) << "the chooser is modal";
        return choisi;
    }
};

TEST_F(ChoixEtat, OKGivesTheFullNameAndTheCodeOfTheStoreWhichTheCodeGivesBack)
{
    struct Case {
        const char* captions;
        std::string nom; // user store: after its root
        bool utilisateur;
        const char* code;
    };
    const Case cases[] = {
        {"\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3", "Courrier\\Lettre.fr3", false,
         "LCourrier\\Lettre.fr3"},
        {"\\Etats ArDeLa (serveur)\\Sommaire.fr3", "Sommaire.fr3", false, "LSommaire.fr3"},
        {"\\Mes états\\Mes etats\\Sous\\Autre.fr3", "Mes etats/Sous/Autre.fr3", true,
         "PMes etats\\Sous\\Autre.fr3"},
        {"\\Mes états\\Racine.fr3", "Racine.fr3", true, "PRacine.fr3"},
        {"\\Mes états\\Mes etats", "Mes etats/", true, "PMes etats\\"},
        {"\\Etats ArDeLa (serveur)\\Courrier", "Courrier\\", false, "LCourrier\\"},
    };
    for (const auto& c : cases) {
        std::string FullName = "avant";
        std::string Code = "Lavant";
        EXPECT_TRUE(Choisit(c.captions, true, FullName, Code)) << c.captions;
        const std::string attendu = (c.utilisateur ? racineUtilisateur_ : std::string()) + c.nom;
        EXPECT_EQ(FullName, attendu) << c.captions;
        EXPECT_EQ(Code, c.code) << c.captions;
        if (c.nom.back() != '\\' && c.nom.back() != '/') {
            EXPECT_EQ(FindExpandFileName(*base_, Code), attendu)
                << c.captions << ": the code names the report";
        }
    }
}

TEST_F(ChoixEtat, CancelLeavesBothValuesAndOKWithNothingSelectedEmptiesThem)
{
    std::string FullName = "Courrier\\Lettre.fr3";
    std::string Code = "LCourrier\\Lettre.fr3";
    EXPECT_FALSE(Choisit("\\Mes états\\Racine.fr3", false, FullName, Code));
    EXPECT_EQ(FullName, "Courrier\\Lettre.fr3");
    EXPECT_EQ(Code, "LCourrier\\Lettre.fr3");
    EXPECT_TRUE(Choisit("\\Absent", true, FullName, Code));
    EXPECT_EQ(FullName, "");
    EXPECT_EQ(Code, "");
}

} // namespace
} // namespace ardela::ui
