// The operations of the report tree over the user's store on disk and the server's store of the
// reference base: the right each one needs, the names it asks, what it writes in which store,
// the questions before a deletion or an overwrite, and the two support tools.
#include "data/model/sql_piste_audit.h"
#include "foundation/core/error_ardela.h"
#include "foundation/files/disk_file_provider.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"
#include "ui/reports/cadre_tree_report.h"
#include "ui/reports/report_stores_fixture.h"

#include <QAction>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using data::TDroitAdmin;
using Kind = ardela::testing::ScriptedInteraction::Kind;
namespace fs = std::filesystem;

const char* const kEtat = R"(<Report Name="Liste"><Bands><ReportTitle Height="5">)"
                          R"(<Text Width="50" Height="5">Bonjour</Text></ReportTitle></Bands></Report>)";

// Each test grants rights, opens the tree and runs its actions on the selected node. It then
// checks the disk, the server's store and the questions recorded by interaction_. Answers are
// queued before the action that asks for them.
class OperationsArbre : public testing::ArbreSurMagasins {
protected:
    OperationsArbre()
    {
        // the server's letter has its file, the user's reports are templates
        const auto lettre = base_->ExtractReportDefautServeur()->GetID("Courrier\\Lettre.fr3");
        // Only Lettre.fr3 gets a file here. The other two reports of Courrier have none, and the
        // tests that copy or move the whole folder depend on that.
        base_->RestBaseParametrage().UpdateBlob(session::TSQLEtats::StaticClass(), lettre, "Fichier",
                                                foundation::Bytes(kEtat, kEtat + std::strlen(kEtat)));
        // An ofstream creates no folder, so Mes etats and Mes etats/Sous must exist before this
        // constructor runs. The base fixture has to make them.
        for (const char* fichier : {"Mes etats/Liste.fr3", "Mes etats/Sous/Autre.fr3", "Racine.fr3"}) {
            std::ofstream(fs::path(racineUtilisateur_) / fichier) << kEtat;
        }
    }

    TCadreTreeReport& Arbre(bool developpeur = false)
    {
        // The mode is stored in the base before the tree is opened, so both hold the same value
        // from the start.
        base_->SetModeDeveloppeurEcranEtat(developpeur);
        // The qualified name calls the base class's function. Without it this function would call
        // itself without end.
        return ArbreSurMagasins::Arbre(developpeur);
    }
    // Grants reading together with the two rights that the operations ask for, modifying reports
    // and exporting data.
    void Tout()
    {
        Accorde({data::TDroitFichier::dfLecture}, {},
                {TDroitAdmin::daModificationEtat, TDroitAdmin::daExportData});
    }
    std::string Disque(const std::string& nom) const { return (fs::path(racineUtilisateur_) / nom).string(); }
    static std::string Lit(const std::string& fichier)
    {
        // A file that can't be opened gives an empty string, so comparing the result with kEtat
        // also checks that the file exists.
        std::ifstream flux(fichier, std::ios::binary);
        return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
    }
    // The captions of the children of a node, found by its captions.
    std::vector<std::string> Enfants(const std::string& captions)
    {
        // This moves the tree's selection to the node, so a test that goes on with an action has
        // to take the new selection into account. A node without children and one that isn't found
        // both give an empty list.
        arbre_->TrouveNode(captions);
        std::vector<std::string> noms;
        if (QTreeWidgetItem* item = arbre_->Tree->currentItem()) {
            for (int rang = 0; rang < item->childCount(); ++rang) {
                noms.push_back(item->child(rang)->text(0).toStdString());
            }
        }
        return noms;
    }
    std::vector<std::string> Textes() const
    {
        std::vector<std::string> textes;
        for (const auto& question : interaction_.asked()) {
            textes.push_back(question.text);
        }
        return textes;
    }
    // Returns the audit entries written for refused operations, leaving out the other entries.
    // Tests compare the count before and after, then read the last one.
    std::vector<std::string> Refus() const
    {
        std::vector<std::string> fonctions;
        for (const auto& ligne : seed_->RetrieveRows<data::TSQLPisteAudit>("", {})) {
            if (ligne.Data.find("<TPAEntreEcranNonAutorise") != std::string::npos) {
                fonctions.push_back(ligne.Data);
            }
        }
        return fonctions;
    }
};

