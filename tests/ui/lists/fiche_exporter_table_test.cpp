// The window that exports the tables of the catalogue: which entries a user sees and may
// export, the rows an export writes, and what the audit trail keeps of it for the GDPR register.
#include "ui/lists/fiche_exporter_table.h"

#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "session/reference/reference_tables.h"
#include "ui/lists/liste_sur_base.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const char* const kCatalogue = "[HistoriqueDonSynthese]\n"
                               "nom=Recus fiscaux\n"
                               "type=table\n"
                               "comment=Un recu par donateur et par annee\n"
                               "relation=Personne, Famille\n"
                               "droit=1\n"
                               "[END]\n"
                               "[VuePersonne]\n"
                               "nom=Vue des personnes\n"
                               "type=VUE\n"
                               "[END]\n"
                               "[Ecriture]\n"
                               "nom=Ecritures\n"
                               "type=compta\n"
                               "[END]\n"
                               "[Administrateurs]\n"
                               "type=table\n"
                               "droit=8\n"
                               "[END]\n"
                               "[Developpeurs]\n"
                               "type=table\n"
                               "droit=16\n"
                               "[END]\n"
                               "[AutreBase]\n"
                               "type=table\n"
                               "BaseSpecifique=99\n"
                               "[END]\n"
                               "[VentilationMensuel]\n"
                               "nom=Ventilation mensuelle\n"
                               "type=cerfa\n"
                               "[END]\n"
                               "[Inexistante]\n"
                               "nom=Table inconnue\n"
                               "type=table\n"
                               "[END]\n"
                               "[ENDFILE]\n";

class FicheExporterTableTest : public testing::ListeSurBase {
protected:
    FicheExporterTableTest()
    {
        session::TSQLFichierTexteBP::LoadFromString(base_->RestBaseParametrage(), kCatalogue,
                                                    data::TVFormat::tvBloqueFile, "InfoTable.ini", 0);
        ancien_ = ardela::testing::AddFiscalYear(*seed_, 2023);
        const data::TID courant = base_->AnneeExercice();
        for (const auto& [exercice, intitule] :
             {std::pair{courant, "Dupont"}, std::pair{ancien_, "Ancien"}, std::pair{courant, "Martin"}}) {
            data::TSQLHistoriqueDonSynthese recu;
            recu.Exercice.value = exercice;
            recu.Intitule = intitule;
            seed_->Add(recu);
        }
        fiche_.Connect(*base_);
    }

    std::vector<std::string> Noms() const
    {
        std::vector<std::string> noms;
        for (int i = 0; i < fiche_.ListTables->count(); ++i) {
            noms.push_back(fiche_.ListTables->item(i)->text().toStdString());
        }
        return noms;
    }

    void Selectionne(const std::string& nom)
    {
        const auto items = fiche_.ListTables->findItems(QString::fromStdString(nom), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << nom;
        fiche_.ListTables->setCurrentItem(items[0]);
    }

    // The data-export records of the audit trail: (origin, what was exported).
    std::vector<std::pair<std::string, std::string>> Exports()
    {
        std::vector<std::pair<std::string, std::string>> exports;
        for (const auto& ligne : seed_->RetrieveRows<data::TSQLPisteAudit>("1=1 ORDER BY ID", {})) {
            if (ligne.Code == 110) {
                exports.emplace_back(ligne.Data, ligne.Description);
            }
        }
        return exports;
    }

    std::string Fichier() const { return (folder_.path() / "export.csv").string(); }

    data::TID ancien_ = 0;
    TFicheExporterTable fiche_;
};

TEST_F(FicheExporterTableTest, TheUserSeesTheEntriesOfTheirRightsAndBaseNeverAView)
{
    EXPECT_THAT(Noms(), ElementsAre("Ecritures", "Recus fiscaux", "Table inconnue", "Ventilation mensuelle"));
    Selectionne("Recus fiscaux");
    EXPECT_EQ(fiche_.Description->toPlainText().toStdString(), "Un recu par donateur et par annee");
    EXPECT_EQ(fiche_.Relation->text().toStdString(), "Personne, Famille");
    EXPECT_TRUE(fiche_.BPExporter->isEnabled());
    Selectionne("Ecritures");
    EXPECT_FALSE(fiche_.BPExporter->isEnabled()) << "an entry whose rows the program does not write";

    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daExportData});
    fiche_.Connect(*base_);
    EXPECT_THAT(Noms(), ::testing::Contains("Administrateurs"));
    EXPECT_THAT(Noms(), ::testing::Not(::testing::Contains("Developpeurs")));
    EXPECT_THAT(Noms(), ::testing::Not(::testing::Contains("AutreBase")));
}

