/*
 * Drives the mailing dialog through its public widgets and reads the result back with
 * NumeroMailing() and Mode(). One test opens it for a family list, the other for a list of
 * persons, where the paper and email boxes switch each other off and the radio buttons inside them
 * decide the mode.
 */
#include "ui/exchange/dialog_mailing.h"

#include "ui/widgets/vortan_group_box.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using M = exchange::TTypEnvoiMailing;

// The numbers 4 and 9 differ from the row positions 0 and 1, so a row index given back in place of
// a mailing number would show.
std::vector<data::TSQLMailing> DeuxMailings()
{
    std::vector<data::TSQLMailing> mailings(2);
    mailings[0].ID = mailings[0].Numero = 4;
    mailings[0].Sujet = "Vœux";
    mailings[1].ID = mailings[1].Numero = 9;
    mailings[1].Sujet = "Assemblée";
    return mailings;
}

TEST(DialogMailing, AFamilyListOffersOnlyTheFamilyChoices)
{
    TDialogMailing dialogue(DeuxMailings(), true);
    for (QRadioButton* personne : {dialogue.RBPapierPersonne, dialogue.RBEmailPersonne,
                                   dialogue.RBEmailPapierPersonne, dialogue.RBEmailPersonneSinonFamille}) {
        EXPECT_FALSE(personne->isEnabled()) << personne->objectName().toStdString();
    }
    EXPECT_EQ(dialogue.NumeroMailing(), 9); // the last mailing
    EXPECT_EQ(dialogue.Mode(), M::EmailFamille);
    dialogue.RBEmailPapierFamille->setChecked(true);
    EXPECT_EQ(dialogue.Mode(), M::EmailFamilleOuPapierFamille);
}

TEST(DialogMailing, ThePaperAndEmailBoxesExcludeEachOther)
{
    TDialogMailing dialogue(DeuxMailings(), false);
    dialogue.show();
    EXPECT_TRUE(dialogue.EnvoiEmail->Checked());
    EXPECT_FALSE(dialogue.EnvoiPapier->Checked());
    EXPECT_EQ(dialogue.Mode(), M::EmailPersonne);

    // The click goes to the box's inner check box, as a user's would, so the exclusion is set off
    // by the widget's own signals.
    QTest::mouseClick(dialogue.EnvoiPapier->CheckBox(), Qt::LeftButton);
    EXPECT_TRUE(dialogue.EnvoiPapier->Checked());
    EXPECT_FALSE(dialogue.EnvoiEmail->Checked());
    EXPECT_FALSE(dialogue.RBEmailPersonne->isEnabled());
    dialogue.RBPapierPersonnes->setChecked(true);
    EXPECT_EQ(dialogue.Mode(), M::PapierPersonnes);

    QTest::mouseClick(dialogue.EnvoiEmail->CheckBox(), Qt::LeftButton);
    EXPECT_FALSE(dialogue.EnvoiPapier->Checked());
    EXPECT_TRUE(dialogue.RBEmailPersonneSinonFamille->isEnabled());
    dialogue.RBEmailPersonneSinonFamille->setChecked(true);
    // This leaves the previous choice standing: the mode combines both, the person's email, else
    // the family's email, else paper to the family.
    dialogue.RBEmailPapierFamille->setChecked(true);
    EXPECT_EQ(dialogue.Mode(), M::EmailPersonneOuEmailFamilleOuPapierFamille);

    dialogue.Grille->selectRow(0);
    EXPECT_EQ(dialogue.NumeroMailing(), 4);
}

} // namespace
} // namespace ardela::ui