TEST_F(OperationsArbre, EachOperationAsksItsRightUnderItsOwnNameAndDoesNothingWithoutIt)
{
    auto& arbre = Arbre();
    using H = TCadreTreeReport;
    struct Case {
        const char* captions;
        void (TCadreTreeReport::*execute)();
        const char* handler;
        const char* droit; // the right named in the information window
    };
    const Case cases[] = {
        {"\\Mes états\\Mes etats", &H::ActionNewReportExecute, "ActionNewReportExecute", "ModificationEtat"},
        {"\\Mes états\\Mes etats", &H::ActionNewFolderExecute, "ActionNewFolderExecute", "ModificationEtat"},
        {"\\Mes états\\Racine.fr3", &H::ActionCopyExecute, "ActionCopyExecute", "ModificationEtat"},
        {"\\Mes états\\Racine.fr3", &H::ActionCutExecute, "ActionCutExecute", "ModificationEtat"},
        {"\\Mes états\\Racine.fr3", &H::ActionPasteExecute, "ActionPasteExecute", "ModificationEtat"},
        {"\\Mes états\\Racine.fr3", &H::ActionDelExecute, "ActionDelExecute", "ModificationEtat"},
        {"\\Mes états\\Mes etats", &H::ActionImporterExecute, "ActionImporterExecute", "ModificationEtat"},
        {"\\Mes états\\Racine.fr3", &H::ActionExporterExecute, "ActionExporterExecute", "ExportData"},
        {"\\Mes états\\Racine.fr3", &H::ActionExportCSVExecute, "ActionExportCSVExecute", "ExportData"},
    };
    // the paste is checked with something to paste
    Tout();
    arbre.TrouveNode("\\Mes états\\Racine.fr3");
    // The copy needs the right to modify, so it is done while all rights are granted. The next
    // line then takes both rights away and leaves something to paste.
    arbre.ActionCopyExecute();
    Accorde({data::TDroitFichier::dfLecture});
    // The handlers are called directly because trigger() does nothing on a disabled QAction, and
    // the refusal would then never be reached.
    for (const auto& c : cases) {
        arbre.TrouveNode(c.captions);
        // Messages and refusals add up over the cases, so each case is measured from the counts
        // taken just before it.
        const auto avant = interaction_.asked().size();
        const auto refus = Refus().size();
        (arbre.*c.execute)();
        // Exactly one new entry means that the right is checked before any name, file or
        // confirmation is asked.
        ASSERT_EQ(interaction_.asked().size(), avant + 1) << c.handler << ": only the rights window";
        EXPECT_EQ(interaction_.asked().back().kind, Kind::Message) << c.handler;
        EXPECT_NE(interaction_.asked().back().text.find(c.droit), std::string::npos)
            << c.handler << ": " << interaction_.asked().back().text;
        ASSERT_EQ(Refus().size(), refus + 1) << c.handler;
        EXPECT_NE(Refus().back().find(std::string("TCadreTreeReport.") + c.handler), std::string::npos)
            << Refus().back();
    }
    EXPECT_TRUE(fs::exists(Disque("Racine.fr3"))) << "nothing was deleted";
    EXPECT_EQ(Enfants("\\Mes états"), (std::vector<std::string>{"Mes etats", "Racine.fr3"}))
        << "nothing pasted";
}

