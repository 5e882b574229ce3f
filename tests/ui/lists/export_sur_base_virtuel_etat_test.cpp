// The query tool on the demonstration base of a fresh local server: a table or a computed table
// chosen is shown in the list grid and loaded once while the window is open, and a typed query
// is kept in the backup folder before the gate of the reports refuses or runs it.
#include "ui/lists/export_sur_base_virtuel_etat.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/platform/program_folders.h"
#include "session/base/base.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/session/session_startup_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using namespace login_steps;

// Logs in to a local server, opens its base in a window and drives the query tool through its
// buttons and actions. Each test calls Ouvre first, because the tool is built on the base held by
// window_, which stays open longer than the tool, a local of the test. Answers are queued in
// interaction_ before the step that asks for them, and the errors shown to the user are read back
// from the same object.
class OutilRequetes : public LocalServerStartupTest {
protected:
    // The window is destroyed here, while the inherited interaction_ still exists.
    ~OutilRequetes() override { window_.reset(); }

    session::TBase& Ouvre()
    {
        interaction_.QueueInput("mot de passe");
        LogIn("Demo", "Tous les secteurs", Type("rose@exemple.fr", "mot de passe"));
        window_ = OpenBase(Servers());
        EXPECT_NE(window_->Base(), nullptr);
        return *BaseDe(*window_);
    }
    // Finds the button by its visible text and fails the test when none matches, so a table
    // missing from the list is not mistaken for a click without effect.
    static void Clique(QButtonGroup& groupe, const std::string& nom)
    {
        for (auto* bouton : groupe.buttons()) {
            if (bouton->text().toStdString() == nom) {
                bouton->click();
                return;
            }
        }
        ADD_FAILURE() << nom << " is not offered";
    }
    // Keeps the error dialogs in the order they were shown. The record covers the whole test, so
    // an empty list at the end speaks for every step before it.
    std::vector<std::string> Erreurs() const
    {
        std::vector<std::string> textes;
        for (const auto& question : interaction_.asked()) {
            if (question.type == foundation::DialogType::Error) {
                textes.push_back(question.text);
            }
        }
        return textes;
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(OutilRequetes, ATableOrAComputedTableChosenIsShownAndLoadedOnceWhileTheWindowIsOpen)
{
    auto& base = Ouvre();
    TExportSurBaseVirtuelEtat fenetre(base);
    EXPECT_EQ(fenetre.JvPageControl1->currentIndex(), 0);
    const auto tables = TExportSurBaseVirtuelEtat::TablesProposees(base);
    EXPECT_THAT(tables, ::testing::IsSupersetOf({"Personne", "Famille", "Ecriture", "Emprunt"}));
    EXPECT_THAT(tables, ::testing::Not(::testing::Contains("Pointage"))) << "no query may read it";

    Clique(*fenetre.ListeTable, "Personne");
    // Stops the test before the result is dereferenced, and prints the errors shown to the user,
    // which may tell why there is none.
    ASSERT_NE(fenetre.Resultat(), nullptr) << ::testing::PrintToString(Erreurs());
    const int personnes = fenetre.Resultat()->RecordCount();
    EXPECT_EQ(fenetre.SQL->toPlainText().toStdString(), "SELECT * FROM Personne");
    ASSERT_NE(fenetre.Grille(), nullptr);
    EXPECT_EQ(fenetre.Grille()->RecordCount(), personnes);
    // The second click must not load the table again: PERSONNE, in capitals, stands once in the
    // list of loaded tables.
    Clique(*fenetre.ListeTable, "Personne");
    EXPECT_EQ(fenetre.BaseMemoire().TablesChargees(), std::vector<std::string>{"PERSONNE"});

    Clique(*fenetre.ListeRequette, "EmpruntReduit");
    ASSERT_NE(fenetre.Resultat(), nullptr) << ::testing::PrintToString(Erreurs());
    // CapitalRestant must be among the columns of the computed table; an index of 0 or more means
    // it was found.
    EXPECT_GE(fenetre.Resultat()->FindField("CapitalRestant"), 0);
    EXPECT_TRUE(Erreurs().empty()) << ::testing::PrintToString(Erreurs());

    // Runs only when the variable holds a file name. Events are processed after show so that the
    // window is laid out and painted before it is grabbed.
    if (const char* capture = std::getenv("ARDELA_CAPTURE_REQUETES"); capture != nullptr) {
        Clique(*fenetre.ListeRequette, "ECRITURE_exercice");
        fenetre.resize(1280, 800);
        fenetre.show();
        QApplication::processEvents();
        EXPECT_TRUE(fenetre.grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
}

TEST_F(OutilRequetes, ATypedQueryIsKeptBeforeTheGateRefusesOrRunsIt)
{
    auto& base = Ouvre();
    TExportSurBaseVirtuelEtat fenetre(base);
    const auto sauvegardes = std::filesystem::path(foundation::DossierUserData()) / "Sauvegarde";
    // A directory_iterator throws on a folder that does not exist, so a missing backup folder
    // counts as zero entries.
    const auto nombre = [&] {
        return std::filesystem::exists(sauvegardes)
                   ? std::distance(std::filesystem::directory_iterator(sauvegardes), {})
                   : std::ptrdiff_t{0};
    };
    // The count is compared with this earlier value rather than with a fixed number, so files
    // already in the folder do not matter.
    const auto avant = nombre();
    fenetre.SQL->setPlainText(QStringLiteral("DELETE FROM Personne"));
    fenetre.ActionExecute->trigger();
    EXPECT_EQ(nombre(), avant + 1);
    EXPECT_EQ(fenetre.Resultat(), nullptr);
    EXPECT_EQ(fenetre.Grille(), nullptr);
    EXPECT_THAT(Erreurs(), ::testing::Contains(::testing::HasSubstr(
                               "Le mot clef \"DELETE\" est interdit dans ce type de requette")));

    // The line breaks and accents serve the save below: each \n must become \r\n, and É and é must
    // become the single bytes C9 and E9 instead of two UTF-8 bytes each.
    fenetre.SQL->setPlainText(QStringLiteral("SELECT Nom,\nPrenom FROM Personne\nWHERE Nom <> 'Été'"));
    fenetre.ActionExecute->trigger();
    ASSERT_NE(fenetre.Resultat(), nullptr) << ::testing::PrintToString(Erreurs());
    EXPECT_EQ(fenetre.Resultat()->FieldCount(), 2);

    const auto fichier = std::filesystem::path(foundation::DossierUserData()) / "choisie";
    // The queued name has no extension. The save adds .ArdelaSQL, so the file is read back under
    // the longer name, in binary mode to keep the \r\n visible.
    interaction_.QueueFile(fichier.string());
    fenetre.ActionSauvegarde->trigger();
    std::ifstream lu(fichier.string() + ".ArdelaSQL", std::ios::binary);
    const std::string texte((std::istreambuf_iterator<char>(lu)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texte, "SELECT Nom,\r\nPrenom FROM Personne\r\nWHERE Nom <> '\xC9t\xE9'") << "ANSI lines";
    // Saving also makes the folder of the chosen file the default export folder of the base.
    EXPECT_EQ(base.CheminExportDefault(), std::filesystem::path(fichier).parent_path().string());
}

} // namespace
} // namespace ardela::ui
