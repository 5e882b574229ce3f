// The report tree over the user's store on disk and the server's store of the reference base:
// what each store shows, the operations of each node, the description and the search.
#include "ui/reports/cadre_tree_report.h"

#include "foundation/files/disk_file_provider.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "ui/reports/report_stores_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using session::TReportCanDo;
using session::TReportProprietaire;
using session::TReportTypeData;

// Drives the report tree widget over two stores, the user's files and the server's, and checks
// what it shows, allows and finds. The fixture flattens the tree into one string, so a single
// comparison covers captions, nesting and order. Tests build the tree with Arbre(), whose flag
// turns developer mode on, then select a node by its caption path and read what depends on the
// selection: the node's data, the operations and the description panel. The search puts a grid in
// place of the tree, and choosing one of its rows leads back to a node.
class ArbreEtats : public testing::ArbreSurMagasins {
protected:
    // Each node as "caption" with its children between braces.
    static std::string Forme(const QTreeWidgetItem& item)
    {
        // A leaf gives its caption alone; a folder adds its children by recursion, so Compta
        // holding Bilan.fr3 becomes "Compta{Bilan.fr3}". A folder without children therefore reads
        // like a file.
        std::string texte = item.text(0).toStdString();
        if (item.childCount() > 0) {
            texte += "{";
            for (int rang = 0; rang < item.childCount(); ++rang) {
                texte += (rang > 0 ? "," : "") + Forme(*item.child(rang));
            }
            texte += "}";
        }
        return texte;
    }
    // Joins the top-level nodes, one per store, with a space. It reads arbre_, so the test must
    // have called Arbre() first.
    std::string Forme() const
    {
        std::string texte;
        for (int rang = 0; rang < arbre_->Tree->topLevelItemCount(); ++rang) {
            texte += (rang > 0 ? " " : "") + Forme(*arbre_->Tree->topLevelItem(rang));
        }
        return texte;
    }
};

TEST_F(ArbreEtats, BothStoresShowAsOneSortedTreeAndDeveloperModeShowsEveryServerEntry)
{
    Arbre();
    // Folders and files are sorted together, not in two groups: Liste.fr3 stands before the folder
    // Sous.
    EXPECT_EQ(Forme(), "Etats ArDeLa (serveur){Compta{Bilan.fr3},Courrier{Fête des mères.fr3,Lettre.fr3},"
                       "Sommaire.fr3} Mes états{Mes etats{Liste.fr3,Sous{Autre.fr3}},Racine.fr3}")
        << "the disabled report and the folder of another base type are left out";
    Arbre(true);
    // Developer mode adds Autre base with Special.fr3, and Ancien.fr3 in Courrier; the user's half
    // of the text stays the same.
    EXPECT_EQ(Forme(), "Etats ArDeLa (serveur){Autre base{Special.fr3},Compta{Bilan.fr3},"
                       "Courrier{Ancien.fr3,Fête des mères.fr3,Lettre.fr3},Sommaire.fr3} "
                       "Mes états{Mes etats{Liste.fr3,Sous{Autre.fr3}},Racine.fr3}");
}