TEST_F(OperationsArbre, ANewReportOrFolderTakesANameTheStoreAcceptsAndHasNotYet)
{
    Tout();
    auto& arbre = Arbre();
    arbre.TrouveNode("\\Mes états\\Mes etats");
    // The first three names are invalid: a path separator, the parent folder and blanks only. The
    // next two are taken, one by a report and one by a folder. The last is free and accepted.
    for (const char* nom : {"a/b.fr3", "..", "  ", "Liste.fr3", "Sous", "Nouvel état.fr3"}) {
        interaction_.QueueInput(nom);
    }
    // One trigger uses all six answers, because the name is asked again after each refusal. That
    // gives five questions each followed by a message, then a last question: 11 texts.
    arbre.ActionNewReport->trigger();
    EXPECT_EQ(Textes(), (std::vector<std::string>{
                            "Indiquez le nom de l'état :", "Ce nom d'état n'est pas valide.",
                            "Indiquez le nom de l'état :", "Ce nom d'état n'est pas valide.",
                            "Indiquez le nom de l'état :", "Ce nom d'état n'est pas valide.",
                            "Indiquez le nom de l'état :", "Un état ou un dossier porte déjà ce nom.",
                            "Indiquez le nom de l'état :", "Un état ou un dossier porte déjà ce nom.",
                            "Indiquez le nom de l'état :"}));
    const auto nouveau = Disque("Mes etats/Nouvel état.fr3");
    EXPECT_NE(Lit(nouveau).find("Page1"), std::string::npos)
        << "an empty report of one page: " << Lit(nouveau);
    ASSERT_NE(arbre.SelectedNode(), nullptr);
    EXPECT_EQ(arbre.SelectedNode()->fichier, nouveau) << "the new report is selected";

    interaction_.QueueInput("Courriers");
    // The report just made is still selected, not a folder. The new folder must go beside it in
    // Mes etats, not below it.
    arbre.ActionNewFolder->trigger();
    EXPECT_TRUE(fs::is_directory(Disque("Mes etats/Courriers")));
    EXPECT_EQ(interaction_.asked().back().text, "Indiquez le nom du dossier :");
    // Folders and reports are listed together by name: Courriers comes before the reports and Sous
    // after them.
    EXPECT_EQ(Enfants("\\Mes états\\Mes etats"),
              (std::vector<std::string>{"Courriers", "Liste.fr3", "Nouvel état.fr3", "Sous"}));

    // An empty answer stands for a cancelled input window. The folder keeps its four entries.
    interaction_.QueueInput(std::nullopt);
    arbre.ActionNewFolder->trigger();
    EXPECT_EQ(Enfants("\\Mes états\\Mes etats").size(), 4U) << "a cancel makes nothing";
    // An answer left in the queue would mean that an expected question was not asked.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(OperationsArbre, RenamingKeepsTheSameNameAsItIsAndMovesTheWholeFolder)
{
    Tout();
    auto& arbre = Arbre();
    arbre.TrouveNode("\\Mes états\\Racine.fr3");
    interaction_.QueueInput("Racine.fr3");
    arbre.ActionRenameReport->trigger();
    // One entry means that only the name was asked. A second would be the message that the name is
    // already taken.
    EXPECT_EQ(interaction_.asked().size(), 1U) << "its own name is no clash";
    EXPECT_TRUE(fs::exists(Disque("Racine.fr3")));
    interaction_.QueueInput("Premier.fr3");
    arbre.ActionRenameReport->trigger();
    EXPECT_FALSE(fs::exists(Disque("Racine.fr3")));
    EXPECT_EQ(Lit(Disque("Premier.fr3")), kEtat);
    // The selected node must carry the new path, or the next action on it would look for a file
    // that is gone.
    EXPECT_EQ(arbre.SelectedNode()->fichier, Disque("Premier.fr3"));

    arbre.TrouveNode("\\Mes états\\Mes etats");
    interaction_.QueueInput("Archives");
    arbre.ActionRenameFolder->trigger();
    // The file sits two levels down, so finding it under Archives shows that the folder moved with
    // its subfolders.
    EXPECT_EQ(Lit(Disque("Archives/Sous/Autre.fr3")), kEtat);
    EXPECT_EQ(Enfants("\\Mes états\\Archives"), (std::vector<std::string>{"Liste.fr3", "Sous"}));
}

TEST_F(OperationsArbre, ACopyTakesTheFirstFreeNameAndStaysForTheNextPasteWhileACutMovesOnce)
{
    Tout();
    auto& arbre = Arbre();
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3");
    arbre.ActionCopy->trigger();
    arbre.TrouveNode("\\Mes états");
    EXPECT_TRUE(arbre.ActionPaste->isEnabled()) << "a server report goes into the user's store";
    for (int fois = 0; fois < 3; ++fois) {
        // After a paste the selection is on the pasted entry, so the target folder is selected
        // again for each round.
        arbre.TrouveNode("\\Mes états");
        arbre.ActionPaste->trigger();
    }
    // The first paste keeps the free name Lettre.fr3, the second takes "Copie de " and the third
    // "Copie 1 de ".
    for (const char* nom : {"Lettre.fr3", "Copie de Lettre.fr3", "Copie 1 de Lettre.fr3"}) {
        EXPECT_EQ(Lit(Disque(nom)), kEtat) << nom;
    }
    EXPECT_EQ(arbre.SelectedNode()->fichier, Disque("Copie 1 de Lettre.fr3"))
        << "the pasted entry is selected";

    // a folder copied with all it holds; not into itself
    arbre.TrouveNode("\\Mes états\\Mes etats");
    arbre.ActionCopy->trigger();
    arbre.TrouveNode("\\Mes états\\Mes etats\\Sous");
    // Sous lies inside the copied folder, so pasting there would copy the folder into itself.
    EXPECT_FALSE(arbre.ActionPaste->isEnabled());
    arbre.TrouveNode("\\Mes états");
    arbre.ActionPaste->trigger();
    // Mes etats already exists in the target, which is the folder it was copied from, so the copy
    // takes the "Copie de " name.
    EXPECT_EQ(Lit(Disque("Copie de Mes etats/Sous/Autre.fr3")), kEtat);

    arbre.TrouveNode("\\Mes états\\Racine.fr3");
    arbre.ActionCut->trigger();
    // The cut report is still selected, so the paste would go into the folder it already lies in.
    EXPECT_FALSE(arbre.ActionPaste->isEnabled()) << "not into its own folder";
    arbre.TrouveNode("\\Mes états\\Mes etats\\Sous");
    EXPECT_TRUE(arbre.ActionPaste->isEnabled());
    arbre.ActionPaste->trigger();
    EXPECT_FALSE(fs::exists(Disque("Racine.fr3")));
    // The name is free in Sous, so the report keeps it without a "Copie de " prefix.
    EXPECT_EQ(Lit(Disque("Mes etats/Sous/Racine.fr3")), kEtat);
    arbre.TrouveNode("\\Mes états");
    EXPECT_FALSE(arbre.ActionPaste->isEnabled()) << "a cut is pasted once";
}

TEST_F(OperationsArbre, AServerFolderIsCopiedWholeOrNotAtAll)
{
    Tout();
    auto& arbre = Arbre();
    // Of the three reports in this folder only Lettre.fr3 has a file at this point, so the first
    // paste must fail.
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier");
    arbre.ActionCopy->trigger();
    arbre.TrouveNode("\\Mes états");
    arbre.ActionPaste->trigger();
    EXPECT_NE(interaction_.asked().back().text.find("non trouvé en base serveur"), std::string::npos)
        << "a report of the folder has no file: " << interaction_.asked().back().text;
    // Lettre.fr3 could have been copied on its own, but neither it nor the folder may remain on
    // disk.
    EXPECT_FALSE(fs::exists(Disque("Courrier"))) << "nothing of a failed copy stays";
    // The two other reports get their files, so the same paste can now succeed.
    for (const char* nom : {"Courrier\\Fête des mères.fr3", "Courrier\\Ancien.fr3"}) {
        base_->RestBaseParametrage().UpdateBlob(session::TSQLEtats::StaticClass(), serveur_->GetID(nom),
                                                "Fichier",
                                                foundation::Bytes(kEtat, kEtat + std::strlen(kEtat)));
    }
    // the store's current folder is wherever the last listing left it
    serveur_->SetCurrentDir("Compta\\");
    arbre.TrouveNode("\\Mes états");
    // The folder isn't copied again before this paste, so a failed paste must keep what was stored
    // for pasting.
    arbre.ActionPaste->trigger();
    for (const char* nom : {"Courrier/Lettre.fr3", "Courrier/Fête des mères.fr3", "Courrier/Ancien.fr3"}) {
        EXPECT_EQ(Lit(Disque(nom)), kEtat) << nom;
    }
    // an empty folder is copied too
    interaction_.QueueInput("Vide");
    arbre.TrouveNode("\\Mes états");
    arbre.ActionNewFolder->trigger();
    arbre.TrouveNode("\\Mes états\\Vide");
    arbre.ActionCopy->trigger();
    arbre.TrouveNode("\\Mes états");
    arbre.ActionPaste->trigger();
    // Vide is pasted beside the original and takes the prefixed name. It holds no file, so the
    // folder has to be created for itself.
    EXPECT_TRUE(fs::is_directory(Disque("Copie de Vide")));
}

TEST_F(OperationsArbre, ADeletionAsksFirstAndAFolderGoesWithAllItHolds)
{
    Tout();
    auto& arbre = Arbre();
    struct Case {
        const char* captions;
        const char* disque;
        const char* question;
    };
    const Case cases[] = {
        {"\\Mes états\\Racine.fr3", "Racine.fr3", "Supprimer l'état \"Racine.fr3\" ?"},
        {"\\Mes états\\Mes etats", "Mes etats",
         "Supprimer le dossier \"Mes etats\" et TOUT ce qu'il contient ?"},
    };
    // Each entry is first refused and then confirmed, so the same question is shown to protect the
    // entry and to let it go.
    for (const auto& c : cases) {
        arbre.TrouveNode(c.captions);
        interaction_.QueueAnswer(foundation::Answer::No);
        arbre.ActionDel->trigger();
        EXPECT_EQ(interaction_.asked().back().text, c.question);
        EXPECT_EQ(interaction_.asked().back().buttons, foundation::kButtonsYesNo);
        EXPECT_TRUE(fs::exists(Disque(c.disque))) << c.disque;
        // The node is selected again before the second attempt, so the deletion doesn't depend on
        // what the refused one left selected.
        arbre.TrouveNode(c.captions);
        interaction_.QueueAnswer(foundation::Answer::Yes);
        arbre.ActionDel->trigger();
        EXPECT_FALSE(fs::exists(Disque(c.disque))) << c.disque;
    }
    // The report and the folder were the only entries of the user's store, so the tree must show
    // none once both are gone.
    EXPECT_TRUE(Enfants("\\Mes états").empty());
}

TEST_F(OperationsArbre, AReportFileGoesOutAsItIsAndComesInOnlyAsATemplateAskingBeforeItReplacesOne)
{
    Tout();
    auto& arbre = Arbre();
    ardela::testing::TempFolder dehors;
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3");
    EXPECT_FALSE(arbre.ActionExporter->isEnabled())
        << "the system's reports are not exported outside developer mode";
    arbre.TrouveNode("\\Mes états\\Mes etats\\Liste.fr3");
    const auto sortie = (dehors.path() / "Liste.fr3").string();
    interaction_.QueueFile(sortie);
    arbre.ActionExporter->trigger();
    EXPECT_EQ(Lit(sortie), kEtat);
    // The folder chosen for the export becomes the default for the next one. The import keeps its
    // own default, checked at the end of the test.
    EXPECT_EQ(base_->Fichiers().CheminExportDefault(), dehors.str());

    // The extension is that of a report but the content isn't, so the refusal can only come from
    // reading the file.
    const auto pasEtat = (dehors.path() / "Nouveau.fr3").string();
    std::ofstream(pasEtat) << "ceci n'est pas un état";
    arbre.TrouveNode("\\Mes états\\Mes etats");
    interaction_.QueueFile(pasEtat);
    arbre.ActionImporter->trigger();
    EXPECT_NE(interaction_.asked().back().text.find("Format d'état non reconnu"), std::string::npos)
        << interaction_.asked().back().text;
    EXPECT_FALSE(fs::exists(Disque("Mes etats/Nouveau.fr3")));

    const std::string autre = R"(<Report Name="Autre"/>)";
    // The file exported above now holds another template under the same name. Importing it clashes
    // with Liste.fr3, and the content tells which of the two was kept.
    std::ofstream(sortie) << autre;
    arbre.TrouveNode("\\Mes états\\Mes etats");
    interaction_.QueueFile(sortie);
    interaction_.QueueAnswer(foundation::Answer::No);
    arbre.ActionImporter->trigger();
    // Refusing gives two entries, the question and then the cancel message, so they are read from
    // the end of the list as n - 2 and n - 1.
    const auto n = interaction_.asked().size();
    EXPECT_EQ(interaction_.asked()[n - 2].text,
              "Un état ou un dossier porte déjà ce nom. Voulez-vous l'écraser?");
    EXPECT_EQ(interaction_.asked()[n - 1].text, "Opération annulée");
    EXPECT_EQ(Lit(Disque("Mes etats/Liste.fr3")), kEtat) << "kept";
    interaction_.QueueFile(sortie);
    interaction_.QueueAnswer(foundation::Answer::Yes);
    arbre.ActionImporter->trigger();
    EXPECT_EQ(Lit(Disque("Mes etats/Liste.fr3")), autre);
    EXPECT_EQ(base_->Fichiers().CheminImportDefault(), dehors.str());
}

// Each script is imported as part of a valid report, loaded and run. The import and the load must
// succeed, and the error must come when the script is executed.
TEST_F(OperationsArbre, AnImportedReportsScriptRunsInTheSandbox)
{
    Tout();
    auto& arbre = Arbre();
    ardela::testing::TempFolder dehors;
    // The first three scripts try to create this file, so its absence shows that they did not
    // reach the system. The other three don't touch it, and for them the thrown error is the
    // check.
    const auto temoin = dehors.path() / "temoin";
    const std::string scripts[] = {
        "os.execute('touch " + temoin.string() + "')",
        "io.open('" + temoin.string() + "', 'w'):write('x')",
        "require('os').execute('touch " + temoin.string() + "')",
        "load('return 1')()",
        "string.dump(print)",
        "debug.sethook()",
    };
    const testing::RenduEnregistreur rendu;
    for (const auto& script : scripts) {
        const auto fichier = (dehors.path() / "Piege.fr3").string();
        std::ofstream(fichier)
            << R"(<Report Name="Piege"><Script><![CDATA[)" << script
            << R"(]]></Script><Bands><ReportTitle Height="5"><Text Width="50" Height="5">x</Text>)"
               R"(</ReportTitle></Bands></Report>)";
        arbre.TrouveNode("\\Mes états");
        interaction_.QueueFile(fichier);
        // From the second script on, the report of the previous round is still in the store and
        // the import asks before replacing it. On the first round no question comes, and a queued
        // answer would be left over.
        if (fs::exists(Disque("Piege.fr3"))) {
            interaction_.QueueAnswer(foundation::Answer::Yes);
        }
        arbre.ActionImporter->trigger();
        ASSERT_TRUE(fs::exists(Disque("Piege.fr3"))) << script << ": " << interaction_.asked().back().text;
        auto& report = base_->Report();
        // Every round puts a different report under the same name. The loaded mark is cleared so
        // that the new file is read and not taken as already loaded.
        report.SetReportCharge(false);
        // The load itself has to work, or the error expected below could come from an unreadable
        // report instead of the script.
        ASSERT_TRUE(
            report.LoadFromFileProvider(utilisateur_.get(), serveur_.get(), false, Disque("Piege.fr3")));
        EXPECT_THROW(report.Preview(false), foundation::Error) << script;
        EXPECT_FALSE(fs::exists(temoin)) << script;
    }
    // No script got as far as a rendered page, in any of the rounds.
    EXPECT_TRUE(rendu.apercus.empty());
}

TEST_F(OperationsArbre, TheDataOfAReportLeaveWithTheExportRightAndTheirPurposeRecorded)
{
    Tout();
    // The query is marked with CanExport="1", and the report has no page to print: the export
    // takes the query's rows. The file is written before the tree opens, so the tree can list it.
    std::ofstream(Disque("Personnes.fr3")) << R"(<Report Name="Personnes"><DataSets>
      <Query Name="Personne" CanExport="1"><SQL>SELECT ID, Nom FROM Personne</SQL></Query></DataSets></Report>)";
    data::TSQLPersonne personne;
    personne.Nom = "Martin";
    seed_->Add(personne);
    auto& arbre = Arbre();
    arbre.TrouveNode("\\Mes états\\Personnes.fr3");
    ardela::testing::TempFolder dehors;
    const auto avant = seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    // The name has no extension, and the file is looked for below as membres.csv. The second
    // answer is the purpose, which must appear in the audit row.
    interaction_.QueueFile((dehors.path() / "membres").string());
    interaction_.QueueInput("Annuaire");
    arbre.ActionExportCSVExecute();
    EXPECT_NE(Lit((dehors.path() / "membres.csv").string()).find("Martin"), std::string::npos)
        << "the extension is added";
    const auto traces = seed_->RetrieveRows<data::TSQLPisteAudit>("", {});
    // Exactly one new row is expected, and its index is used just below, so a wrong count stops
    // the test.
    ASSERT_EQ(traces.size(), avant + 1);
    EXPECT_EQ(traces.back().Action, "TPADataExport");
    EXPECT_NE(traces.back().Data.find("Annuaire"), std::string::npos);
}

