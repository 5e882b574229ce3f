// The reports screen: registered as screen 6 without a rights check, its tree over both stores,
// the first-page switch stored for the user, the developer switch that reopens the screen, and
// the commands it hands to the report module.
#include "ui/reports/cadre_etat.h"

#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "session/config/info_config.h"
#include "session/reports/report_tree.h"
#include "ui/reports/cadre_tree_report.h"
#include "ui/reports/report_stores_fixture.h"
#include "ui/reports/shipped_reports.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// Records what the screen asks of the report module.
class CommandesEnregistrees : public CommandesEtat {
public:
    // The entry ends in " abort" only when AbortOnError is set. The tests can so tell the
    // first-page load ("Charge Courrier\Lettre.fr3") from the load before a preview or an export,
    // which asks to abort on error. The result is whatever lisible holds at that moment.
    bool Charge(session::IBaseEtats&, const session::TReportNodedata& data, bool AbortOnError) override
    {
        appels.push_back("Charge " + data.fichier + (AbortOnError ? " abort" : ""));
        return lisible;
    }
    void Visualise(session::IBaseEtats&) override { appels.emplace_back("Visualise"); }
    bool ExportePDF(session::IBaseEtats&, const std::string& FileName) override
    {
        appels.push_back("ExportePDF " + FileName);
        return true;
    }
    void MarqueCharge(session::IBaseEtats&, bool charge) override
    {
        appels.push_back(std::string("MarqueCharge ") + (charge ? "oui" : "non"));
    }

    std::vector<std::string> appels;
    bool lisible = true;
};