TEST_F(ArbreEtats, EachNodeRemembersItsStoreItsNameInItAndItsRow)
{
    auto& arbre = Arbre();
    struct Case {
        const char* captions;
        TReportTypeData type;
        std::string fichier; // user store: after its root
        bool utilisateur;
        TReportProprietaire owner;
    };
    // The paths mix both separators and letter cases: "/MES états/mes ETATS/Sous/autre.FR3" must
    // reach the node whose fichier keeps the stored spelling. In fichier itself the server's names
    // use backslashes, the user's use slashes, and a folder ends with its separator.
    const Case cases[] = {
        {"\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3", TReportTypeData::rtFichier, "Courrier\\Lettre.fr3",
         false, TReportProprietaire::rpArDeLa},
        {"\\Etats ArDeLa (serveur)\\Courrier", TReportTypeData::rtRepertoire, "Courrier\\", false,
         TReportProprietaire::rpArDeLa},
        {"/Etats ArDeLa (serveur)", TReportTypeData::rtRacine, "", false, TReportProprietaire::rpArDeLa},
        {"/MES états/mes ETATS/Sous/autre.FR3", TReportTypeData::rtFichier, "Mes etats/Sous/Autre.fr3", true,
         TReportProprietaire::rpUtilisateur},
        {"\\Mes états\\Mes etats", TReportTypeData::rtRepertoire, "Mes etats/", true,
         TReportProprietaire::rpUtilisateur},
        {"\\Mes états", TReportTypeData::rtRacine, "", true, TReportProprietaire::rpUtilisateur},
    };
    for (const auto& c : cases) {
        arbre.TrouveNode(c.captions);
        const auto* noeud = arbre.SelectedNode();
        // Fatal, because the checks that follow dereference the node.
        ASSERT_NE(noeud, nullptr) << c.captions;
        EXPECT_EQ(noeud->TypeData, c.type) << c.captions;
        // User names are absolute and server names relative to their store, so a root gives
        // racineUtilisateur_ for the user and an empty string for the server.
        EXPECT_EQ(noeud->fichier, (c.utilisateur ? racineUtilisateur_ : std::string()) + c.fichier)
            << c.captions;
        // The two arms have different provider types; casting one to the common base gives the
        // conditional a single type.
        EXPECT_EQ(noeud->Provider, c.utilisateur ? static_cast<foundation::TFileProvider*>(utilisateur_.get())
                                                 : serveur_.get())
            << c.captions;
        EXPECT_EQ(noeud->owner, c.owner) << c.captions;
        // Only server entries below the root have a row. The server's root carries ID 0 and the
        // user's nodes carry -1.
        const bool ligne = !c.utilisateur && c.type != TReportTypeData::rtRacine;
        EXPECT_EQ(noeud->ID, ligne ? serveur_->GetID(c.fichier) : (c.utilisateur ? -1 : 0)) << c.captions;
        // Without this check, a lookup that failed the same way on both sides of the comparison
        // above would pass unnoticed.
        if (ligne) {
            EXPECT_GT(noeud->ID, 0) << c.captions;
        }
        // This holds for the user's files too: their Provider is the user's store while
        // TemplateProvider remains the server's.
        if (c.type == TReportTypeData::rtFichier) {
            EXPECT_EQ(noeud->TemplateProvider, serveur_.get())
                << c.captions << ": templates come from the server";
        }
        arbre.SelectionNode(noeud->fichier, true);
        // Pointers are compared, not names: selecting by full name must end on the node already in
        // the tree, not on a rebuilt one.
        EXPECT_EQ(arbre.SelectedNode(), noeud) << c.captions << ": found again by its full name";
    }
    // The loop ended on the user's root, so that is the selection the failed lookup must keep.
    const auto* avant = arbre.SelectedNode();
    arbre.TrouveNode("\\Mes états\\Absent.fr3");
    EXPECT_EQ(arbre.SelectedNode(), avant) << "a name that is not found leaves the selection";
}

TEST_F(ArbreEtats, TheServerStoreOffersOnlyCopyAndPreviewAndTheUsersStoreItsChanges)
{
    auto& arbre = Arbre();
    bool exportable = false;
    // The callback reads exportable by reference, so each case changes the answer without
    // installing another handler.
    arbre.SetOnCanExport(
        [&](TCadreTreeReport&, const session::TReportNodedata*, bool& CanExport) { CanExport = exportable; });
    using C = TReportCanDo;
    struct Case {
        const char* captions;
        bool exportable;
        session::TReportCanDos can;
    };
    // Lettre.fr3 appears twice with only the callback's answer changed, which ties rcdExportCSV to
    // that answer alone.
    const Case cases[] = {
        {"\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3",
         false,
         {C::rcdFastPreview, C::rcdCopy, C::rcdPreview}},
        {"\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3",
         true,
         {C::rcdFastPreview, C::rcdCopy, C::rcdPreview, C::rcdExportCSV}},
        {"\\Etats ArDeLa (serveur)\\Courrier", false, {C::rcdCopy}},
        {"\\Mes états\\Racine.fr3",
         false,
         {C::rcdFastPreview, C::rcdCopy, C::rcdPreview, C::rcdCreateDir, C::rcdCreateReport, C::rcdEditReport,
          C::rcdRenameReport, C::rcdCut, C::rcdDelete, C::rcdExport}},
    };
    for (const auto& c : cases) {
        exportable = c.exportable;
        arbre.TrouveNode(c.captions);
        // The callback's answer changes outside the tree, and the second case selects the same
        // node again, so the operations are recomputed explicitly.
        arbre.MetAJourWhatCanDo();
        // Comparing whole masks also catches an operation too many, not only a missing one.
        EXPECT_EQ(arbre.WhatCanDo().ToMask(), c.can.ToMask()) << c.captions;
        EXPECT_EQ(arbre.ActionPreviewReport->isEnabled(), c.can.Contains(C::rcdPreview)) << c.captions;
        EXPECT_EQ(arbre.ActionDel->isEnabled(), c.can.Contains(C::rcdDelete)) << c.captions;
        EXPECT_EQ(arbre.ActionExportCSV->isEnabled(), c.can.Contains(C::rcdExportCSV)) << c.captions;
        EXPECT_FALSE(arbre.actOpenFolder->isEnabled()) << c.captions;
    }
    arbre.TrouveNode("\\Mes états");
    EXPECT_TRUE(arbre.actOpenFolder->isEnabled()) << "the user's root opens in the file manager";
    // An action's visibility is its own property, so it can be read although the frame was never
    // shown.
    EXPECT_FALSE(arbre.ActionEditReport->isVisible()) << "without the right to modify reports";
    base_->SetModeDeveloppeurEcranEtat(true);
    // The mode is set on the base and not on the tree, so the tree has to recompute. The user's
    // root is still selected.
    arbre.MetAJourWhatCanDo();
    EXPECT_TRUE(arbre.ActionEditReport->isVisible());
    EXPECT_TRUE(arbre.ActionDel->isEnabled()) << "the base's developer mode allows everything";
}