TEST_F(OperationsArbre, TheUsersFolderOpensInTheFileManager)
{
    auto& arbre = Arbre();
    arbre.TrouveNode("\\Mes états");
    arbre.actOpenFolder->trigger();
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked().back().kind, Kind::Url);
    EXPECT_EQ(interaction_.asked().back().text, racineUtilisateur_);
}

TEST_F(OperationsArbre, InDeveloperModeTheServersStoreIsChangedLikeTheUsers)
{
    Tout();
    auto& arbre = Arbre(true);
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier");
    // The name is queued before the action, which takes it as the answer to its question.
    interaction_.QueueInput("Invitations");
    arbre.ActionNewFolder->trigger();
    interaction_.QueueInput("Courriers");
    // Courrier is selected again, so that the rename applies to it and not to the folder just
    // made.
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier");
    arbre.ActionRenameFolder->trigger();
    // GetID gives 0 for a name the store doesn't hold, so this checks that the old name is gone.
    EXPECT_EQ(serveur_->GetID("Courrier\\Lettre.fr3"), 0);
    const auto lettre = serveur_->GetID("Courriers\\Lettre.fr3");
    ASSERT_GT(lettre, 0) << "the rows inside take the new name";
    // Folder names in this store end with a backslash. The new subfolder must hang under the
    // renamed folder, whose row is now found as Courriers\.
    EXPECT_EQ(serveur_->GetIDPere("Courriers\\Invitations\\"), serveur_->GetID("Courriers\\"));
    EXPECT_EQ(serveur_->FileToBytes("Courriers\\Lettre.fr3"), kEtat);

    // a user's report pasted into the server's store gets its row in the target folder
    arbre.TrouveNode("\\Mes états\\Racine.fr3");
    arbre.ActionCopy->trigger();
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courriers\\Invitations");
    arbre.ActionPaste->trigger();
    // The parent is checked as well as the name, because a row carries both: a right name with a
    // wrong parent would still be misplaced.
    EXPECT_EQ(serveur_->GetIDPere("Courriers\\Invitations\\Racine.fr3"),
              serveur_->GetID("Courriers\\Invitations\\"));
    EXPECT_EQ(serveur_->FileToBytes("Courriers\\Invitations\\Racine.fr3"), kEtat);

    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courriers");
    interaction_.QueueAnswer(foundation::Answer::Yes);
    arbre.ActionDel->trigger();
    // The deletion has to reach the subfolder's content too, including the report pasted there
    // just before.
    for (const char* nom : {"Courriers\\", "Courriers\\Lettre.fr3", "Courriers\\Invitations\\Racine.fr3"}) {
        EXPECT_EQ(serveur_->GetID(nom), 0) << nom;
    }
    // Compta lies beside the deleted folder and must keep its rows.
    EXPECT_GT(serveur_->GetID("Compta\\Bilan.fr3"), 0);
}