TEST_F(FicheExporterTableTest, ATableExportWritesTheRowsOfTheYearAndRecordsItsPurposeTwice)
{
    Selectionne("Recus fiscaux");
    interaction_.QueueFile(Fichier());
    interaction_.QueueInput(std::string("Relance des donateurs"));
    interaction_.QueueInput(std::string("Relance des donateurs 2024"));
    fiche_.BPExporterClick();

    const std::string ecrit = ardela::testing::TempFolder::Read(Fichier());
    EXPECT_THAT(ecrit, HasSubstr("\"Dupont\""));
    EXPECT_THAT(ecrit, HasSubstr("\"Martin\""));
    EXPECT_THAT(ecrit, ::testing::Not(HasSubstr("Ancien"))) << "another fiscal year";
    EXPECT_EQ(std::count(ecrit.begin(), ecrit.end(), '\n'), 3) << ecrit;

    ASSERT_EQ(interaction_.asked().size(), 3U);
    EXPECT_EQ(interaction_.asked()[1].text, "Indiquez la finalité de cet export.");
    const auto exports = Exports();
    ASSERT_EQ(exports.size(), 2U);
    EXPECT_THAT(exports[0].first, HasSubstr("Relance des donateurs"));
    EXPECT_THAT(exports[0].first + exports[0].second, HasSubstr("Recus fiscaux"));
    EXPECT_THAT(exports[1].first, HasSubstr("Adminsitration"));
    EXPECT_THAT(exports[1].first, HasSubstr("PistageExportDonnee"));
    EXPECT_THAT(exports[1].first, HasSubstr("Relance des donateurs 2024"));
    EXPECT_THAT(exports[1].first, HasSubstr("HistoriqueDonSynthese"));
}

TEST_F(FicheExporterTableTest, AnExportThatWritesNothingRecordsNothing)
{
    struct Case {
        const char* nom;
        std::vector<std::optional<std::string>> saisies;
        const char* message; // shown to the user, or empty
    };
    const Case cases[] = {
        {"Ventilation mensuelle",
         {std::string("But"), std::string("deux mille")},
         "Vous n'avez pas saisie une année correcte."},
        {"Ventilation mensuelle", {std::string("But"), std::nullopt}, ""},
        {"Table inconnue", {std::string("But")}, "La table Inexistante n'existe pas dans la base."},
    };
    for (const auto& c : cases) {
        Selectionne(c.nom);
        interaction_.QueueFile(Fichier());
        for (const auto& saisie : c.saisies) {
            interaction_.QueueInput(saisie);
        }
        try {
            fiche_.BPExporterClick();
            if (*c.message != '\0') {
                EXPECT_EQ(interaction_.asked().back().text, c.message);
            }
        } catch (const foundation::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(std::filesystem::exists(Fichier())) << c.nom;
        EXPECT_TRUE(Exports().empty()) << c.nom;
    }
}

TEST_F(FicheExporterTableTest, TheMonthlyBreakdownWritesTheReceiptsOfTheYearAsked)
{
    Selectionne("Ventilation mensuelle");
    interaction_.QueueFile(Fichier());
    interaction_.QueueInput(std::string(""));
    interaction_.QueueInput(std::to_string(ancien_));
    fiche_.BPExporterClick();
    const std::string ecrit = ardela::testing::TempFolder::Read(Fichier());
    EXPECT_THAT(ecrit, HasSubstr("\"Ancien\""));
    EXPECT_THAT(ecrit, ::testing::Not(HasSubstr("Dupont")));
    EXPECT_EQ(interaction_.asked()[2].text, "Sur quelle année d'exercice voulez-vous travailler ?");
    EXPECT_EQ(Exports().size(), 2U) << "the purpose, even empty, and the tracking record";
}

} // namespace
} // namespace ardela::ui
