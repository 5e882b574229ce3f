// The pre-filter of a report: the family's list over the report's rows, the clauses it hands
// back (only when the user validates, or when nothing is shown), and the exports of the rows.
#include "ui/lists/filter_wizard.h"

#include "data/connection/qd_file_provider.h"
#include "data/model/sql_piste_audit.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/liste_sur_base.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ardela::ui {
namespace {

using K = TGrilleConfiguration;
using foundation::Value;

// The lookup ignores case but takes the whole name: "ecriture" gives gcEcriture, while
// "Ecritures", one letter longer, falls to gcNone like the empty string. Two different names may
// share a kind, as "ListeComptePlanOfficiel" and "ecriture" do.
TEST(FilterWizard, TheFamilyChoosesTheKindOfTheListWhateverItsCase)
{
    const std::pair<const char*, K> cases[] = {
        {"Personne", K::gcPersonne},
        {"personne", K::gcPersonne},
        {"Famille", K::gcFamille},
        {"Groupe", K::gcGroupe},
        {"MULTILIGNE", K::gcMultiligne},
        {"Saisie", K::gcCompta},
        {"Pointeuse", K::gcPointeuse},
        {"Tache", K::gcTache},
        {"Cerfa", K::gcCerfa},
        {"ListeComptePlanOfficiel", K::gcEcriture},
        {"ecriture", K::gcEcriture},
        {"Ecritures", K::gcNone},
        {"", K::gcNone},
    };
    for (const auto& [famille, kind] : cases) {
        EXPECT_EQ(ConfigurationDeFamille(famille), kind) << famille;
    }
}

// The clauses expected below come from the three rows of personnes_: 7 Dupont, 8 Martin and 9
// Durand. The list that saves a configuration and the wizard that loads it work on the same base_
// and the same rows, so what one test step saves is what the next run finds.
class PreFiltre : public testing::ListeSurBase {
protected:
    // A configuration of the persons keeping Durand alone, saved for the user.
    void SauveLesDurand()
    {
        // This list lasts for the function alone. Later runs find "Les Durand" through the base,
        // not through any state of this object.
        TCadreGrille_ArDeLaFC liste(base_.get(), nullptr);
        liste.SetConfiguration(K::gcPersonne);
        liste.Connect("Personne", &personnes_, "CadrePersonne", true);
        liste.AddFilterEqual(true, "nom", Value("Durand"));
        // Takes the place of the save dialog: it fills in the place, the type and the name, and
        // returns true as a user who accepts would. It has to be set before SauveFiltre is called.
        liste.AfficheSauve = [](session::IBaseComptable&, int& place, int& type, std::string& nom) {
            place = 3;
            type = 0;
            nom = "Les Durand";
            return true;
        };
        liste.SauveFiltre();
    }

    // The three strings go by reference, so a caller sees in them both what it passed and what the
    // wizard handed back. The result is the dialog's code, even when no window is shown.
    int Lance(bool rapide, std::string& where, std::string& order, std::string& nom)
    {
        return TFilterWizard::FilterWizard(base_.get(), &personnes_, rapide, "Personne",
                                           data::TFilterSQLType::ftkbmMemTable, where, order, nom);
    }

    // The empty condition counts the whole audit table, so tests compare a count taken before a
    // gesture with one taken after it.
    std::size_t Audits() { return seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {}).size(); }

    std::string DernierAudit()
    {
        // The rows stay in lignes while the last one is read, and the text is returned as a string
        // of its own. The empty case is tested first because back() on an empty list is undefined.
        auto lignes = seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {});
        return lignes.empty() ? std::string() : static_cast<data::TSQLPisteAudit&>(*lignes.back()).Data;
    }

    static std::string Debut(const std::string& fichier)
    {
        std::ifstream in(fichier, std::ios::binary);
        // Four zero bytes are laid down first, so a missing or shorter file leaves zeros in place
        // and fails the comparison with a signature instead of reading past the end.
        std::string octets(4, '\0');
        in.read(octets.data(), 4);
        return octets;
    }
};

TEST_F(PreFiltre, AQuickRunShowsNothingAndAppliesTheNamedConfiguration)
{
    SauveLesDurand();
    // Both strings start with a text no run would produce, which proves that the call overwrites
    // them even when the result is an empty order.
    std::string where = "avant";
    std::string order = "avant";
    std::string nom = "Personne ne l'a sauvée";
    EXPECT_EQ(Lance(true, where, order, nom), QDialog::Accepted);
    EXPECT_EQ(where, "ID IN ('7','8','9')") << "no such configuration: every row the list shows";
    EXPECT_EQ(order, "");
    EXPECT_EQ(nom, "");
    EXPECT_TRUE(base_->UserFile().FileExists("EtatPersonne")) << "the layout left is kept for the family";

    nom = "Les Durand";
    // where still holds the three ids of the first run, so getting '9' alone shows that the clause
    // is rebuilt from the named configuration and not added to.
    EXPECT_EQ(Lance(true, where, order, nom), QDialog::Accepted);
    EXPECT_EQ(where, "ID IN ('9')");
    EXPECT_EQ(nom, "Les Durand");
    EXPECT_TRUE(interaction_.asked().empty());
}