TEST_F(OperationsArbre, AServerFolderCutAndPastedInTheServersStoreMovesWholeUnderItsNewName)
{
    Tout();
    // The two reports without a file get one, so that the content of all three can be compared
    // after the move.
    for (const char* nom : {"Courrier\\Fête des mères.fr3", "Courrier\\Ancien.fr3"}) {
        base_->RestBaseParametrage().UpdateBlob(session::TSQLEtats::StaticClass(),
                                                base_->ExtractReportDefautServeur()->GetID(nom), "Fichier",
                                                foundation::Bytes(kEtat, kEtat + std::strlen(kEtat)));
    }
    auto& arbre = Arbre(true);
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier");
    // The cut alone writes nothing that is checked here. The move is judged after the paste, by
    // the names, the parents and the files together.
    arbre.ActionCut->trigger();
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Compta");
    arbre.ActionPaste->trigger();
    for (const char* nom : {"Compta\\Courrier\\Lettre.fr3", "Compta\\Courrier\\Fête des mères.fr3",
                            "Compta\\Courrier\\Ancien.fr3"}) {
        ASSERT_GT(serveur_->GetID(nom), 0) << nom;
        EXPECT_EQ(serveur_->FileToBytes(nom), kEtat) << nom;
        // The reports must point to the moved folder's row, and the next check ties that row to
        // Compta.
        EXPECT_EQ(serveur_->GetIDPere(nom), serveur_->GetID("Compta\\Courrier\\")) << nom;
    }
    EXPECT_EQ(serveur_->GetIDPere("Compta\\Courrier\\"), serveur_->GetID("Compta\\"));
    // The first two names are the old places, which must be empty. The third would appear if the
    // new path were put behind the old folder's name instead of replacing it.
    for (const char* nom : {"Courrier\\", "Courrier\\Lettre.fr3", "Courrier\\Compta\\Courrier\\Lettre.fr3"}) {
        EXPECT_EQ(serveur_->GetID(nom), 0) << nom;
    }
}

