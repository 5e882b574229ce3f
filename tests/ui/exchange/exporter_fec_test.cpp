// The FEC wizards on a base with a year of entries: the export walked page by page to its
// files, its stops on errors, and the reading of the file it wrote.
#include "ui/exchange/exporter_fec.h"

#include "data/connection/qd_connection.h"
#include "session/config/info_config.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/session/annee_ecritures.h"
#include "ui/exchange/importer_fec.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

namespace ardela::ui {
namespace {

using ardela::testing::kAnnee2024;
using ardela::testing::LigneEcriture;

// Adds to the seeded year a way to walk the export wizard and an interaction that answers its
// questions from a queue.
class ExporterFEC : public ardela::testing::AnneeEcritures {
protected:
    // Next until that page, every step taken.
    void JusquA(TExporterFEC& assistant, TExporterFEC::Page page)
    {
        // Relies on the Page values following the order of the walk.
        while (assistant.PageCourante() < page) {
            const auto avant = assistant.PageCourante();
            assistant.Suivant();
            // Without this stop, a page that refuses Next would loop for ever. ASSERT leaves only
            // this helper, so the calling test carries on and its own page checks still matter.
            ASSERT_NE(assistant.PageCourante(), avant) << "stopped on page " << avant;
        }
    }
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(ExporterFEC, TheWalkWritesTheFileItsReportsAndReadsItBack)
{
    Ecritures(kAnnee2024);
    TExporterFEC assistant(Base(), false, nullptr);
    JusquA(assistant, TExporterFEC::PageFEC);
    EXPECT_EQ(assistant.GrilleFec->rowCount(), 12);
    EXPECT_EQ(assistant.GrilleFec->horizontalHeaderItem(0)->text(), QStringLiteral("JournalCode"));
    JusquA(assistant, TExporterFEC::PageEnregistre);
    assistant.EditSiren->clear();
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageEnregistre) << "no SIREN, no file";
    // The spaces are kept in the stored setting but dropped from the file name: "123 456 789"
    // gives 123456789, then FEC, then the year's last day, 20241231.
    assistant.EditSiren->setText(QStringLiteral("123 456 789"));
    const auto dossier = folder_.path() / "exports";
    assistant.EditDestination->setText(QString::fromStdString(dossier.string()));
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageEnregistre) << "a folder that does not exist";
    std::filesystem::create_directories(dossier);
    // Queued before the step, since the answer has to be there when the wizard asks;
    // AllAnswersUsed() at the end proves it was taken.
    interaction_.QueueInput(std::string("Contrôle fiscal"));
    assistant.Suivant();
    ASSERT_EQ(assistant.PageCourante(), TExporterFEC::PageFinal);
    EXPECT_EQ(Base().Fichiers().InfoConfig().Base_SIREN(), "123 456 789");
    // One more than the 12 rows of the grid: the column names take a line of the file as well.
    EXPECT_TRUE(assistant.MemoFinal->toPlainText().contains(QStringLiteral("     13 lignes")));
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageTestFec);
    EXPECT_EQ(assistant.MemoTest->toPlainText(), QStringLiteral("Pas d'erreur trouvée"));
    // isVisible() is false as long as the wizard itself is not on screen; isVisibleTo() tells
    // whether the button would appear with it.
    EXPECT_TRUE(assistant.btnFermer->isVisible() || assistant.btnFermer->isVisibleTo(&assistant));

