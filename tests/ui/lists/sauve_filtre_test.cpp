// The save dialog of grid configurations: the places offered to support members and to
// everyone else, and what OK answers.
#include "ui/lists/sauve_filtre.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// Builds the save dialog once without and once with the support flag, then compares the places it
// offers with the values it answers. Items turns a combo box into plain strings in display order,
// so a single expectation checks the texts, their number and their order.
std::vector<std::string> Items(const QComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i) {
        items.push_back(combo.itemText(i).toStdString());
    }
    return items;
}

TEST(SauveFiltre, OnlySupportMembersMaySaveForTheReferenceBaseAndChooseABaseType)
{
    TSauveFiltre autre(false);
    EXPECT_EQ(Items(*autre.ComboBox1), (std::vector<std::string>{"Filtres par défaut de la base courant",
                                                                 "Filtres uniquement sur mon profil"}));
    EXPECT_FALSE(autre.ComboBox2->isVisibleTo(&autre));
    EXPECT_FALSE(autre.Label3->isVisibleTo(&autre));
    // Index 1 is the profile place, yet TypeSauvegarde answers 3: the answer is a code of its own,
    // not the index in the combo box.
    autre.ComboBox1->setCurrentIndex(1);
    autre.Edit1->setText(QStringLiteral("Mes actifs"));
    EXPECT_EQ(autre.TypeSauvegarde(), 3);
    EXPECT_EQ(autre.TypeBase(), 0);
    EXPECT_EQ(autre.NomFiltre(), "Mes actifs");

    TSauveFiltre assistance(true);
    // Each type is added as a label and a number, and TypeBase answers the number: choosing index
    // 1 gives 13, not 1.
    assistance.AjouteTypeBase("Association", 2);
    assistance.AjouteTypeBase("Paroisse", 13);
    EXPECT_EQ(Items(*assistance.ComboBox1).front(),
              "Filtres par défaut de la base de paramétrage du serveur");
    EXPECT_EQ(assistance.TypeSauvegarde(), 1) << "the first place is preselected";
    EXPECT_EQ(assistance.TypeBase(), 2) << "the first type is preselected";
    assistance.ComboBox2->setCurrentIndex(1);
    EXPECT_EQ(assistance.TypeBase(), 13);
    EXPECT_EQ(assistance.windowTitle().toStdString(), "Sauvegarde d'un filtrage");
}

} // namespace
} // namespace ardela::ui