TEST_F(OperationsArbre, InDeveloperModeNoFolderGoesIntoItselfAndNoRootIsCutOrCopied)
{
    Tout();
    auto& arbre = Arbre(true);
    // The rows are kept as one text with names and parents. Sorting by ID makes two readings of an
    // unchanged table equal, so any renamed, moved, added or lost row shows up as a difference.
    const std::string avant =
        base_->RestBaseParametrage().ExecuteJson("SELECT ID, Nom, IdPere FROM Etats ORDER BY ID");
    struct Case {
        const char* what;
        const char* stored;
        // A pointer to the action member lets the table choose between cutting and copying.
        QAction* TCadreTreeReport::*action;
        const char* target;
    };
    const Case cases[] = {
        {"a folder cut, pasted in itself", "\\Etats ArDeLa (serveur)\\Courrier", &TCadreTreeReport::ActionCut,
         "\\Etats ArDeLa (serveur)\\Courrier"},
        {"a folder cut, pasted on a report it holds", "\\Etats ArDeLa (serveur)\\Courrier",
         &TCadreTreeReport::ActionCut, "\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3"},
        {"a folder copied, pasted in itself", "\\Mes états\\Mes etats", &TCadreTreeReport::ActionCopy,
         "\\Mes états\\Mes etats"},
        {"a folder cut, pasted below itself", "\\Mes états\\Mes etats", &TCadreTreeReport::ActionCut,
         "\\Mes états\\Mes etats\\Sous"},
        {"the server's root cut", "\\Etats ArDeLa (serveur)", &TCadreTreeReport::ActionCut,
         "\\Etats ArDeLa (serveur)"},
        {"the server's root copied", "\\Etats ArDeLa (serveur)", &TCadreTreeReport::ActionCopy,
         "\\Mes états"},
        {"the user's root cut", "\\Mes états", &TCadreTreeReport::ActionCut, "\\Etats ArDeLa (serveur)"},
    };
    // All cases share one tree and one pair of stores. This works because none of them may change
    // anything, so each starts from the state recorded in avant.
    for (const auto& c : cases) {
        arbre.TrouveNode(c.stored);
        (arbre.*c.action)->trigger();
        arbre.TrouveNode(c.target);
        arbre.ActionPaste->trigger();
        EXPECT_EQ(base_->RestBaseParametrage().ExecuteJson("SELECT ID, Nom, IdPere FROM Etats ORDER BY ID"),
                  avant)
            << c.what;
        // The server's rows are compared above. The user's store is on disk, so its three reports
        // are read back separately.
        for (const char* nom : {"Mes etats/Liste.fr3", "Mes etats/Sous/Autre.fr3", "Racine.fr3"}) {
            EXPECT_EQ(Lit(Disque(nom)), kEtat) << c.what << ": " << nom;
        }
        // These are the two places where Mes etats would land if it were pasted into itself or
        // into its subfolder.
        EXPECT_FALSE(fs::exists(Disque("Mes etats/Mes etats"))) << c.what;
        EXPECT_FALSE(fs::exists(Disque("Mes etats/Sous/Mes etats"))) << c.what;
        ASSERT_FALSE(interaction_.asked().empty()) << c.what;
        EXPECT_EQ(interaction_.asked().back().type, foundation::DialogType::Error) << c.what;
    }
}

