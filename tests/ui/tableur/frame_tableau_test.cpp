// The spreadsheet screen: registered as screen 17, its workbook new or remembered at connection,
// the question before unsaved changes go, the places of a workbook (the base's common and
// personal spaces, the disk) and the formulas shown or not.
#include "ui/tableur/frame_tableau.h"

#include "data/files/record_fichier_texte.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "reports/tableur/xlsx.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/role_fake.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/tableur/dialog_choix_tableau.h"
#include "ui/tableur/grille_tableur.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace ardela::ui {
namespace {

using foundation::Answer;
using reports::TypeSheetTableau;

// A base with two users; the one logged in is chosen by the test.
class BaseTableaux : public session::testing::RoleFake {
public:
    BaseTableaux() : rest_((folder.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        // The tables must exist before the users are added. Each user is copied into the vector
        // after Add, so that the copy has the ID by which Stocke finds the row again.
        rest_.CreateMissingTables();
        for (const char* suid : {"SUID-A", "SUID-B"}) {
            data::TSQLUtilisateurBase u;
            u.LogonName = std::string(suid) + "@asso.fr";
            u.SUID = suid;
            rest_.Add(u);
            utilisateurs_.push_back(u);
        }
    }

    data::TSQLRest& RestClient() const override { return rest_; }
    // Points into the vector, which no longer grows after the constructor, so the address stays
    // good. Changing courant changes the user that later calls see.
    data::TSQLUtilisateurBase* Utilisateur() const override { return &utilisateurs_[courant]; }
    // The user's row as stored.
    data::TSQLUtilisateurBase Stocke(std::size_t i)
    {
        data::TSQLUtilisateurBase u;
        rest_.Retrieve(utilisateurs_[i].ID, u);
        return u;
    }

    // Declared before rest_, which builds its file path from it; the folder is also removed after
    // the store is destroyed.
    ardela::testing::TempFolder folder;
    // 0 is SUID-A, 1 is SUID-B.
    std::size_t courant = 0;

private:
    // Mutable because the const overrides above hand out modifiable access to both.
    mutable data::TSQLRestLocal rest_;
    mutable std::vector<data::TSQLUtilisateurBase> utilisateurs_;
};

// The tests prepare the base, open a screen with Ouvre and close it with DeConnect. The base is a
// member while the screens are locals, so it outlives them.
class FrameTableauTest : public ::testing::Test {
protected:
    // Connect decides what is shown: the workbook remembered for the current user, or a new one.
    // Whatever should be remembered must be stored before this call.
    std::unique_ptr<TFrameTableau> Ouvre()
    {
        auto frame = std::make_unique<TFrameTableau>();
        frame->Connect(&base, {});
        return frame;
    }

    // Writes to the row of the current user, so set courant first. The folder is given with its
    // final slash, since the file name follows it directly in the full path.
    void Memorise(TypeSheetTableau source, const std::string& dossier, const std::string& nom)
    {
        data::TInfoUtilisateur p;
        p.EcranTableauType = static_cast<std::int64_t>(source);
        p.EcranTableauRepertoire = dossier;
        p.EcranTableauFichier = nom;
        base.Utilisateur()->SetParams(base.RestClient(), p);
    }

    // The bytes of a small workbook: "Loyer" in cell (0, 0) and a formula worth 600 in cell (0,
    // 1). It is recalculated before writing, so that the value is known when the file is made.
    static std::string Budget()
    {
        reports::Classeur c;
        c.FeuilleNumero(0).SetSaisie(0, 0, "Loyer");
        c.FeuilleNumero(0).SetSaisie(0, 1, "=2*300");
        c.Recalcule(reports::RepertoireFonctions());
        return reports::EcritXlsx(c);
    }

