// The mapping analysis window offscreen, over a reference base with box links and the user's
// official chart: the box list, one box and its five results, the walk over every box with its
// double assignments, the account list in the grid, and its export.
#include "ui/accounting/analyse_bilan_et_cr_form.h"

#include "accounting/mutualisation/analyse_fixture.h"
#include "foundation/files/zip_archive.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/session/session_builders.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/widgets/grid_export.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::ui {
namespace {

using foundation::Value;

// The constructor writes the box links into the reference base, so they are in place before a test
// adds its accounts with `Comptes` and opens a window.
class FenetreAnalyse : public accounting::testing::Affectations {
protected:
    FenetreAnalyse() { Liens(base_->RestBaseParametrage()); }

    // The texts of the five results, in the order of the window.
    static std::vector<std::string> Resultats(const TAnalyseBilanEtCR& fenetre)
    {
        std::vector<std::string> textes;
        for (const QLineEdit* edit : {fenetre.EdSoldeCreditPlus, fenetre.EdSoldeCreditMoins,
                                      fenetre.EdSoldeDebitPlus, fenetre.EdSoldeDebitMoins, fenetre.EdSolde}) {
            EXPECT_TRUE(edit->isReadOnly());
            // Trimming removes the spaces at both ends; those inside stay, which is why the
            // expected texts keep the gap in "-  20,00 €".
            textes.push_back(edit->text().trimmed().toStdString());
        }
        return textes;
    }

    // The value the grid shows in that column on the row of that account.
    static std::string Cellule(const TAnalyseBilanEtCR& fenetre, const std::string& numero,
                               const std::string& champ)
    {
        const auto table = fenetre.CadreGrille()->ExportTable();
        const auto& titres = table.Captions;
        // The column is found by its exact caption, so `champ` has to be spelled as the window
        // titles it, accents included.
        const auto colonne = std::find(titres.begin(), titres.end(), champ) - titres.begin();
        for (const auto& ligne : table.Rows) {
            // Column 1 is "Numero". The whole text is compared, so "102000" does not stop on the
            // row of 102000100.
            if (ligne[1].ToText() == numero) {
                return ligne[static_cast<std::size_t>(colonne)].ToTextOr("");
            }
        }
        // Recorded as a failure because the empty text returned next would otherwise satisfy a
        // test that expects an empty cell.
        ADD_FAILURE() << numero << " is not listed";
        return {};
    }