TEST_F(OperationsArbre, AServerFolderRenamedIntoPlacesNotYetMadeGetsEveryFolderOnTheWay)
{
    Tout();
    Arbre(true);
    // Names and parents are left out because the rename changes them. ID, image and description
    // must stay the same for each row that existed before.
    const std::string avant =
        base_->RestBaseParametrage().ExecuteJson("SELECT ID, ImageIndex, Descriptif FROM Etats ORDER BY ID");
    // enough new folders for the rows held in memory to move while the move is prepared
    std::string place;
    std::vector<data::TID> nouveaux;
    // Builds a path of twelve nested folders, "Archives des années 1\Archives des années 2\" and
    // so on, none of which exists yet.
    for (int niveau = 1; niveau <= 12; ++niveau) {
        place += "Archives des années " + std::to_string(niveau) + "\\";
    }
    // The rename is asked of the store itself, with a target whose twelve parent folders it has to
    // create.
    ASSERT_TRUE(serveur_->RenameFolder("Courrier\\", place + "Courrier\\"));
    std::string dossier;
    // The outermost folder must have parent 0. Each following one must point to the folder found
    // in the round before.
    data::TID pere = 0;
    for (int niveau = 1; niveau <= 12; ++niveau) {
        dossier += "Archives des années " + std::to_string(niveau) + "\\";
        ASSERT_GT(serveur_->GetID(dossier), 0) << dossier;
        EXPECT_EQ(serveur_->GetIDPere(dossier), pere) << dossier;
        pere = serveur_->GetID(dossier);
        nouveaux.push_back(pere);
    }
    // After the loop pere holds the ID of the twelfth folder, which must be the parent of the
    // moved Courrier.
    EXPECT_EQ(serveur_->GetIDPere(place + "Courrier\\"), pere);
    const data::TID courrier = serveur_->GetID(place + "Courrier\\");
    for (const char* nom : {"Lettre.fr3", "Fête des mères.fr3", "Ancien.fr3"}) {
        EXPECT_EQ(serveur_->GetIDPere(place + "Courrier\\" + nom), courrier) << nom;
        // The old names must be free as well: a row found there would mean a copy instead of a
        // move.
        EXPECT_EQ(serveur_->GetID(std::string("Courrier\\") + nom), 0) << nom;
    }
    // the rows moved keep what they held; only the new folders were added
    std::string exclus;
    // Builds a comma-separated list of the twelve new IDs. Leaving them out of the query must give
    // back exactly the rows recorded before the rename.
    for (const data::TID id : nouveaux) {
        exclus += (exclus.empty() ? "" : ",") + std::to_string(id);
    }
    EXPECT_EQ(
        base_->RestBaseParametrage().ExecuteJson(
            "SELECT ID, ImageIndex, Descriptif FROM Etats WHERE ID NOT IN (" + exclus + ") ORDER BY ID"),
        avant);
}