    std::filesystem::path fec;
    // The search goes down into subfolders, so the test does not depend on where under the
    // destination the file is put; the reports are then expected beside it.
    for (const auto& entree : std::filesystem::recursive_directory_iterator(dossier)) {
        if (entree.path().filename() == "123456789FEC20241231") {
            fec = entree.path();
        }
    }
    // An empty path would make the checks on its parent folder meaningless, so the test ends here.
    ASSERT_FALSE(fec.empty());
    for (const char* rapport :
         {"Rapport préliminaire.txt", "Rapport paramétrage.txt", "Rapport de test du FEC.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(fec.parent_path() / rapport)) << rapport;
    }

    // the reading wizard shows that file with its first and last dates
    TImporterFEC lecture(Base());
    lecture.EditNomFichier->setText(QString::fromStdString((folder_.path() / "absent").string()));
    lecture.Suivant();
    EXPECT_EQ(lecture.PageCourante(), TImporterFEC::PageNameFEC);
    EXPECT_EQ(lecture.ErreurFichier->text(), QStringLiteral("Fichier introuvable"));
    lecture.EditNomFichier->setText(QString::fromStdString(fec.string()));
    lecture.Suivant();
    ASSERT_EQ(lecture.PageCourante(), TImporterFEC::PageVuFec);
    EXPECT_EQ(lecture.GrilleFec->rowCount(), 12);
    EXPECT_EQ(lecture.EditDebut->date(), QDate(2024, 1, 1));
    EXPECT_EQ(lecture.EditFin->date(), QDate(2024, 3, 10)) << "the last date, not the last line's";
    lecture.Suivant();
    lecture.Suivant();
    EXPECT_EQ(lecture.PageCourante(), TImporterFEC::PageImport);
    EXPECT_EQ(lecture.MemoImport->toPlainText(), QStringLiteral("Fonction non portée en V9 ..."));
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(ExporterFEC, ErrorsStopTheWalkUnlessPassedOverAndAFailedPreparationAlwaysStops)
{
    std::vector<LigneEcriture> annee = kAnnee2024;
    // The two lines form one entry with 10 on one side and 9.99 on the other, a gap of 0.01, added
    // to a copy so that the shared year stays balanced.
    annee.push_back({"OD", 20, 0, 4, 2, "606000", "10", "0", nullptr, "Erreur"});
    annee.push_back({"OD", 20, 0, 4, 2, "512000", "0", "9.99", nullptr, "Erreur"});
    Ecritures(annee);
    TExporterFEC assistant(Base(), false, nullptr);
    assistant.Suivant();
    assistant.Suivant();
    ASSERT_EQ(assistant.PageCourante(), TExporterFEC::PageEquilibre);
    EXPECT_FALSE(assistant.btnSuivant->isEnabled());

    // Called directly, not through the button, so the step itself must refuse as well.
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageEquilibre) << "Next is disabled";

    // ticked on the first page, the person is asked, and a "no" keeps the page
    assistant.Precedent();
    assistant.Precedent();
    assistant.CBPasserOutre->setChecked(true);
    assistant.Suivant();
    assistant.Suivant();
    ASSERT_EQ(assistant.PageCourante(), TExporterFEC::PageEquilibre);
    EXPECT_TRUE(assistant.btnSuivant->isEnabled());
    // Each answer is queued just before the step that asks for it; the "no" uses up the first
    // question, the "yes" the second.
    interaction_.QueueAnswer(foundation::Answer::No);
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageEquilibre);
    const auto evenements = [this] {
        return Base().Connection().ValueFromSQL("SELECT COUNT(*) FROM PisteAudit").ToInt64();
    };
    // Counted after the "no" and before the "yes", so the difference of 1 belongs to the accepted
    // question alone.
    const auto avant = evenements();
    interaction_.QueueAnswer(foundation::Answer::Yes);
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageTypeFec);
    EXPECT_EQ(evenements(), avant + 1) << "passing over is written to the audit trail";
    ASSERT_EQ(interaction_.asked().size(), 2u);
    EXPECT_TRUE(interaction_.asked()[1].text.find("passer outre") != std::string::npos);

    assistant.Suivant();
    assistant.Suivant();
    // The box is still ticked here: it lets the walk past the balance page, but not past this
    // check of the data, which finds the same entry again.
    ASSERT_EQ(assistant.PageCourante(), TExporterFEC::PageTestDonnee);
    EXPECT_TRUE(assistant.MemoDonnees->toPlainText().contains(QStringLiteral("non équilibrée")));
    EXPECT_FALSE(assistant.btnSuivant->isEnabled()) << "an incomplete FEC is never written";
    assistant.Suivant();
    EXPECT_EQ(assistant.PageCourante(), TExporterFEC::PageTestDonnee);
}

TEST_F(ExporterFEC, AYearWithNothingClosedStopsOnTheFirstPageUnlessEveryEntryIsAsked)
{
    // Done before the wizard is built, because the button and the label are already checked right
    // after the constructor.
    seed_->Execute("UPDATE exercices SET DateFinPeriodeCloture=NULL");
    Ecritures(kAnnee2024);
    TExporterFEC assistant(Base(), false, nullptr);
    EXPECT_FALSE(assistant.btnSuivant->isEnabled());
    EXPECT_EQ(assistant.LabelFin->text(), QStringLiteral("Aucune écritures cloturées sur cet exercice"));
    // click() also emits clicked(), which setChecked() does not, so the page reacts whichever
    // signal it listens to.
    assistant.CBToutesEcritures->click();
    EXPECT_TRUE(assistant.btnSuivant->isEnabled());
}

} // namespace
} // namespace ardela::ui