TEST_F(ArbreEtats, AServerReportIsDescribedUnderTheTreeUnlessThePanelIsOff)
{
    // Developer mode is needed because the disabled Ancien.fr3, used below, has a node only there.
    auto& arbre = Arbre(true);
    // A child widget counts as visible only once its parents are shown; without this every
    // isVisible() on the panel would be false.
    arbre.show();
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Compta\\Bilan.fr3");
    EXPECT_TRUE(arbre.PanelDescriptif->isVisible());
    EXPECT_EQ(arbre.LblNom->text(), QStringLiteral("Bilan.fr3"));
    EXPECT_EQ(arbre.lblDescription->toPlainText(),
              QStringLiteral("Bilan annuel\nFiltre par exercice\nNecessite le droit \"accés en lecture "
                             "comptable\"\nEtat inséré dans l'archive fiscale"));
    EXPECT_EQ(arbre.LblDate->text(), QStringLiteral("Derniére modification : 05 mars 2024 14:30"));
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Ancien.fr3");
    EXPECT_EQ(arbre.LblNom->text(), QStringLiteral("Ancien.fr3 DESACTIVE"));
    EXPECT_EQ(arbre.LblNom->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(arbre.lblDescription->toPlainText(), QStringLiteral("Ancienne fête"));
    // A server folder and a user's file cover the two ways of not being a server report: by kind
    // and by store.
    for (const char* autre : {"\\Etats ArDeLa (serveur)\\Courrier", "\\Mes états\\Racine.fr3"}) {
        arbre.TrouveNode(autre);
        EXPECT_FALSE(arbre.PanelDescriptif->isVisible()) << autre << " is no server report";
    }
    // The panel is brought back first, so that its disappearance below can only come from
    // SetModeSansPanneau.
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3");
    EXPECT_TRUE(arbre.PanelDescriptif->isVisible());
    arbre.SetModeSansPanneau(true);
    EXPECT_FALSE(arbre.PanelDescriptif->isVisible());
}

TEST_F(ArbreEtats, TheSearchFindsServerReportsByNameOrDescriptionWithoutAccentsAndSelectsThem)
{
    auto& arbre = Arbre();
    arbre.show();
    arbre.EntreRecherche();
    // Entering the search empties the box; leaving it puts the prompt "Recherche ..." back, as
    // checked at the end.
    EXPECT_TRUE(arbre.Edit1->text().isEmpty());
    EXPECT_FALSE(arbre.Tree->isVisible());
    EXPECT_TRUE(arbre.Grid->isVisible());
    const auto lignes = [&] {
        std::vector<std::string> noms;
        for (int row = 0; row < arbre.Grid->rowCount(); ++row) {
            noms.push_back(arbre.Grid->item(row, 0)->text().toStdString());
        }
        return noms;
    };
    struct Case {
        const char* texte;
        std::vector<std::string> lignes;
    };
    // "fete" also finds Lettre.fr3, whose name lacks the word, through its description. "f_te"
    // would match "fête" if the underscore acted as an SQL wildcard. The empty text lists what the
    // user may open, including Special.fr3, which has no node in this tree, but still leaves out
    // Ancien.fr3 and Bilan.fr3.
    const Case cases[] = {
        {"fete", {"Fête des mères.fr3 (Courrier)", "Lettre.fr3 (Courrier)"}},
        {"MÈRES", {"Fête des mères.fr3 (Courrier)"}},
        {"ancien", {}}, // disabled
        {"bilan", {}},  // needs the accounting right
        {"f_te", {}},   // no wildcard
        {"somm", {"Sommaire.fr3"}},
        {"",
         {"Fête des mères.fr3 (Courrier)", "Lettre.fr3 (Courrier)", "Special.fr3 (Autre base)",
          "Sommaire.fr3"}},
    };
    for (const auto& c : cases) {
        arbre.Recherche(QString::fromUtf8(c.texte));
        EXPECT_EQ(lignes(), c.lignes) << c.texte;
    }
    arbre.Recherche(QStringLiteral("lettre"));
    // The argument is a grid row, so it refers to the results of the latest Recherche.
    arbre.ChoisitRecherche(0);
    ASSERT_NE(arbre.SelectedNode(), nullptr);
    EXPECT_EQ(arbre.SelectedNode()->fichier, "Courrier\\Lettre.fr3");
    arbre.Recherche(QStringLiteral("special"));
    arbre.ChoisitRecherche(0);
    // Special.fr3 is in the grid but not in the tree, so the node chosen just before must stay
    // selected.
    EXPECT_EQ(arbre.SelectedNode()->fichier, "Courrier\\Lettre.fr3")
        << "a report of another base type has no node";
    arbre.FinRecherche();
    EXPECT_EQ(arbre.Edit1->text(), QStringLiteral("Recherche ..."));
    EXPECT_TRUE(arbre.Tree->isVisible());
    EXPECT_FALSE(arbre.Grid->isVisible());
}

TEST_F(ArbreEtats, AnAccountingUserAlsoFindsTheAccountingReports)
{
    // The only difference from the previous test is the accounting right, granted before the tree
    // is built; there "bilan" found nothing.
    Accorde({data::TDroitFichier::dfLecture}, {data::TDroitCompta::dcLecture});
    auto& arbre = Arbre();
    arbre.Recherche(QStringLiteral("bilan"));
    // Fatal, because item(0, 0) is null in an empty grid.
    ASSERT_EQ(arbre.Grid->rowCount(), 1);
    EXPECT_EQ(arbre.Grid->item(0, 0)->text(), QStringLiteral("Bilan.fr3 (Compta)"));
}

TEST_F(ArbreEtats, OpeningAFirstLevelFolderClosesItsSiblingsAndOpensItsWholeSubtree)
{
    auto& arbre = Arbre(true);
    arbre.TrouveNode("\\Mes états\\Mes etats");
    // The item pointers are kept while the selection moves on, so the folders can be opened later
    // in a chosen order.
    QTreeWidgetItem* mesEtats = arbre.Tree->currentItem();
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier");
    QTreeWidgetItem* courrier = arbre.Tree->currentItem();
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Compta");
    QTreeWidgetItem* compta = arbre.Tree->currentItem();
    // Courrier is opened before Compta so that Compta has an open sibling to close; Mes etats,
    // opened in between, shows that the closing stops at the root.
    courrier->setExpanded(true);
    mesEtats->setExpanded(true);
    compta->setExpanded(true);
    EXPECT_FALSE(courrier->isExpanded()) << "a sibling under the same root";
    EXPECT_TRUE(mesEtats->isExpanded()) << "under another root";
    EXPECT_EQ(arbre.Tree->currentItem(), compta);
    // This role follows the expansion: 1 once the folder is open, 0 after Mes etats is closed
    // below.
    EXPECT_EQ(compta->data(0, Qt::UserRole + 1).toInt(), 1);
    arbre.TrouveNode("\\Mes états\\Mes etats\\Sous");
    QTreeWidgetItem* sous = arbre.Tree->currentItem();
    mesEtats->setExpanded(false);
    EXPECT_EQ(mesEtats->data(0, Qt::UserRole + 1).toInt(), 0);
    // Closing Sous by hand first means that its later expansion can only come from opening its
    // parent.
    sous->setExpanded(false);
    mesEtats->setExpanded(true);
    EXPECT_TRUE(sous->isExpanded()) << "the whole subtree opens";
}

} // namespace
} // namespace ardela::ui