// Takes the requests that the screen posts to its window.
class Fenetre : public QWidget {
public:
    bool event(QEvent* e) override
    {
        // The event is cast to MessageEcran only after its type has matched. Returning true marks
        // it as handled, and other events keep the normal QWidget treatment.
        if (e->type() == static_cast<QEvent::Type>(kMsgEtat)) {
            const auto& message = *static_cast<MessageEcran*>(e);
            messages.push_back({message.WParam, message.LParam});
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> messages;
};

// The screen is declared after the window and the recorder, so it is destroyed first, while the
// window whose address it was given still exists.
class EcranEtat : public testing::MagasinsEtats {
protected:
    // Each call builds a new screen over the same base_, so settings stored by one screen can be
    // read by the next. A reference returned by an earlier call dangles once the new screen has
    // replaced the old one.
    TCadreEtat& Ouvre()
    {
        // The recorder is passed as a copy of the shared pointer, so the fixture goes on reading
        // the log that the screen fills.
        ecran_ = std::make_unique<TCadreEtat>(&fenetre_, commandes_);
        ecran_->Connect(base_.get(), {});
        return *ecran_;
    }
    // Returns the commands logged since the last call and empties the log. The explicit clear is
    // needed because a moved-from vector has no guaranteed content.
    std::vector<std::string> Appels()
    {
        auto appels = std::move(commandes_->appels);
        commandes_->appels.clear();
        return appels;
    }

    Fenetre fenetre_;
    std::shared_ptr<CommandesEnregistrees> commandes_ = std::make_shared<CommandesEnregistrees>();
    std::unique_ptr<TCadreEtat> ecran_;
};

TEST_F(EcranEtat, TheScreenIsNumberSixAndNeedsNoRight)
{
    FabriqueCadres fabrique;
    RegisterCadreEtat(fabrique);
    ASSERT_TRUE(fabrique.Existe(6));
    const auto cadre = fabrique.Cree(6, nullptr);
    EXPECT_NE(dynamic_cast<TCadreEtat*>(cadre.get()), nullptr);
    const InfoEcran* info = InfoEcranDe(6);
    // InfoEcranDe returns a pointer that the next lines dereference, so a null must stop the test
    // here.
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->Action, "actEtat");
    EXPECT_EQ(info->Droits.Kind, DroitsEcran::Test::Aucun);
}

TEST_F(EcranEtat, TheFirstPageIsOffByDefaultAndTheUsersChoiceIsStored)
{
    auto& ecran = Ouvre();
    EXPECT_TRUE(ecran.Connecter());
    // The box works in reverse: ticked means no first page. Its ticked state goes with AutoPreview
    // false, and the click below makes AutoPreview true while the stored setting becomes false.
    EXPECT_TRUE(ecran.CheckBox1->isChecked()) << "\"Etat.FastPreview\" is true by default";
    EXPECT_FALSE(ecran.CadreTreeReport().AutoPreview());
    auto& arbre = ecran.CadreTreeReport();
    arbre.TrouveNode("\\Mes états\\Racine.fr3");
    EXPECT_EQ(Appels(), std::vector<std::string>{"MarqueCharge non"}) << "no first page";

    ecran.CheckBox1->click();
    EXPECT_TRUE(arbre.AutoPreview());
    EXPECT_FALSE(base_->InfoConfig().Booleen("Etat_FastPreview")) << "stored for the user";
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3");
    // With the first page on, selecting a report clears the loaded mark, loads without the abort
    // flag, and sets the mark once the load has succeeded. The earlier Appels() emptied the log,
    // so these three entries belong to this selection alone.
    EXPECT_EQ(Appels(), (std::vector<std::string>{"MarqueCharge non", "Charge Courrier\\Lettre.fr3",
                                                  "MarqueCharge oui"}));
    EXPECT_TRUE(arbre.Tree->isEnabled()) << "the tree comes back once the report is read";
    arbre.TrouveNode("\\Etats ArDeLa (serveur)\\Courrier");
    EXPECT_EQ(Appels(), std::vector<std::string>{"MarqueCharge non"}) << "a folder has no page";

    ecran.DeConnect(false);
    // The first screen is destroyed here, which leaves the local reference ecran dangling. The
    // checks after this line go through ecran_.
    Ouvre();
    EXPECT_FALSE(ecran_->CheckBox1->isChecked()) << "the choice is read back";
    EXPECT_TRUE(ecran_->CadreTreeReport().AutoPreview());
}

TEST_F(EcranEtat, PreviewAndExportLoadTheSelectedReportThenRunIt)
{
    auto& ecran = Ouvre();
    auto& arbre = ecran.CadreTreeReport();
    arbre.TrouveNode("\\Mes états\\Racine.fr3");
    // Selecting the report already logged "MarqueCharge non". Dropping it here leaves only the
    // button's commands for the next check.
    Appels();
    ecran.BPPreview->click();
    // A report of the user's store is named by its full path on disk, while one of the server's
    // store goes by its name within the store, such as Courrier\Lettre.fr3.
    const std::string charge = "Charge " + racineUtilisateur_ + "Racine.fr3 abort";
    EXPECT_EQ(Appels(), (std::vector<std::string>{charge, "Visualise"}));
    arbre.ActionExportPDF->trigger();
    EXPECT_TRUE(Appels().empty()) << "a PDF leaves the base: without the export right nothing is asked";
    // The selection made above stays in place, so only the right and the queued file name differ
    // from the attempt that logged nothing.
    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daExportData});
    interaction_.QueueFile("/tmp/sortie.pdf");
    arbre.ActionExportPDF->trigger();
    EXPECT_EQ(Appels(), (std::vector<std::string>{charge, "ExportePDF /tmp/sortie.pdf"}));
    // An empty answer stands for a cancelled file dialog. The log stays empty, which shows that
    // the name is asked before the report is loaded.
    interaction_.QueueFile(std::nullopt);
    arbre.ActionExportPDF->trigger();
    EXPECT_TRUE(Appels().empty()) << "no file chosen, nothing loaded";
    commandes_->lisible = false;
    ecran.BPPreview->click();
    EXPECT_EQ(Appels(), std::vector<std::string>{charge}) << "a report that cannot be read is not shown";
    arbre.TrouveNode("\\Mes états\\Mes etats");
    // Drops what the selection of the folder logged, so that the check below sees only what the
    // preview action does.
    Appels();
    arbre.ActionPreviewReport->trigger();
    EXPECT_TRUE(Appels().empty()) << "a folder is not run";
}