    void AccordeExport()
    {
        ardela::testing::ChangeRights(*seed_, *base_, [](data::TSQLDroitsSecteur& droits) {
            // Assigns the set instead of adding to it: the export right becomes the user's sole
            // administration right.
            droits.DroitsAdmin = {data::TDroitAdmin::daExportData};
        });
    }
};

TEST_F(FenetreAnalyse, OneBoxShowsItsFourTotalsAndTheirSumForTheChosenClasses)
{
    // The columns are the number, the debit, the credit, then the box fed by credit +, credit -,
    // debit + and debit -. 110000 thus takes both its 20 of credit and its 30 of debit away from
    // BA01.
    Comptes({{"102000", "0", "500", "BA01", "", "", ""},
             {"106000", "40", "0", "", "", "BA01", "ba02"},
             {"110000", "30", "20", "", "BA01", "", "BA01"},
             {"706000", "0", "900", "BA01", "", "", ""}});
    auto* fenetre = TAnalyseBilanEtCR::Execute(*base_);
    // The window carries `WA_DeleteOnClose`, but the test does not close it, so this pointer is
    // what deletes it. Closing it here as well would lead to a second deletion.
    std::unique_ptr<TAnalyseBilanEtCR> garde(fenetre);
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->windowTitle(), "AnalyseBilanEtCR");
    EXPECT_TRUE(fenetre->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_EQ(fenetre->ListeCase->count(), 4);
    QStringList cases;
    for (int i = 0; i < fenetre->ListeCase->count(); ++i) {
        cases << fenetre->ListeCase->itemText(i);
    }
    EXPECT_EQ(cases, (QStringList{"BA01", "BA02", "BP09", "CR01"}));
    EXPECT_TRUE(fenetre->RbBilan->isChecked()) << "the balance sheet by default";
    EXPECT_FALSE(fenetre->Button3->isEnabled()) << "nothing to export yet";

    // without a chosen box nothing is computed, and the user is told
    fenetre->Button1->click();
    ASSERT_EQ(Messages().size(), 1U);
    EXPECT_EQ(Messages()[0], "Choisissez la case à calculer dans la liste.");
    EXPECT_EQ(fenetre->CadreGrille(), nullptr);

    // BA01 on the balance sheet is 500 - 20 + 40 - 30 = 490. Taking both statements adds the 900
    // of 706000, a class 7 account, to the first total: 1 400 and 1 390. The income statement
    // alone leaves just that 900. BA02 receives the 40 of 106000 as a deduction although the
    // account spells it "ba02", so case does not matter.
    const struct {
        const char* box;
        QRadioButton* quoi;
        // credit +, credit -, debit +, debit -, sum, as the amount format lays them out
        std::vector<std::string> resultats;
    } cas[] = {
        {"BA01", fenetre->RbBilan, {"500,00 €", "-  20,00 €", "40,00 €", "-  30,00 €", "490,00 €"}},
        {"BA01", fenetre->RbLesDeux, {"1 400,00 €", "-  20,00 €", "40,00 €", "-  30,00 €", "1 390,00 €"}},
        {"BA01", fenetre->RbCompteDeResultat, {"900,00 €", "0,00 €", "0,00 €", "0,00 €", "900,00 €"}},
        {"BA02", fenetre->RbBilan, {"0,00 €", "0,00 €", "0,00 €", "-  40,00 €", "-  40,00 €"}},
        {"CR01", fenetre->RbLesDeux, {"0,00 €", "0,00 €", "0,00 €", "0,00 €", "0,00 €"}},
    };
    for (const auto& c : cas) {
        c.quoi->setChecked(true);
        fenetre->ListeCase->setCurrentText(QString::fromUtf8(c.box));
        fenetre->Button1->click();
        EXPECT_EQ(Resultats(*fenetre), c.resultats) << c.box << " " << c.quoi->text().toStdString();
        ASSERT_NE(fenetre->CadreGrille(), nullptr);
        // The grid is not narrowed to the box: for BA02 a single account counts, yet four rows are
        // shown.
        EXPECT_EQ(fenetre->CadreGrille()->RecordCount(), 4) << "every account is listed";
    }
    // Still the one message of the click without a box. 110000 feeds BA01 through its credit and
    // through its debit, and that is not reported as a double assignment.
    EXPECT_EQ(Messages().size(), 1U) << "each way of feeding a box has its own column";

    // The loop ended on CR01 with both statements, so the choice and the box are set again before
    // the cells are checked.
    fenetre->RbBilan->setChecked(true);
    fenetre->ListeCase->setCurrentText("BA01");
    fenetre->Button1->click();
    const auto titres = fenetre->CadreGrille()->ExportTable().Captions;
    EXPECT_EQ(titres,
              (std::vector<std::string>{"ID", "Numero", "Intitule", "Terminal", "SoldeDebit", "SoldeCredit",
                                        "Débit en + dans la case", "Débit en - dans la case",
                                        "Crédit en + dans la case", "Crédit en - dans la case"}));
    EXPECT_EQ(Cellule(*fenetre, "110000", "Crédit en - dans la case"), "BA01");
    EXPECT_EQ(Cellule(*fenetre, "110000", "Débit en - dans la case"), "BA01");
    EXPECT_EQ(Cellule(*fenetre, "706000", "Crédit en + dans la case"), "") << "class 7 is left out";
    EXPECT_EQ(fenetre->CadreGrille()->KeyFieldNames(), "ID");
    EXPECT_TRUE(fenetre->Button3->isEnabled());
}

TEST_F(FenetreAnalyse, AllBoxesReportEachDoubleAssignmentAndListTheLastBoxFed)
{
    // Three ways of meeting two boxes. 102000100 names BA02 alone but is reported with BA01 as
    // well; 106000 names one box for credit + and another for credit -, a clash on the same side;
    // 110000 splits its boxes between credit and debit, which is allowed and gives no message.
    Comptes({{"102000", "0", "10", "BA01", "", "", ""},
             {"102000100", "0", "5", "BA02", "", "", ""},
             {"106000", "0", "1", "BA01", "BA02", "", ""},
             {"110000", "3", "1", "BA01", "", "BA02", ""}});
    TAnalyseBilanEtCR fenetre(*base_);
    fenetre.Button2->click();
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Erreur double affection du compte 102000100\rCreditPlus -> BA01\rET CreditPlus -> BA02",
                  "Erreur double affection du compte 106000\rCreditPlus -> BA01\rET CreditMoins -> BA02",
              }));
    ASSERT_NE(fenetre.CadreGrille(), nullptr);
    // The cell holds one box, so BA02, fed after BA01, is what remains.
    EXPECT_EQ(Cellule(fenetre, "102000100", "Crédit en + dans la case"), "BA02");
    EXPECT_EQ(Cellule(fenetre, "106000", "Crédit en - dans la case"), "BA02");
    EXPECT_EQ(Cellule(fenetre, "110000", "Débit en + dans la case"), "BA02");
    EXPECT_EQ(fenetre.EdSolde->text(), "") << "the walk shows no totals";

    // a second walk starts from a fresh list: the same reports, not more
    fenetre.Button2->click();
    // Two reports for each walk. Assignments kept from the first walk would add to the second
    // one's count.
    EXPECT_EQ(Messages().size(), 4U);
}