    BaseTableaux base;
    ardela::testing::ScriptedInteraction interaction;
};

TEST_F(FrameTableauTest, TheScreenIsRegisteredAsScreen17)
{
    FabriqueCadres fabrique;
    RegisterFrameTableau(fabrique);
    // The temporary pointer returned by Cree lives until the end of the full expression, long
    // enough for the type check.
    EXPECT_NE(dynamic_cast<TFrameTableau*>(fabrique.Cree(17, nullptr).get()), nullptr);
}

TEST_F(FrameTableauTest, AFirstConnectionOpensANewWorkbookAndFormulasAreShownOnRequest)
{
    auto frame = Ouvre();
    ASSERT_EQ(frame->Classeur().NombreFeuilles(), 1u);
    EXPECT_EQ(frame->Classeur().FeuilleNumero(0).Nom(), "Feuille1");
    // A new workbook has no place yet, so its reference is not valid.
    EXPECT_FALSE(frame->Reference().Valide);
    EXPECT_FALSE(frame->TableauModifie());
    frame->Calc().Saisit(0, 0, "=1+2");
    EXPECT_TRUE(frame->TableauModifie());
    EXPECT_EQ(frame->LabelModifie->text(), QStringLiteral("Tableau modifié"));
    // The edit line shows what was typed in the active cell, whereas the grid shows its result.
    frame->Calc().SetCelluleActive(0, 0);
    EXPECT_EQ(frame->EditFormule->text(), QStringLiteral("=1+2"));
    // Reads the text through the model of the view, as the person would see it, rather than from
    // the workbook.
    const auto montre = [&] {
        return frame->Calc().Vue()->model()->index(0, 0).data().toString().toStdString();
    };
    EXPECT_EQ(montre(), "3");
    // Two triggers of the same toggle: the first shows "=1+2", the second goes back to "3" and
    // leaves the action unchecked.
    for (const char* attendu : {"=1+2", "3"}) {
        frame->actAfficherFormules->trigger();
        EXPECT_EQ(montre(), attendu);
    }
    EXPECT_FALSE(frame->actAfficherFormules->isChecked());
    // The typed formula is still unsaved, so closing asks; the answer must be waiting before
    // DeConnect.
    interaction.QueueAnswer(Answer::No);
    frame->DeConnect(false);
}

TEST_F(FrameTableauTest, UnsavedChangesAreDroppedOnlyWhenThePersonSaysSo)
{
    auto frame = Ouvre();
    // The ASSERT leaves only this lambda when it fails, not the test, and it compiles here because
    // the lambda returns nothing.
    const auto modifie = [&] {
        frame->Calc().Saisit(0, 0, "garde");
        ASSERT_TRUE(frame->TableauModifie());
    };
    // Trouve gives null for a cell that was never filled; it is read here as an empty text, so a
    // new workbook compares equal to "".
    const auto cellule = [&] {
        const auto* c = frame->Classeur().FeuilleNumero(0).Trouve(0, 0);
        return c != nullptr ? c->Saisie : std::string();
    };
    modifie();
    interaction.QueueAnswer(Answer::Cancel);
    frame->ActionNouveau();
    EXPECT_EQ(cellule(), "garde") << "\"Nouveau\" cancelled";
    interaction.QueueAnswer(Answer::Cancel);
    frame->ActionCharger();
    EXPECT_EQ(cellule(), "garde") << "\"Charger\" cancelled";
    interaction.QueueAnswer(Answer::Cancel);
    // Closing cannot return a refusal, so it throws; the caller's closing sequence stops there and
    // the screen keeps its content.
    EXPECT_THROW(frame->DeConnect(false), foundation::EAbort) << "the screen stays over its changes";
    EXPECT_EQ(cellule(), "garde");
    // The same action as the first one, this time with the changes given up: the cell is empty and
    // the modified mark is cleared.
    interaction.QueueAnswer(Answer::No);
    frame->ActionNouveau();
    EXPECT_EQ(cellule(), "");
    EXPECT_FALSE(frame->TableauModifie());
    // Four questions so far: "Nouveau" cancelled, "Charger" cancelled, closing cancelled, then
    // "Nouveau" answered No.
    const auto questions = interaction.Dialogs();
    ASSERT_EQ(questions.size(), 4u);
    for (const auto& q : questions) {
        EXPECT_EQ(q.text, "Voulez-vous sauvegarder vos modifications ?");
    }
    frame->ActionNouveau(); // nothing to lose: no question
    EXPECT_EQ(interaction.Dialogs().size(), 4u);
    // An answer left over would mean that an expected question was never asked.
    EXPECT_TRUE(interaction.AllAnswersUsed());
    frame->DeConnect(false);
}

TEST_F(FrameTableauTest, TheRememberedWorkbookIsLoadedAndRememberedAgain)
{
    const std::string fichier = (base.folder.path() / "budget.xlsx").string();
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the screen reads it. Binary mode keeps the bytes of the archive unchanged.
        std::ofstream(fichier, std::ios::binary) << Budget();
    }
    Memorise(TypeSheetTableau::TableauDisque, base.folder.path().string() + "/", "budget.xlsx");
    auto frame = Ouvre();
    ASSERT_TRUE(frame->Reference().Valide);
    const auto* c = frame->Classeur().FeuilleNumero(0).Trouve(0, 1);
    ASSERT_NE(c, nullptr);
    // The formula =2*300 survives the file and has its value right after loading; loading does not
    // count as a change.
    EXPECT_EQ(c->Valeur, reports::ValeurCellule::DuNombre(600));
    EXPECT_FALSE(frame->TableauModifie());
    // a change dropped at closing: the reference is still remembered
    frame->Calc().Saisit(3, 3, "x");
    interaction.QueueAnswer(Answer::No);
    frame->DeConnect(false);
    // Read from the stored row rather than from the user in memory, which proves that closing
    // wrote it. The 2 is TableauDisque, as Memorise stored it.
    const auto stocke = base.Stocke(0).Params;
    EXPECT_EQ(stocke.EcranTableauType, 2);
    EXPECT_EQ(stocke.EcranTableauFichier, "budget.xlsx");
    // a remembered disk file that is gone: told with its path, and a new workbook
    std::filesystem::remove(fichier);
    auto suivant = Ouvre();
    // Must stop the test when it fails: back() on an empty list is undefined.
    ASSERT_FALSE(interaction.asked().empty());
    EXPECT_EQ(interaction.asked().back().text, "Le fichier \"" + fichier + "\" est introuvable");
    EXPECT_EQ(suivant->Classeur().FeuilleNumero(0).Cellules().size(), 0u);
    suivant->DeConnect(false);
}

TEST_F(FrameTableauTest, ASaveThatFailsAtClosingKeepsTheScreenAndItsChanges)
{
    // A folder of its own, so that removing it later leaves the base's file, which is in the
    // parent folder, untouched.
    const auto dossier = base.folder.path() / "classeurs";
    std::filesystem::create_directory(dossier);
    {
        std::ofstream((dossier / "budget.xlsx").string(), std::ios::binary) << Budget();
    }
    Memorise(TypeSheetTableau::TableauDisque, dossier.string() + "/", "budget.xlsx");
    auto frame = Ouvre();
    frame->Calc().Saisit(5, 0, "nouvelle ligne");
    std::filesystem::remove_all(dossier); // the folder is gone: the save cannot happen
    // Yes starts a save that fails, and closing is then abandoned just as with Cancel. The
    // modified mark has to stay, otherwise the next closing would lose the new line without a
    // question.
    interaction.QueueAnswer(Answer::Yes);
    EXPECT_THROW(frame->DeConnect(false), foundation::EAbort);
    EXPECT_TRUE(frame->TableauModifie());
    ASSERT_NE(frame->Classeur().FeuilleNumero(0).Trouve(5, 0), nullptr);
    // The person can still leave by giving up the changes.
    interaction.QueueAnswer(Answer::No);
    frame->DeConnect(false);
}

TEST_F(FrameTableauTest, AWorkbookIsSavedInTheChosenSpaceAndListedThereOnly)
{
    // saved by the first user in the common space, and in his own space
    for (const int espace : {0, 1}) {
        // The false opens the dialog for saving, where a name is typed; the true used further down
        // opens it for loading, where a stored name is picked.
        TDialogChoixTableauForm dialogue(base, false);
        dialogue.Stockage->button(espace)->setChecked(true);
        dialogue.Demarre({});
        dialogue.EditNom->setText(espace == 0 ? QStringLiteral("Budget") : QStringLiteral("Perso"));
        // Resultat is used after Valider has accepted the name, for it describes the place that
        // was validated.
        ASSERT_TRUE(dialogue.Valider());
        reports::Classeur c;
        reports::SauveTableau(base, dialogue.Resultat(), c);
    }
    // The path of a common workbook has no user in it, while a personal one has the SUID of the
    // user logged in, here SUID-A. The format differs as well, and both are needed to find the
    // row.
    EXPECT_GT(data::TSQLFichierTexte::FindFile(base.RestClient(), "/SpreadSheet/Budget",
                                               data::TVFormat::tvdxSpreadSheetCommun),
              0);
    EXPECT_GT(data::TSQLFichierTexte::FindFile(base.RestClient(), "/SpreadSheet/SUID-A/Perso",
                                               data::TVFormat::tvdxSpreadSheetPerso),
              0);
    // Each call builds a new dialog, so the list is read again from the base for the user who is
    // current at that moment.
    const auto liste = [&](int espace) {
        TDialogChoixTableauForm dialogue(base, true);
        dialogue.Stockage->button(espace)->setChecked(true);
        dialogue.Demarre({});
        std::vector<std::string> noms;
        for (int i = 0; i < dialogue.ComboFichiers->count(); ++i) {
            noms.push_back(dialogue.ComboFichiers->itemText(i).toStdString());
        }
        return noms;
    };
    EXPECT_EQ(liste(0), std::vector<std::string>{"Budget"});
    EXPECT_EQ(liste(1), std::vector<std::string>{"Perso"});
    // The second user keeps the common workbook but must not see "Perso", which is stored under
    // SUID-A.
    base.courant = 1;
    EXPECT_EQ(liste(0), std::vector<std::string>{"Budget"});
    EXPECT_TRUE(liste(1).empty()) << "another user's space";
}

// "Enregistrer sous" a name stored in the space asks before it replaces that workbook; a new
// name, or the same name in the other space, asks nothing.
TEST_F(FrameTableauTest, SavingUnderAStoredNameAsksBeforeReplacingIt)
{
    data::TSQLFichierTexte::AddOrUpdateFileContent(base.RestClient(), "/SpreadSheet/Budget", Budget(),
                                                   data::TVFormat::tvdxSpreadSheetCommun);
    // Valider alone writes nothing and SauveTableau is not called, so each case starts from the
    // same single stored "Budget". The first two differ just by the answer; the last two have no
    // stored workbook of that name in the chosen space.
    const struct {
        int espace;
        const char* nom;
        std::optional<Answer> reponse; // none: no question
        bool valide;
    } cases[] = {
        {0, "Budget", Answer::No, false},
        {0, "Budget", Answer::Yes, true},
        {0, "Budget 2025", std::nullopt, true},
        {1, "Budget", std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The dialogs accumulate over the loop, so a case is judged by the difference: one more
        // when an answer was queued, none otherwise.
        const auto questions = interaction.Dialogs().size();
        if (c.reponse) {
            interaction.QueueAnswer(*c.reponse);
        }
        TDialogChoixTableauForm dialogue(base, false);
        dialogue.Stockage->button(c.espace)->setChecked(true);
        dialogue.Demarre({});
        dialogue.EditNom->setText(QString::fromUtf8(c.nom));
        EXPECT_EQ(dialogue.Valider(), c.valide) << c.nom;
        // Checked with ASSERT before back() is read, which needs at least one dialog.
        ASSERT_EQ(interaction.Dialogs().size(), questions + (c.reponse ? 1 : 0)) << c.nom;
        if (c.reponse) {
            EXPECT_EQ(interaction.Dialogs().back().text,
                      "Le tableau \"Budget\" existe déjà. Voulez-vous le remplacer ?");
        }
    }
    EXPECT_TRUE(interaction.AllAnswersUsed());
}

TEST_F(FrameTableauTest, ANameThatWouldReachAnotherFolderOrMatchOtherNamesIsRefused)
{
    // The separators and ".." would change the folder of the stored path, for instance into the
    // space of SUID-B. The signs % and _ are wildcards of SQL LIKE, so "budget_2024" could also
    // match "budgetX2024". The last name is blank.
    for (const char* nom : {"../SUID-B/Perso", "a/b", "a\\b", "100%", "budget_2024", "  "}) {
        TDialogChoixTableauForm dialogue(base, false);
        dialogue.Stockage->button(1)->setChecked(true);
        dialogue.Demarre({});
        dialogue.EditNom->setText(QString::fromUtf8(nom));
        // A bad name throws, unlike a refused replacement or a cancelled file choice, for which
        // Valider returns false.
        EXPECT_THROW(dialogue.Valider(), reports::ETableur) << nom;
    }
}

TEST_F(FrameTableauTest, TheDiskChoiceTakesTheFileOrEndsTheDialog)
{
    // An empty choice stands for a file window that was cancelled. It is queued before the dialog
    // starts, and the dialog then ends without a valid result.
    interaction.QueueFile(std::nullopt);
    {
        TDialogChoixTableauForm dialogue(base, true);
        dialogue.Stockage->button(2)->setChecked(true);
        dialogue.Demarre({});
        EXPECT_FALSE(dialogue.Valider());
        EXPECT_FALSE(dialogue.Resultat().Valide);
    }
    // The chosen path is cut after its last slash, and the missing extension is added:
    // "/tmp/dossier/" and "budget.xlsx".
    interaction.QueueFile("/tmp/dossier/budget");
    TDialogChoixTableauForm dialogue(base, false);
    dialogue.Stockage->button(2)->setChecked(true);
    dialogue.Demarre({});
    ASSERT_TRUE(dialogue.Valider());
    EXPECT_EQ(dialogue.Resultat().SourceFichier, TypeSheetTableau::TableauDisque);
    EXPECT_EQ(dialogue.Resultat().CheminFichier, "/tmp/dossier/");
    EXPECT_EQ(dialogue.Resultat().Nomfichier, "budget.xlsx");
    // On disk the name comes from the file window, so it cannot be typed here.
    EXPECT_FALSE(dialogue.EditNom->isEnabled());
}

// "Charger" of a stored workbook: the choice of the dialog, taken as soon as it shows.
void ChoisitAuChargement(const QString& nom)
{
    // Must be called before the action that opens the dialog. That action blocks in the dialog's
    // own event loop, and this loop runs the timer. The name is captured by value because this
    // function has returned by then.
    QTimer::singleShot(0, [nom] {
        auto* dialogue = qobject_cast<TDialogChoixTableauForm*>(QApplication::activeModalWidget());
        if (dialogue == nullptr) {
            ADD_FAILURE() << "no dialog to choose from";
            return;
        }
        const int index = dialogue->ComboFichiers->findText(nom);
        EXPECT_GE(index, 0) << nom.toStdString();
        // Emitted by hand, because the combo box sends this signal for a choice made by a person
        // and not for one made by code.
        dialogue->ComboFichiers->activated(index);
        // Both branches close the dialog; if it stayed open, its event loop would never return and
        // the test would hang.
        if (index >= 0 && dialogue->Valider()) {
            dialogue->accept();
        } else {
            dialogue->reject();
        }
    });
}

// A chosen workbook that cannot be read leaves the screen on the one it had: a save then writes
// that one, never over the unreadable workbook.
TEST_F(FrameTableauTest, AChosenWorkbookThatCannotBeReadIsNeitherLoadedNorOverwritten)
{
    using data::TVFormat;
    auto& rest = base.RestClient();
    data::TSQLFichierTexte::AddOrUpdateFileContent(rest, "/SpreadSheet/Budget", Budget(),
                                                   TVFormat::tvdxSpreadSheetCommun);
    // The ID is kept to read the content of this row again at the end, whatever the screen did
    // with names.
    const data::TID casse = data::TSQLFichierTexte::AddOrUpdateFileContent(
        rest, "/SpreadSheet/Casse", "pas un classeur", TVFormat::tvdxSpreadSheetCommun);
    Memorise(TypeSheetTableau::TableauEnLigneCommun, "/SpreadSheet/", "Budget");
    auto frame = Ouvre();
    ASSERT_EQ(frame->Reference().Nomfichier, "Budget");
    ChoisitAuChargement(QStringLiteral("Casse"));
    // The reading fails after the dialog has accepted "Casse". The reference and the cells must
    // both still be those of "Budget": a new reference with the old cells would send the next save
    // over the wrong row.
    EXPECT_THROW(frame->ActionCharger(), std::exception);
    EXPECT_EQ(frame->Reference().Nomfichier, "Budget");
    EXPECT_EQ(frame->Classeur().FeuilleNumero(0).Trouve(0, 0)->Saisie, "Loyer");
    frame->Calc().Saisit(2, 0, "ajout");
    // Saves without a dialog to the current reference, that is "Budget".
    frame->ActionEnregistrer();
    EXPECT_EQ(data::TSQLFichierTexte::GetFileContent(rest, casse),
              std::optional<std::string>("pas un classeur"));
    // Loaded into a separate workbook, so the check is on what was stored and not on what the
    // screen holds.
    reports::Classeur relu;
    ASSERT_TRUE(reports::ChargeTableau(base, frame->Reference(), relu));
    ASSERT_NE(relu.FeuilleNumero(0).Trouve(2, 0), nullptr);
    EXPECT_EQ(relu.FeuilleNumero(0).Trouve(2, 0)->Saisie, "ajout");
    // The save has cleared the changes, so no answer needs to be queued.
    frame->DeConnect(false);
}

TEST_F(FrameTableauTest, ARememberedStoredWorkbookIsLoadedFromItsSpace)
{
    data::TSQLFichierTexte::AddOrUpdateFileContent(base.RestClient(), "/SpreadSheet/SUID-A/Budget", Budget(),
                                                   data::TVFormat::tvdxSpreadSheetPerso);
    Memorise(TypeSheetTableau::TableauEnLignePerso, "/SpreadSheet/SUID-A/", "Budget");
    auto frame = Ouvre();
    const auto* c = frame->Classeur().FeuilleNumero(0).Trouve(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Saisie, "Loyer");
    frame->DeConnect(false);
    // another user remembering that reference reads his own space: nothing there
    base.courant = 1;
    // Comes after the change of user, as Memorise writes to the current one. The remembered folder
    // names SUID-A, yet the space read is that of SUID-B, so the stored path gives no access to
    // another user's workbook.
    Memorise(TypeSheetTableau::TableauEnLignePerso, "/SpreadSheet/SUID-A/", "Budget");
    auto autre = Ouvre();
    EXPECT_EQ(autre->Classeur().FeuilleNumero(0).Cellules().size(), 0u);
    autre->DeConnect(false);
}

} // namespace
} // namespace ardela::ui