TEST_F(OperationsArbre, DeletingAServerRowByItsIDChecksTheTextAndAsks)
{
    auto& arbre = Arbre(true);
    const auto compta = serveur_->GetID("Compta\\");
    struct Case {
        const char* texte;
        const char* message;
    };
    // The table below keeps only a pointer to this text, so the string needs a name that lives as
    // long as the table.
    const std::string inconnu = std::to_string(compta + 1000);
    // The first three texts hold letters, more than a number, and a negative number. The fourth
    // has twenty digits and doesn't fit in 64 bits. The last is a valid number without a row and
    // gets a different message.
    const Case cases[] = {
        {"abc", "\"abc\" n'est pas l'ID d'un état"},
        {"3 OR 1=1", "\"3 OR 1=1\" n'est pas l'ID d'un état"},
        {"-2", "\"-2\" n'est pas l'ID d'un état"},
        {"99999999999999999999", "\"99999999999999999999\" n'est pas l'ID d'un état"},
        {inconnu.c_str(), "Etat non trouvé"},
    };
    for (const auto& c : cases) {
        interaction_.QueueInput(c.texte);
        arbre.ActionEffaceEtatByID->trigger();
        // The last entry is the refusal, so none of these texts leads to the question about
        // deleting.
        EXPECT_EQ(interaction_.asked().back().text, c.message) << c.texte;
    }
    // The spaces around the number are accepted, unlike the other texts added to a number above.
    interaction_.QueueInput(" " + std::to_string(compta) + " ");
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    arbre.ActionEffaceEtatByID->trigger();
    // The question is still the last entry after the cancel, so no "Fait" followed it. It names
    // the row found, so the user can check the ID before confirming.
    EXPECT_EQ(interaction_.asked().back().text, "Voulez-vous effacer l'état ID=" + std::to_string(compta) +
                                                    "\nNom = Compta\\\net TOUT ce qu'il contient ?\n");
    EXPECT_GT(serveur_->GetID("Compta\\Bilan.fr3"), 0);
    interaction_.QueueInput(std::to_string(compta));
    interaction_.QueueAnswer(foundation::Answer::Ok);
    arbre.ActionEffaceEtatByID->trigger();
    EXPECT_EQ(interaction_.asked().back().text, "Fait");
    // The store keeps its rows in memory. They are dropped here so that the next lookups show what
    // is left in the base.
    serveur_->ResetMemoryTable();
    EXPECT_EQ(serveur_->GetID("Compta\\"), 0);
    EXPECT_EQ(serveur_->GetID("Compta\\Bilan.fr3"), 0) << "no row is left without its folder";
}

} // namespace
} // namespace ardela::ui