TEST_F(FenetreAnalyse, TheExportNeedsTheRightAndReplacesTheFileWhole)
{
    Comptes({{"102000", "0", "500", "BA01", "", "", ""}, {"110000", "30", "20", "", "BA01", "", ""}});
    TAnalyseBilanEtCR fenetre(*base_);
    fenetre.ListeCase->setCurrentText("BA01");
    fenetre.Button1->click();
    // The same name with and without the extension, so the successful export lands on the file
    // that already exists, and its old text shows whether anything was written.
    const auto chemin = folder_.path() / "analyse";
    const auto fichier = folder_.path() / "analyse.xls";
    std::ofstream(fichier) << "ancien";

    // refused without the right: no file is asked and the old one stays
    fenetre.Button3->click();
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].kind, ardela::testing::ScriptedInteraction::Kind::Message);

    AccordeExport();
    // The case that writes comes last, because the two before it check that "ancien" is still
    // there.
    const struct {
        std::filesystem::path choisi;
        std::optional<std::string> finalite;
        bool ecrit;
    } cas[] = {
        {chemin, std::nullopt, false}, // the purpose is not given: nothing written
        {chemin.string() + ".pdf", std::string("Contrôle"), false}, // a format the grid does not write
        {chemin, std::string("Contrôle"), true},                    // no extension: the dialog's ".xls"
    };
    for (const auto& c : cas) {
        interaction_.QueueFile(c.choisi.string());
        // File and purpose are queued for all the cases, and the check that both were used shows
        // that the ".pdf" name is refused after the two questions and not before.
        interaction_.QueueInput(c.finalite);
        fenetre.Button3->click();
        EXPECT_TRUE(interaction_.AllAnswersUsed());
        std::stringstream contenu;
        contenu << std::ifstream(fichier, std::ios::binary).rdbuf();
        EXPECT_EQ(contenu.str() == "ancien", !c.ecrit) << c.choisi;
    }
    // Despite its ".xls" name, the file is a zip archive holding a workbook in XML parts, and the
    // cell texts are in the shared strings. Opening it as an archive also shows that nothing of
    // the old text was left in front.
    const foundation::TZipReader classeur(fichier);
    const std::string textes = classeur.Read("xl/sharedStrings.xml");
    for (const char* texte : {"Crédit en + dans la case", "Crédit en - dans la case", "102000", "BA01"}) {
        EXPECT_NE(textes.find(texte), std::string::npos) << texte;
    }
    EXPECT_FALSE(std::filesystem::exists(chemin)) << "the file gets the extension of the dialog";
    EXPECT_FALSE(std::filesystem::exists(chemin.string() + ".pdf"));
    const auto messages = Messages();
    // The ".pdf" case alone gives this message; leaving out the purpose does not.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Le format demandé n'est pas pris en charge."), 1);
}

} // namespace
} // namespace ardela::ui