TEST_F(EcranEtat, OutsideTheSupportTeamTheTreeOpensInNormalModeWhateverTheBaseHolds)
{
    // The base holds true before the screen opens, so the unticked box below can't simply come
    // from the stored value.
    base_->SetModeDeveloppeurEcranEtat(true);
    auto& ecran = Ouvre();
    EXPECT_TRUE(ecran.ExecuteEnModeDeveloppeur->isHidden());
    EXPECT_FALSE(ecran.ExecuteEnModeDeveloppeur->isChecked());
    EXPECT_FALSE(ecran.CadreTreeReport().ModeDeveloppeur());
    ecran.CadreTreeReport().TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Ancien.fr3");
    EXPECT_EQ(ecran.CadreTreeReport().SelectedNode(), nullptr) << "the disabled report is not shown";
    ecran.DeConnect(false);
    // The stored true is overwritten by the unticked box when the screen disconnects.
    EXPECT_FALSE(base_->ModeDeveloppeurEcranEtat()) << "the closing screen saves the box's state";
    EXPECT_FALSE(ecran.Connecter());
}

TEST_F(EcranEtat, TheDeveloperSwitchAsksTheWindowToOpenTheScreenAgainOnlyWhileConnected)
{
    auto& ecran = Ouvre();
    // The handler is called directly, so the test doesn't depend on the box, which is hidden for
    // this user.
    ecran.ExecuteEnModeDeveloppeurClick();
    // The request is posted, not sent, so the window receives it only when events are processed.
    // Without this line the list would still be empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(fenetre_.messages, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));
    ecran.DeConnect(false);
    ecran.ExecuteEnModeDeveloppeurClick();
    // Events must be processed here too, or a request still waiting in the queue would go
    // unnoticed and the count of 1 would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(fenetre_.messages.size(), 1U);
}

TEST_F(EcranEtat, TheMenusAndTheErrorReportFollowTheSelection)
{
    auto& ecran = Ouvre();
    QMenu edition;
    QMenu action;
    ecran.SetMenus(&edition, &action);
    ecran.AddDefaultMenu();
    std::vector<std::string> items;
    for (QAction* item : ecran.PMReport->actions()) {
        items.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    }
    const std::vector<std::string> menu{"Nouveau dossier",
                                        "Renomer le dossier",
                                        "-",
                                        "Nouvel état",
                                        "Renomer l'état",
                                        "Editer",
                                        "-",
                                        "Exporter les données",
                                        "Exporter en PDF",
                                        "Exporter (le format de l'état)",
                                        "Importer  (le format de l'état)",
                                        "-",
                                        "Couper",
                                        "Copier",
                                        "Coller",
                                        "Supprimer"};
    // The popup holds the 16 entries of menu plus a separator and the folder command, 18 in all.
    // The edition menu is checked against the 16 alone.
    auto attendu = menu;
    attendu.insert(attendu.end(), {"-", "Ouvrir le dossier dans l'explorateur"});
    EXPECT_EQ(items, attendu);
    EXPECT_EQ(edition.actions().size(), static_cast<qsizetype>(menu.size()))
        << "the folder stays in the popup";
    // the designer's button follows the tree's action: shown with the right to modify reports
    EXPECT_TRUE(ecran.BPEditer->isHidden());
    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daModificationEtat});
    // The new rights are applied to the tree's actions by this call, so the button is read after
    // it.
    ecran.CadreTreeReport().MetAJourWhatCanDo();
    EXPECT_FALSE(ecran.BPEditer->isHidden());
    // Accorde replaces the rights held before: granting reading alone takes the right to modify
    // reports away again.
    Accorde({data::TDroitFichier::dfLecture});
    ecran.CadreTreeReport().MetAJourWhatCanDo();
    EXPECT_TRUE(ecran.BPEditer->isHidden());
    EXPECT_FALSE(ecran.CadreTreeReport().ActionEditReport->isVisible());

    std::vector<std::string> lignes;
    // With nothing selected the report adds no line. The same vector is then passed again with a
    // report selected and must hold exactly three lines.
    ecran.AddExceptionReport(lignes);
    EXPECT_TRUE(lignes.empty());
    ecran.CadreTreeReport().TrouveNode("\\Etats ArDeLa (serveur)\\Courrier\\Lettre.fr3");
    ecran.AddExceptionReport(lignes);
    EXPECT_EQ(lignes, (std::vector<std::string>{"Etat selectionné : Courrier\\Lettre.fr3",
                                                "Type d'état : rtFichier", "Propriétaire : rpArDeLa"}));
}