TEST_F(PreFiltre, OnlyValidatingHandsBackTheClausesOfTheList)
{
    SauveLesDurand();
    for (const bool valide : {false, true}) {
        std::string where = "ID IN ('1')";
        std::string order = "nom ASC";
        std::string nom = "Les Durand";
        bool vu = false;
        // the gesture goes with this scope: a call that shows no window leaves nothing queued
        const QObject portee;
        // Lance blocks in the modal window's own event loop, so the gesture must be queued before
        // the call and runs once that loop turns. A click written after Lance would come too late
        // to close the window.
        QTimer::singleShot(0, &portee, [&] {
            auto* wizard = qobject_cast<TFilterWizard*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            // A failed ASSERT in the lambda leaves the lambda alone, not the test. This flag lets
            // the outer code notice that the gesture did not reach its end.
            vu = true;
            EXPECT_EQ(wizard->windowTitle(), "Pré-Filtre sur les états");
            EXPECT_EQ(wizard->CadreGrille()->Configuration(), K::gcPersonne);
            EXPECT_EQ(wizard->CadreGrille()->GetFilterName(), "Les Durand");
            // The loaded configuration keeps Durand, row 9. Validating gives '8' alone, so this
            // filter takes the place of the loaded one: both together would match no row, and
            // either of the two would give 8 and 9.
            wizard->CadreGrille()->AddFilterEqual(true, "nom", Value("Martin"));
            (valide ? wizard->BoutonValider : wizard->BoutonAnnuler)->click();
        });
        const int resultat = Lance(false, where, order, nom);
        EXPECT_TRUE(vu);
        if (valide) {
            EXPECT_EQ(resultat, QDialog::Accepted);
            EXPECT_EQ(where, "ID IN ('8')");
            EXPECT_EQ(order, "");
        } else {
            EXPECT_EQ(resultat, QDialog::Rejected);
            EXPECT_EQ(where, "ID IN ('1')") << "a cancelled report takes nothing";
            EXPECT_EQ(order, "nom ASC");
            EXPECT_EQ(nom, "Les Durand");
        }
    }
}

TEST_F(PreFiltre, ExportsNeedTheRightAndWriteTheFormatOfTheirButton)
{
    TFilterWizard wizard;
    wizard.SetBase(base_.get());
    wizard.SetDataSet(&personnes_);
    wizard.SetFamilleFiltre("Personne");
    wizard.ConnectGrille();
    // The user starts with dfLecture alone, so the four clicks below are made without the export
    // right.
    const std::size_t avant = Audits();

    for (QPushButton* bouton : {wizard.BoutonExportPDF, wizard.BoutonExportHTML, wizard.BoutonExportTexte,
                                wizard.BoutonExportTableur}) {
        bouton->click();
    }
    EXPECT_EQ(interaction_.Dialogs().size(), 4U) << "each refusal is explained";
    EXPECT_EQ(interaction_.asked().size(), 4U) << "and nothing else is asked";
    EXPECT_EQ(Audits(), avant + 4U) << "the attempts without the right are traced";

    // Accorde replaces whole sets of rights, so dfLecture has to be given again beside the export
    // right or it would be lost.
    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daExportData});
    const std::filesystem::path dossier = home_.str();
    struct Case {
        QPushButton* bouton;
        std::string fichier;
        const char* debut;
        const char* extension; // as the export record names it
    };
    // The button decides the format, not the typed name: the HTML button writes HTML into page.txt
    // and the record says .html. For the spreadsheet button the record follows the name, in lower
    // case, so neuf.XLSX gives .xlsx and ancien.xls gives .xls, though both files begin with the
    // same four bytes.
    const Case cases[] = {
        {wizard.BoutonExportTableur, (dossier / "neuf.XLSX").string(), "PK\x03\x04", ".xlsx"},
        {wizard.BoutonExportTableur, (dossier / "ancien.xls").string(), "PK\x03\x04", ".xls"},
        {wizard.BoutonExportHTML, (dossier / "page.txt").string(), "<", ".html"},
        {wizard.BoutonExportTexte, (dossier / "notes.csv").string(), "Nom\t", ".txt"},
    };
    for (const auto& c : cases) {
        interaction_.QueueFile(c.fichier);
        interaction_.QueueInput(std::string("Envoi au bureau"));
        const std::size_t audits = Audits();
        c.bouton->click();
        ASSERT_TRUE(std::filesystem::exists(c.fichier)) << c.fichier;
        // The comparison stops at the length of the expected start: one byte for "<", four for the
        // others.
        EXPECT_EQ(Debut(c.fichier).substr(0, std::string(c.debut).size()), c.debut) << c.fichier;
        EXPECT_EQ(Audits(), audits + 1U) << "the export and its purpose are recorded";
        const std::string data = DernierAudit();
        // The quotes are stored escaped in the record. The closing one belongs to the search,
        // otherwise ".xls" would also be found in ".xlsx".
        EXPECT_NE(data.find(std::string("Extension&quot;:&quot;") + c.extension + "&quot;"),
                  std::string::npos)
            << data;
    }

    // a PDF whose purpose is not given is neither written nor recorded
    const std::string pdf = (dossier / "liste.pdf").string();
    // No file answer is queued for this click, so the export has to stop at the purpose.
    interaction_.QueueInput(std::nullopt);
    std::size_t audits = Audits();
    wizard.BoutonExportPDF->click();
    EXPECT_EQ(Audits(), audits);
    interaction_.QueueInput(std::string("Archives"));
    interaction_.QueueFile(std::nullopt);
    wizard.BoutonExportPDF->click();
    EXPECT_EQ(Audits(), audits) << "nor one whose file is not chosen";
    interaction_.QueueInput(std::string("Archives"));
    interaction_.QueueFile(pdf);
    wizard.BoutonExportPDF->click();
    EXPECT_EQ(Debut(pdf), "%PDF");
    EXPECT_EQ(Audits(), audits + 1U);
    // An answer left in the queue would mean that one of the questions expected above was never
    // asked.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

} // namespace
} // namespace ardela::ui
