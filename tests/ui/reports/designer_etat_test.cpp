// The report designer over an open base: a shipped report changed with the mouse and the
// panels, saved to the user's store and previewed from there; an unchanged template saved as
// the bytes it was read from; the SQL editor's keys; the designer reached from the tree's
// "Editer" (with the developer's dated copy) and from the preview's "Modifier".
#include "ui/reports/designer/designer_etat.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/platform/program_folders.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/formats_impression.h"
#include "session/reports/report_base.h"
#include "session/reports/report_tree.h"
#include "ui/reports/cadre_tree_report.h"
#include "ui/reports/designer/editeur_sql.h"
#include "ui/reports/designer/page_designer.h"
#include "ui/reports/report_preview.h"
#include "ui/reports/report_stores_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace ardela::ui {
namespace {

namespace fs = std::filesystem;
using session::ReportBandKind;

// Takes report templates through the designer, from loading to the saved file and the preview, and
// compares bytes on disk, parsed templates and rendered pages. A test puts a template in one of
// the stores, loads it into the base's report module and opens a designer on that module. Answers
// to dialogs are queued on interaction_ before the step that asks, and actions on modal windows
// are queued before the exec that blocks. Files are read back in binary so that every byte counts.
// A second fixture installs a recording function in place of the designer, to test the ways into
// it from the tree and the preview.
std::string Lit(const fs::path& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// Runs `action` on the modal window that the next exec opens.
void SurLaProchaineFenetre(std::function<void(QWidget&)> action)
{
    // exec() blocks the caller until the window closes, so the action is queued beforehand and
    // runs from the window's own event loop. The action has to close the window, or exec() would
    // never return to the test.
    QTimer::singleShot(0, [action = std::move(action)] {
        QWidget* fenetre = QApplication::activeModalWidget();
        // The assertion returns from the lambda on failure, so the action never receives a null
        // window.
        ASSERT_NE(fenetre, nullptr);
        action(*fenetre);
    });
}

// Plays a left-button drag with three synthetic events. Positions are in the widget's own
// coordinates, and sendEvent handles each event before it returns, so press, move and release
// arrive in order.
void Glisse(QWidget& widget, QPointF depart, QPointF arrivee)
{
    QMouseEvent presse(QEvent::MouseButtonPress, depart, widget.mapToGlobal(depart), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &presse);
    // A move names no button of its own; the held left button appears only in the button state,
    // which is how Qt tells a drag from a hover.
    QMouseEvent bouge(QEvent::MouseMove, arrivee, widget.mapToGlobal(arrivee), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &bouge);
    // On release the left button is the cause of the event and is already gone from the button
    // state.
    QMouseEvent lache(QEvent::MouseButtonRelease, arrivee, widget.mapToGlobal(arrivee), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &lache);
}

class DesignerEtat : public testing::MagasinsEtats {
protected:
    // The base fixture is already constructed here, so base_ and seed_ can be used. The person
    // gives the label reports a record to print.
    DesignerEtat()
    {
        utilisateur_ = session::MagasinUtilisateur(*base_);
        data::TSQLPersonne personne;
        personne.ID = 9;
        personne.Nom = "Durand";
        personne.Prenom = "Anne";
        personne.Ville = "Lyon";
        seed_->Add(personne, true, true);
    }

    // A shipped template put in the user's store under that name, loaded in the base's module.
    session::TReportBase& Charge(const std::string& livre, const std::string& nom)
    {
        // The stream is a temporary: the file is flushed and closed at the end of this statement,
        // before the load below reads it. Opening truncates, so one name can serve several
        // templates in turn.
        std::ofstream(fs::path(racineUtilisateur_) / nom, std::ios::binary) << testing::EtatLivre(livre);
        auto& report = base_->Report();
        // The module belongs to the base and is used again for each report, so its loaded flag is
        // cleared before another template is read.
        report.SetReportCharge(false);
        // A fatal assertion needs a function returning void, hence EXPECT in this helper.
        EXPECT_TRUE(report.LoadFromFileProvider(utilisateur_.get(), nullptr, false, nom));
        return report;
    }

    // The designers and the module receive this store as a raw pointer, so the fixture keeps it
    // alive for them.
    std::unique_ptr<foundation::TDiskFileProvider> utilisateur_;
};

TEST_F(DesignerEtat, AShippedReportChangedWithTheMouseAndSavedPreviewsWithTheChangeFromTheUsersStore)
{
    // the mailing's labels: the person labels place their fields by script calls, these by numbers
    Accorde({data::TDroitFichier::dfLecture, data::TDroitFichier::dfMailing});
    data::TSQLMailing mailing;
    mailing.ID = 3;
    seed_->Add(mailing, true, true);
    // An in-memory table supplies the recipients. Its NumeroMailing is 3, the ID of the mailing
    // seeded above.
    data::TQDMemoryTable destinataires;
    for (const char* champ :
         {"NumeroMailing", "Nom", "Adresse1", "Adresse2", "Adresse3", "CodePostal", "Ville", "Pays"}) {
        destinataires.AddFieldDef(champ,
                                  std::string_view(champ) == "NumeroMailing" ? data::TFieldType::ftInteger
                                                                             : data::TFieldType::ftString,
                                  50);
    }
    destinataires.Open();
    destinataires.Append();
    destinataires.SetFieldValue("NumeroMailing", foundation::Value(std::int64_t{3}));
    destinataires.SetFieldValue("Nom", foundation::Value(std::string("Anne Durand")));
    destinataires.Post();
    auto& report = Charge("etiquettes-mailing.fr3", "Etiquettes.fr3");
    // The table is handed over by address under the name the template uses, so it must live as
    // long as the module reads from it.
    report.SetUserDataSet("TableMailingContact", &destinataires);
    {
        TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
        designer.show();
        PageDesigner& page = *designer.Page;
        // the name's field, 10 mm to the right with the mouse, then 1 mm down with the keyboard
        const QRectF champ = page.RectangleObjet(1, 0);
        // kEchelle turns millimetres into the page widget's units, so the drag stays 10 mm
        // whatever the scale. Starting from the centre makes the press land on the field.
        Glisse(page, champ.center(), champ.center() + QPointF(10 * PageDesigner::kEchelle, 0));
        EXPECT_EQ(page.Selection(), (SelectionDesigner{1, 0}));
        QTest::keyClick(&page, Qt::Key_Down);
        // This reference points into the band's list of objects, so it is read before a text is
        // added, which may move the elements.
        const auto& nom = designer.Modele().Bands[1].Objects[0].Object;
        // The field starts at 4 and 4: the drag gives 4 + 10 = 14, the arrow key 4 + 1 = 5.
        EXPECT_DOUBLE_EQ(nom.Left, 14);
        EXPECT_DOUBLE_EQ(nom.Top, 5);
        // a text added in the band, typed in the property panel
        designer.actTexte->trigger();
        // The panel shows the object just added, so the text typed here goes to it and not to the
        // name's field.
        auto* memo = designer.Proprietes->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
        ASSERT_NE(memo, nullptr);
        memo->setPlainText(QStringLiteral("Ajouté par le designer"));
        // Checked first because triggering a disabled action does nothing.
        ASSERT_TRUE(designer.actEnregistrer->isEnabled());
        designer.actEnregistrer->trigger();
        // Saving clears the modified state, which is why accept() closes without a question.
        EXPECT_FALSE(designer.Modifie());
        designer.accept();
        EXPECT_TRUE(interaction_.asked().empty()) << "the user's own store saves without a question";
    }
    const auto relu = session::ReadReportTemplate(Lit(fs::path(racineUtilisateur_) / "Etiquettes.fr3"));
    // Seven objects are the template's six and the added text.
    ASSERT_EQ(relu.Bands[1].Objects.size(), 7U);
    EXPECT_DOUBLE_EQ(relu.Bands[1].Objects[0].Object.Left, 14);

    // The recorder is passed to nobody: constructing it is what makes it receive the previews.
    const testing::RenduEnregistreur rendu;
    // The template is read again from the user's store, so the preview shows what was saved and
    // not what the designer left in memory.
    report.SetReportCharge(false);
    report.SetUserDataSet("TableMailingContact", &destinataires);
    report.PreviewFromFileProvider(utilisateur_.get(), nullptr, true, "Etiquettes.fr3");
    ASSERT_EQ(rendu.apercus.size(), 1U);
    const auto& objets = rendu.apercus[0].Pages.at(0).Objects;
    const auto texte = [&objets](const std::string& contenu) {
        return std::find_if(objets.begin(), objets.end(),
                            [&](const auto& o) { return o.Content == contenu; });
    };
    const auto nom = texte("Anne Durand");
    ASSERT_NE(nom, objets.end());
    // Printed places count from the edge of the sheet: 10 + 14 = 24 across and 12 + 5 = 17 down.
    EXPECT_DOUBLE_EQ(nom->Left, 10 + 14) << "the page's margin and the new place";
    EXPECT_DOUBLE_EQ(nom->Top, 12 + 5);
    EXPECT_NE(texte("Ajouté par le designer"), objets.end());
}

// The person labels place their band and fields by script calls on the chosen sheet: the
// designer shows them where they print; a field moved becomes a number, the other calls stay.
TEST_F(DesignerEtat, ASheetPlacedByScriptCallsIsShownAtItsSizesAndKeepsTheCallsNotChanged)
{
    // Taken by reference from the base's own print settings and filled in before the designer
    // opens, since the template's script calls place the band from this sheet.
    auto& planche = base_->Etats().ParametresImpression().Etiquette();
    planche.Nom = "Planche d'essai";
    planche.M1 = 12;
    planche.M3 = 10;
    planche.CalculeEcarts();
    auto& report = Charge("etiquettes-personnes.fr3", "Personnes.fr3");
    // Counts the placement calls before any change, as the reference for the last check.
    const std::size_t appels = session::ReadReportTemplate(report.TemplateText()).Geometry.size();
    TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
    designer.show();
    const auto& bande = designer.Modele().Bands[0];
    EXPECT_DOUBLE_EQ(bande.Height, 37) << "the sheet's label height";
    EXPECT_EQ(bande.Columns, 3);
    // A field 60 wide in a label 70 wide leaves 10, half on each side, so it starts at 5; the 10
    // mm drag then brings it to the 15 read back from the file.
    EXPECT_DOUBLE_EQ(bande.Objects[0].Object.Left, (70 - 60) / 2.0) << "centred in the label";
    PageDesigner& page = *designer.Page;
    const QRectF champ = page.RectangleObjet(0, 0);
    Glisse(page, champ.center(), champ.center() + QPointF(10 * PageDesigner::kEchelle, 0));
    ASSERT_EQ(page.Selection(), (SelectionDesigner{0, 0}));
    designer.actEnregistrer->trigger();
    designer.accept();
    const auto relu = session::ReadReportTemplate(Lit(fs::path(racineUtilisateur_) / "Personnes.fr3"));
    EXPECT_DOUBLE_EQ(relu.Bands[0].Objects[0].Object.Left, 15);
    // The moved field loses its two calls; the others are written back as calls and not as the
    // sizes shown for this sheet.
    EXPECT_EQ(relu.Geometry.size(), appels - 2) << "only the moved field's place became numbers";
}

TEST_F(DesignerEtat, EveryShippedTemplateSavedUnchangedKeepsItsBytesAndTheWriterIsCanonicalOnIt)
{
    // Goes through the template directory itself, so a template added there is covered without a
    // change here.
    for (const auto& entree : fs::directory_iterator(ARDELA_REPORT_TEMPLATES)) {
        const std::string livre = entree.path().filename().string();
        SCOPED_TRACE(livre);
        // Every template is written over the same Copie.fr3, and the designer is closed before the
        // next one is loaded.
        auto& report = Charge(livre, "Copie.fr3");
        {
            TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
            ASSERT_TRUE(designer.Enregistrer(false));
            designer.accept();
        }
        const std::string origine = testing::EtatLivre(livre);
        // Saving an unchanged report must give back the original text and not the writer's own
        // layout of it.
        EXPECT_EQ(Lit(fs::path(racineUtilisateur_) / "Copie.fr3"), origine);
        // The writer's text may differ from the shipped one, so stability is checked on its own
        // output: reading it and writing it again must change nothing.
        const std::string ecrit = session::WriteReportTemplate(session::ReadReportTemplate(origine));
        EXPECT_EQ(session::WriteReportTemplate(session::ReadReportTemplate(ecrit)), ecrit);
    }
}

TEST_F(DesignerEtat, ATemplateTheDesignerCannotSaveWholeIsRefusedAndTheFileStaysAsItWas)
{
    auto& report = Charge("etiquettes-personnes.fr3", "Etiquettes.fr3");
    TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
    // The expression names a dataset the template does not declare. The model is edited directly,
    // so Change() has to tell the designer.
    designer.Modele().Bands[0].Objects[0].Object.Content = "[Inconnu.\"Nom\"]";
    designer.Change();
    EXPECT_FALSE(designer.Enregistrer(false));
    ASSERT_EQ(interaction_.Dialogs().size(), 1U);
    EXPECT_NE(interaction_.Dialogs()[0].text.find("dataset inconnu \"Inconnu\""), std::string::npos);
    // The refusal comes before any write: the file in the store still holds the shipped bytes.
    EXPECT_EQ(Lit(fs::path(racineUtilisateur_) / "Etiquettes.fr3"),
              testing::EtatLivre("etiquettes-personnes.fr3"));
    // closing without saving puts the module's report back as it was read
    interaction_.QueueAnswer(foundation::Answer::No);
    // Asks whether to save the change; the No queued above answers it.
    designer.reject();
    EXPECT_EQ(report.TemplateText(), testing::EtatLivre("etiquettes-personnes.fr3"));
}

TEST_F(DesignerEtat, AReportOfTheServersStoreIsSavedUnderANameOfTheUsersStore)
{
    const auto id = testing::AjouteEtat(base_->RestBaseParametrage(), "Plan.fr3",
                                        testing::EtatLivre("plan-officiel.fr3"));
    ASSERT_GT(id, 0);
    auto serveur = base_->ExtractReportDefautServeur();
    auto& report = base_->Report();
    report.SetReportCharge(false);
    // The server's store serves both as the place of the report and as the source of its
    // templates.
    ASSERT_TRUE(report.LoadFromFileProvider(serveur.get(), serveur.get(), false, "Plan.fr3"));
    // With false as third argument, saving a report of the server's store asks for a name in the
    // user's store; the next test passes true and no name is asked.
    TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
    designer.Modele().Bands[0].Height += 1;
    designer.Change();
    // the name asked: a path is refused, then a name of the root
    interaction_.QueueInput("../Dehors.fr3");
    // Inputs are used in order: the path is refused with a message, then this name is accepted by
    // the same call to Enregistrer.
    interaction_.QueueInput("Mon plan.fr3");
    ASSERT_TRUE(designer.Enregistrer(false));
    EXPECT_EQ(interaction_.Dialogs().at(0).text, "Le nom saisie est invalide");
    EXPECT_TRUE(fs::exists(fs::path(racineUtilisateur_) / "Mon plan.fr3"));
    // "../Dehors.fr3" would land beside the user's root, so that is where its absence is checked.
    EXPECT_FALSE(fs::exists(fs::path(racineUtilisateur_).parent_path() / "Dehors.fr3"));
    // The module follows the copy, so its store and name no longer point to the server's report.
    EXPECT_EQ(report.FileProvider(), utilisateur_.get()) << "the module now names the user's copy";
    EXPECT_EQ(report.ReportName(), "Mon plan.fr3");
    designer.accept();
}

TEST_F(DesignerEtat, SupportStaffSaveToTheServersStoreAndItsRefusalIsToldWithTheDesignerStillOpen)
{
    testing::AjouteEtat(base_->RestBaseParametrage(), "Plan.fr3", testing::EtatLivre("plan-officiel.fr3"));
    auto serveur = base_->ExtractReportDefautServeur();
    auto& report = base_->Report();
    report.SetReportCharge(false);
    ASSERT_TRUE(report.LoadFromFileProvider(serveur.get(), serveur.get(), false, "Plan.fr3"));
    TDesignerEtat designer(report, utilisateur_.get(), true, nullptr);
    designer.Modele().Bands[0].Height += 1;
    designer.Change();
    // Goes through the action and not Enregistrer, so the store's refusal has to end in a message
    // as it would for the user.
    designer.actEnregistrer->trigger();
    ASSERT_EQ(interaction_.Dialogs().size(), 1U) << "no name asked: the report stays where it is";
    EXPECT_NE(interaction_.Dialogs()[0].text.find("Les états du serveur ne peuvent pas être modifiés"),
              std::string::npos)
        << interaction_.Dialogs()[0].text;
    EXPECT_TRUE(designer.Modifie());
    // closing asks again; a save that fails keeps the designer open
    interaction_.QueueAnswer(foundation::Answer::Yes);
    // Yes leads to another attempt, which the store refuses again, so the designer must stay open
    // with its change.
    designer.reject();
    EXPECT_EQ(designer.result(), 0);
    EXPECT_TRUE(designer.Modifie());
    interaction_.QueueAnswer(foundation::Answer::No);
    designer.reject();
    EXPECT_EQ(report.TemplateText(), testing::EtatLivre("plan-officiel.fr3"));
    // Both answers being used proves that each reject() did ask its question.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(DesignerEtat, TheSqlEditorTakesItsTextOnCtrlEnterAndOkAndLeavesTheQueryOnEscapeAndCancel)
{
    struct Cas {
        const char* nom;
        std::function<void(TfrxQDSQLEditorForm&)> ferme;
        bool accepte;
    };
    // The keys go to the text field itself: the editor has to react to them even while the cursor
    // is in the query.
    const Cas cas[] = {
        {"Ctrl+Enter", [](auto& f) { QTest::keyClick(f.FMemo, Qt::Key_Return, Qt::ControlModifier); }, true},
        {"OK", [](auto& f) { f.OkB->click(); }, true},
        {"Escape", [](auto& f) { QTest::keyClick(f.FMemo, Qt::Key_Escape); }, false},
        {"Cancel", [](auto& f) { f.CancelB->click(); }, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case reloads the template, so an accepted query does not carry over into the next
        // one.
        auto& report = Charge("etiquettes-personnes.fr3", "Etiquettes.fr3");
        TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
        // A copy, not a reference, because an accepted edit changes the dataset in place.
        const auto avant = designer.Modele().DataSets[0];
        // Queued before EditeSQL, which blocks until the editor closes. The cast to a reference
        // throws if some other window is on top.
        SurLaProchaineFenetre([&c](QWidget& fenetre) {
            auto& editeur = dynamic_cast<TfrxQDSQLEditorForm&>(fenetre);
            editeur.FMemo->setPlainText(QStringLiteral("SELECT ID, Nom FROM Personne WHERE ID = :Num"));
            c.ferme(editeur);
        });
        EXPECT_EQ(designer.EditeSQL(0), c.accepte);
        const auto& apres = designer.Modele().DataSets[0];
        if (c.accepte) {
            EXPECT_EQ(apres.SQL, "SELECT ID, Nom FROM Personne WHERE ID = :Num");
            ASSERT_EQ(apres.Parameters.size(), 1U) << "the placeholder names the parameter";
            EXPECT_EQ(apres.Parameters[0].Name, "Num");
        } else {
            EXPECT_EQ(apres.SQL, avant.SQL);
            // The template's query has no parameter to begin with, so an abandoned edit must leave
            // the list empty.
            EXPECT_TRUE(apres.Parameters.empty());
        }
        // Only an accepted query leaves a change to ask about; in the other cases nothing is
        // queued and reject() must close without a question.
        if (c.accepte) {
            interaction_.QueueAnswer(foundation::Answer::No);
        }
        designer.reject();
        EXPECT_TRUE(interaction_.AllAnswersUsed());
    }
}

TEST_F(DesignerEtat, TheParametersOfAQueryWithoutAnyOpenNothingAndThoseOfItsSqlKeepTheirFields)
{
    auto& report = Charge("etiquettes-personnes.fr3", "Etiquettes.fr3");
    TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
    EXPECT_FALSE(designer.EditeParametres(0)) << "no window opened: the test would wait on it";
    EXPECT_FALSE(designer.Modifie());

    const std::vector<session::ReportParameter> actuels{{"ID", "IDFacture"}, {"Vieux", "X"}};
    // ":ID" keeps its field IDFacture, ":Compte" is new and gets an empty one, ":id" repeats ID in
    // another case, and Vieux goes because the query no longer names it.
    const auto parametres =
        ParametresDuSQL("SELECT * FROM Saisie WHERE Ventilation = :ID AND Libelle <> ':pas' "
                        "AND Compte = :Compte AND Ventilation = :id",
                        actuels);
    ASSERT_EQ(parametres.size(), 2U) << "a quoted colon is no parameter, and a name counts once";
    EXPECT_EQ(parametres[0].Name, "ID");
    EXPECT_EQ(parametres[0].Field, "IDFacture");
    EXPECT_EQ(parametres[1].Name, "Compte");
    EXPECT_EQ(parametres[1].Field, "");
}

TEST_F(DesignerEtat, AMemoryDatasetOffersTheTablesHandedToTheModule)
{
    std::ofstream(fs::path(racineUtilisateur_) / "Memoire.fr3") << R"(<Report Name="Memoire">
  <DataSets><Memory Name="Struct" TableName="TableStruct"/></DataSets>
</Report>)";
    auto& report = base_->Report();
    report.SetReportCharge(false);
    ASSERT_TRUE(report.LoadFromFileProvider(utilisateur_.get(), nullptr, false, "Memoire.fr3"));
    // Declared outside the designer's block, so both tables outlive the designer that lists them.
    data::TQDMemoryTable structure;
    data::TQDMemoryTable taches;
    report.SetUserDataSet("TableStruct", &structure);
    report.SetUserDataSet("TableTache", &taches);
    {
        TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
        // Selecting the dataset fills its property panel, where the combo box is then found.
        designer.DataSets->setCurrentRow(0);
        auto* table = designer.ProprietesDataSet->findChild<QComboBox*>(QStringLiteral("TableName"));
        ASSERT_NE(table, nullptr);
        QStringList noms;
        for (int i = 0; i < table->count(); ++i) {
            noms << table->itemText(i);
        }
        // The tables are offered in upper case, while the current text keeps the template's own
        // spelling, "TableStruct".
        EXPECT_EQ(noms, (QStringList{QStringLiteral("TABLESTRUCT"), QStringLiteral("TABLETACHE")}));
        EXPECT_EQ(table->currentText(), QStringLiteral("TableStruct"));
        table->setCurrentIndex(1);
        // Choosing an entry writes the name as listed, here in upper case, into the model.
        EXPECT_EQ(designer.Modele().DataSets[0].TableName, "TABLETACHE");
        interaction_.QueueAnswer(foundation::Answer::No);
        designer.reject();
    }
    // The module outlives these local tables, so it must let go of their addresses before the test
    // ends.
    report.SetUserDataSet("TableStruct", nullptr);
    report.SetUserDataSet("TableTache", nullptr);
}

TEST_F(DesignerEtat, ObjectsAndBandsAreAddedWhereTheyPrintAndDeletedFromTheSelection)
{
    auto& report = Charge("etiquettes-personnes.fr3", "Etiquettes.fr3");
    TDesignerEtat designer(report, utilisateur_.get(), false, nullptr);
    // The footer is added before the title on purpose: the bands must end in print order, title,
    // master data, footer, not in the order of the calls.
    designer.AjouteBande(ReportBandKind::PageFooter);
    designer.AjouteBande(ReportBandKind::ReportTitle);
    designer.AjouteBande(ReportBandKind::DetailData);
    // A reference to the model's list, so the later additions and deletions show through it.
    auto& bandes = designer.Modele().Bands;
    ASSERT_EQ(bandes.size(), 3U) << "no dataset has the master's as master: no detail band";
    EXPECT_EQ(interaction_.Dialogs().back().text,
              "Ajoutez d'abord un dataset dont le maître est celui des données maître.");
    EXPECT_EQ(bandes[0].Kind, ReportBandKind::ReportTitle);
    EXPECT_EQ(bandes[1].Kind, ReportBandKind::MasterData);
    EXPECT_EQ(bandes[2].Kind, ReportBandKind::PageFooter);
    designer.AjouteBande(ReportBandKind::ReportTitle);
    EXPECT_EQ(bandes.size(), 3U) << "one band of each kind";

    // Selects the band with index 2, the footer; -1 stands for no object, so the new objects go
    // into the band itself.
    designer.Page->Selectionne({2, -1});
    designer.AjouteObjet(session::ReportObjectKind::Line);
    designer.AjouteObjet(session::ReportObjectKind::Frame);
    ASSERT_EQ(bandes[2].Objects.size(), 2U);
    // The object added last is the selected one, so the frame goes and the line stays.
    designer.Supprime();
    ASSERT_EQ(bandes[2].Objects.size(), 1U);
    EXPECT_EQ(bandes[2].Objects[0].Object.Kind, session::ReportObjectKind::Line);
    designer.Supprime(); // the band alone is selected now
    EXPECT_EQ(bandes.size(), 2U);
    // The text must still be readable as a template after the additions and deletions.
    EXPECT_NO_THROW(session::ReadReportTemplate(designer.Texte()));
    interaction_.QueueAnswer(foundation::Answer::No);
    designer.reject();
}

TEST(NomCopieEdition, TheDatedCopyIsNamedAfterTheFileInsideTheProgramFolderAndAfterItsFullNameElsewhere)
{
    // 14:30:07.042 becomes "14-30-042" in the name: hour, minute and three digits of milliseconds,
    // without the seconds.
    const auto quand = foundation::EncodeDateTime(2024, 3, 5, 14, 30, 7, 42);
    struct Cas {
        const char* fichier;
        const char* attendu;
    };
    // Outside the given folders the whole path is kept with each separator turned into "_", so
    // "A\B.fr3" gives "A_B.fr3". The folder is compared without regard to case and up to its final
    // slash: "/OPT/Ardela/" counts as inside, "/opt/ardelax/" does not. The extension is added
    // even to a name that has one.
    const Cas cas[] = {
        {"A\\B.fr3", "2024-03-05 14-30-042 A_B.fr3.fr3"},
        {"/opt/ardela/etats/Bilan.fr3", "2024-03-05 14-30-042 Bilan.fr3.fr3"},
        {"/OPT/Ardela/etats/Bilan.fr3", "2024-03-05 14-30-042 Bilan.fr3.fr3"},
        {"Mes etats/Sous/Autre.fr3", "2024-03-05 14-30-042 Mes etats_Sous_Autre.fr3.fr3"},
        {"/opt/ardelax/Autre.fr3", "2024-03-05 14-30-042 _opt_ardelax_Autre.fr3.fr3"},
        {"/home/rose/.local/share/ArDeLa/ArDeLaUserData/Etats/Liste.fr3",
         "2024-03-05 14-30-042 Liste.fr3.fr3"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(NomCopieEdition(c.fichier, {"/opt/ardela/", "/home/rose/.local/share/ArDeLa/"}, quand),
                  c.attendu)
            << c.fichier;
    }
}

// The tree's "Editer" with a designer that records what it was given.
class EditionArbre : public DesignerEtat {
protected:
    EditionArbre()
        : precedent_(session::InstallDesignerEtat([this](session::TFastReport& report) {
              // Runs only when a report is opened for design; it counts the call and keeps the
              // text the module holds at that moment.
              ++ouvertures_;
              texte_ = report.TemplateText();
          }))
    {
        // Replaces the store's report with a real template before the tree is built, so that the
        // designer has something to load.
        std::ofstream(fs::path(racineUtilisateur_) / "Mes etats" / "Liste.fr3", std::ios::binary)
            << testing::EtatLivre("etiquettes-personnes.fr3");
        // The base and the user's store are set before the nodes are sorted, and a node can be
        // selected only once it exists.
        arbre_ = std::make_unique<TCadreTreeReport>(nullptr);
        arbre_->SetBase(base_.get());
        arbre_->SetRacineMesEtat(utilisateur_.get());
        arbre_->TrieArbre();
        arbre_->TrouveNode("\\Mes états\\Mes etats\\Liste.fr3");
    }
    // The installed designer is shared beyond this fixture. Left in place, the lambda would keep a
    // pointer to a destroyed object.
    ~EditionArbre() override { session::InstallDesignerEtat(std::move(precedent_)); }

    fs::path Sauvegardes() const { return fs::path(foundation::DossierUserData()) / "Sauvegarde"; }

    session::TDesignerEtat precedent_;
    int ouvertures_ = 0;
    std::string texte_;
    std::unique_ptr<TCadreTreeReport> arbre_;
};

TEST_F(EditionArbre, EditOpensTheDesignerWithTheRightOrInDeveloperModeWhichFirstWritesADatedCopy)
{
    ASSERT_NE(arbre_->SelectedNode(), nullptr);
    // without the right: the rights check says so and nothing opens
    arbre_->ActionEditReportExecute();
    // The handler was called directly, so its own rights check is tested and not just the state of
    // the action.
    EXPECT_EQ(ouvertures_, 0);
    EXPECT_FALSE(interaction_.asked().empty());

    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daModificationEtat});
    // The rights changed on the base, so the tree has to recompute before its action can appear.
    arbre_->MetAJourWhatCanDo();
    EXPECT_TRUE(arbre_->ActionEditReport->isVisible());
    arbre_->ActionEditReport->trigger();
    EXPECT_EQ(ouvertures_, 1);
    EXPECT_EQ(texte_, testing::EtatLivre("etiquettes-personnes.fr3"));
    EXPECT_FALSE(fs::exists(Sauvegardes())) << "a copy in developer mode only";
    ASSERT_NE(arbre_->SelectedNode(), nullptr) << "the report stays selected";
    EXPECT_TRUE(arbre_->SelectedNode()->fichier.ends_with("Liste.fr3")) << arbre_->SelectedNode()->fichier;

    base_->SetModeDeveloppeurEcranEtat(true);
    // Takes the right to modify away again, so that only the developer mode can open the designer.
    Accorde({data::TDroitFichier::dfLecture});
    // Clears the loaded flag, so the second edit starts from a fresh load of the report.
    base_->Report().SetReportCharge(false);
    arbre_->ActionEditReportExecute();
    EXPECT_EQ(ouvertures_, 2) << "developer mode needs no right";
    std::vector<fs::path> copies;
    // Iterating over a missing folder throws, so this also proves that the copy's folder was
    // created.
    for (const auto& entree : fs::directory_iterator(Sauvegardes())) {
        copies.push_back(entree.path());
    }
    ASSERT_EQ(copies.size(), 1U);
    const std::string nom = copies[0].filename().string();
    // The start of the name depends on the current time, so only its end is compared: the bare
    // file name, without its folders.
    EXPECT_TRUE(nom.ends_with(" Liste.fr3.fr3")) << "the user's store stands beside the program: " << nom;
    EXPECT_EQ(Lit(copies[0]), testing::EtatLivre("etiquettes-personnes.fr3"));
}

// A renderer whose preview presses "Modifier" the first time.
class RenduModifiable : public testing::RenduEnregistreur {
public:
    // Returning true asks for the designer, after which the report is shown again. Saying yes only
    // to the first call ends that cycle.
    bool PreviewModifiable(const session::PreparedReport& Report,
                           const std::function<void()>& AvantExport) override
    {
        Preview(Report, AvantExport);
        return ++modifiables == 1;
    }
    // Counts the previews that offered the designer, including the one where it was not asked for.
    int modifiables = 0;
};

TEST_F(EditionArbre, ThePreviewOffersTheDesignerToWhoMayModifyReportsAndShowsTheReportAgainAfterIt)
{
    RenduModifiable rendu;
    auto& report = Charge("etiquettes-personnes.fr3", "Etiquettes.fr3");
    report.Preview(true);
    EXPECT_EQ(rendu.modifiables, 0) << "without the right the plain preview";
    EXPECT_EQ(rendu.apercus.size(), 1U);

    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daModificationEtat});
    // Replaces the fixture's recorder. The returned function is dropped, since the destructor puts
    // back the one saved before both.
    session::InstallDesignerEtat([this](session::TFastReport& module) {
        ++ouvertures_;
        auto modele = session::ReadReportTemplate(module.TemplateText());
        modele.Bands[0].Objects[0].Object.Content = "Modifié";
        // The change goes into the module only, not to the store, so the second showing must use
        // the module's text.
        module.SetTemplateText(session::WriteReportTemplate(modele));
    });
    report.Preview(true);
    EXPECT_EQ(ouvertures_, 1);
    // One plain preview from the first part, one before the designer and one after it make three.
    ASSERT_EQ(rendu.apercus.size(), 3U) << "shown, designed, shown again";
    EXPECT_EQ(rendu.apercus[2].Pages.at(0).Objects.at(0).Content, "Modifié");
}

TEST_F(DesignerEtat, ThePreviewWindowShowsModifierOnlyWhenAskedAndTellsItWasPressed)
{
    session::PreparedReport prepare;
    // One empty page is enough content to build the window.
    prepare.Pages.emplace_back();
    ReportPreview fenetre(prepare);
    // isHidden() tells the button's own state even before the window is shown, when isVisible()
    // would be false in any case.
    EXPECT_TRUE(fenetre.btnModifier->isHidden());
    fenetre.SetModifiable(true);
    EXPECT_FALSE(fenetre.btnModifier->isHidden());
    // Pressing the button must also close the window, or the exec() below would not return.
    SurLaProchaineFenetre([](QWidget& w) { dynamic_cast<ReportPreview&>(w).btnModifier->click(); });
    fenetre.exec();
    EXPECT_TRUE(fenetre.ModificationDemandee());
}

} // namespace
} // namespace ardela::ui