TEST_F(EcranEtat, OverTheBasesModuleTheChosenReportIsBuiltOnTheBaseThenPreviewedAndExported)
{
    // The names go in as Martin, Durand and are expected as Durand, Martin, so the result shows
    // that the query's ORDER BY was applied.
    for (const char* nom : {"Martin", "Durand"}) {
        data::TSQLPersonne personne;
        personne.Nom = nom;
        seed_->Add(personne);
    }
    // The stream is a temporary, closed at the end of this statement, so the template is complete
    // on disk before the screen opens.
    std::ofstream(std::filesystem::path(racineUtilisateur_) / "Mes etats" / "Personnes.fr3")
        << R"(<Report Name="Personnes">
  <DataSets><Query Name="Personne"><SQL>SELECT ID, Nom FROM Personne ORDER BY Nom</SQL></Query></DataSets>
  <Bands>
    <ReportTitle Height="8"><Text Width="100" Height="8">Nos membres</Text></ReportTitle>
    <MasterData Height="5" DataSet="Personne"><Text Width="100" Height="5">[Personne."Nom"]</Text></MasterData>
  </Bands>
</Report>)";
    // Previews and PDFs land in this object's lists, so it has to exist before the first report
    // runs.
    const testing::RenduEnregistreur rendu;
    // This screen gets the real report commands instead of the recorder. Appels() dereferences
    // commandes_ and must not be called in this test from here on.
    commandes_.reset();
    ecran_ = std::make_unique<TCadreEtat>(&fenetre_, CreeCommandesFastReport());
    ecran_->Connect(base_.get(), {});
    auto& arbre = ecran_->CadreTreeReport();
    arbre.TrouveNode("\\Mes états\\Mes etats\\Personnes.fr3");
    ASSERT_NE(arbre.SelectedNode(), nullptr);
    const std::vector<std::vector<std::string>> attendu{{"Nos membres", "Durand", "Martin"}};

    ecran_->BPPreview->click();
    ASSERT_EQ(rendu.apercus.size(), 1U) << interaction_.asked().size();
    EXPECT_EQ(testing::RenduEnregistreur::Textes(rendu.apercus.front()), attendu);

    const std::string pdf = (std::filesystem::path(racineUtilisateur_) / "membres.pdf").string();
    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daExportData});
    interaction_.QueueFile(pdf);
    // The export asks two things, a file name and then a text. The text must reach the audit row
    // checked below.
    interaction_.QueueInput("Annuaire");
    // The audit table may already hold rows, so the test compares with this count and expects
    // exactly one more.
    const auto avant = seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    arbre.ActionExportPDF->trigger();
    ASSERT_EQ(rendu.pdf.size(), 1U);
    EXPECT_EQ(rendu.pdf.front().first, pdf);
    EXPECT_EQ(testing::RenduEnregistreur::Textes(rendu.pdf.front().second), attendu);
    const auto traces = seed_->RetrieveRows<data::TSQLPisteAudit>("", {});
    ASSERT_EQ(traces.size(), avant + 1) << "the PDF is recorded for the GDPR register";
    EXPECT_NE(traces.back().Data.find("Annuaire"), std::string::npos);

    // a name without its extension gets it
    interaction_.QueueFile((std::filesystem::path(racineUtilisateur_) / "liste").string());
    interaction_.QueueInput("Annuaire");
    arbre.ActionExportPDF->trigger();
    ASSERT_EQ(rendu.pdf.size(), 2U);
    EXPECT_EQ(rendu.pdf.back().first, (std::filesystem::path(racineUtilisateur_) / "liste.pdf").string());
}

} // namespace
} // namespace ardela::ui
