// The memory datasets of a report: the tables that the caller hands the module, shown in their
// order, a detail's rows taken by its master's current row, and tables that stay the caller's.
#include "session/reports/report_dataset.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/money.h"
#include "foundation/files/disk_file_provider.h"
#include "session/reports/fast_report.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ardela::session {
namespace {

using foundation::Money;
using foundation::Value;
using ::testing::ElementsAre;

// Interventions of two structures, and tasks of the interventions.
class MemoryDataSet : public ::testing::Test {
protected:
    // The folder is declared before the provider, so its path exists when the provider is built
    // from it.
    MemoryDataSet() : disque_(dossier_.str())
    {
        interventions_.AddFieldDef("ID", data::TFieldType::ftLargeint);
        interventions_.AddFieldDef("IDStructure", data::TFieldType::ftInteger);
        interventions_.AddFieldDef("Duree", data::TFieldType::ftInteger);
        interventions_.Open();
        // Durations run against the IDs, so an order by Duree gives 3, 2, 1 and cannot be mistaken
        // for the order of insertion.
        for (const auto& [id, structure, duree] : {std::tuple{1, 4, 60}, {2, 5, 45}, {3, 4, 30}}) {
            interventions_.Append();
            interventions_.SetFieldValue("ID", Value(id));
            interventions_.SetFieldValue("IDStructure", Value(structure));
            interventions_.SetFieldValue("Duree", Value(duree));
            interventions_.Post();
        }
        taches_.AddFieldDef("ID", data::TFieldType::ftLargeint);
        taches_.AddFieldDef("IdIntervention", data::TFieldType::ftLargeint);
        taches_.AddFieldDef("Titre", data::TFieldType::ftString, 50);
        taches_.AddFieldDef("MontantFrais", data::TFieldType::ftCurrency);
        taches_.Open();
        struct Tache {
            int intervention;
            const char* titre;
            std::int64_t centimes;
        };
        int id = 0;
        for (const Tache& t : {Tache{3, "Sauvegarde", 1250}, Tache{1, "Imprimante", 0},
                               Tache{1, "Câble", 799}, Tache{2, "Écran", 15000}}) {
            taches_.Append();
            taches_.SetFieldValue("ID", Value(++id));
            taches_.SetFieldValue("IdIntervention", Value(t.intervention));
            taches_.SetFieldValue("Titre", Value(t.titre));
            // The task of intervention 2 keeps an empty amount, unlike the zero of "Imprimante":
            // the report prints nothing for the first and "0,00" for the second.
            if (t.intervention != 2) {
                taches_.SetFieldValue("MontantFrais", Value(Money::FromCents(t.centimes)));
            }
            taches_.Post();
        }
    }

    // Loads the template of these datasets and bands.
    void Charge(const std::string& dataSets, const std::string& bandes)
    {
        // Each call rewrites the same file, so a test can load several templates one after the
        // other into the same report.
        dossier_.Write("etat.fr3", "<Report Name=\"Essai\"><DataSets>" + dataSets + "</DataSets><Bands>" +
                                       bandes + "</Bands></Report>");
        ASSERT_TRUE(report_.LoadFromFileProvider(&disque_, &disque_, true, "etat.fr3"));
    }

    // Runs the report and flattens the text of its objects in page order, so a test can compare
    // the whole output as one list.
    std::vector<std::string> Textes()
    {
        const auto prepared = report_.Prepare(true);
        std::vector<std::string> textes;
        for (const ReportPage& page : prepared.value().Pages) {
            for (const ReportObject& o : page.Objects) {
                textes.push_back(o.Content);
            }
        }
        return textes;
    }

    // Members are destroyed in reverse order, so the report, declared last, goes before the tables
    // whose addresses it was given, and the provider goes before its folder.
    ardela::testing::TempFolder dossier_;
    foundation::TDiskFileProvider disque_;
    data::TQDMemoryTable interventions_;
    data::TQDMemoryTable taches_;
    TFastReport report_;
};

// In a link, Name is the field of the detail and Field is the one of the master: a task belongs to
// the row whose ID equals its IdIntervention. The detail's TableName differs from its Name, so the
// two can be told apart when the table is handed over.
const std::string kMaitreDetail =
    R"(<Memory Name="Intervention" OrderClause="Duree"/>)"
    R"(<Memory Name="Tache" TableName="TableTache" Master="Intervention" OrderClause="Titre">)"
    R"(<Parameter Name="IdIntervention" Field="ID"/></Memory>)";
// The same sum stands in two bands: in the master's footer it covers the tasks of one
// intervention, and in the summary it covers those of the whole run.
const std::string kBandes =
    R"(<MasterData Height="5" DataSet="Intervention"><Text Width="50" Height="5">N° [Intervention."ID"] : [Intervention."Duree"] min</Text></MasterData>)"
    R"(<DetailData Height="5" DataSet="Tache"><Text Width="50" Height="5" DisplayFormatKind="Numeric" DisplayFormat="0.00">[Tache."Titre"] [Tache."MontantFrais"]</Text></DetailData>)"
    R"(<MasterFooter Height="5"><Text Width="50" Height="5" DisplayFormatKind="Numeric" DisplayFormat="0.00">Frais [SUM(Tache."MontantFrais")]</Text></MasterFooter>)"
    R"(<ReportSummary Height="5"><Text Width="50" Height="5" DisplayFormatKind="Numeric" DisplayFormat="0.00">Total [SUM(Tache."MontantFrais")]</Text></ReportSummary>)";

TEST_F(MemoryDataSet, AMasterAndItsDetailShowTheHandedTablesInTheirOrderWithTheirTotals)
{
    Charge(kMaitreDetail, kBandes);
    // handed after the load: the binding is made at each run, whatever template is loaded
    report_.SetUserDataSet("intervention", &interventions_);
    // The detail's table is handed under its TableName and not under the dataset's name, "Tache".
    report_.SetUserDataSet("TableTache", &taches_);
    // Interventions come by duration and tasks by title, so "Câble" precedes "Imprimante" although
    // it was added later. The footer starts again for each master, and the total is 12,50 + 0,00 +
    // 7,99 = 20,49, with the empty amount counted as nothing.
    EXPECT_THAT(Textes(), ElementsAre("N° 3 : 30 min", "Sauvegarde 12,50", "Frais 12,50", "N° 2 : 45 min",
                                      "Écran ", "Frais 0,00", "N° 1 : 60 min", "Câble 7,99",
                                      "Imprimante 0,00", "Frais 7,99", "Total 20,49"));
    // the order clause sorts the caller's own table; its rows are all still there
    EXPECT_EQ(interventions_.RecordCount(), 3);
    EXPECT_EQ(interventions_.CellAt(0, interventions_.FieldIndex("ID")), Value(3));
    EXPECT_EQ(taches_.RecordCount(), 4) << "a detail copies its rows and leaves the caller's table whole";

    report_.ClearReport();
    Charge(kMaitreDetail, kBandes);
    // No table is handed again after ClearReport, so the same eleven texts can come only from the
    // earlier calls.
    EXPECT_EQ(Textes().size(), 11u) << "the handed tables outlive a new load";
}

TEST_F(MemoryDataSet, ADetailOfAQueryLikeLinkTakesOnlyTheRowsOfItsMastersValues)
{
    // two parameters: every one must match, and a master row of no detail shows none
    taches_.Append();
    taches_.SetFieldValue("ID", Value(5));
    taches_.SetFieldValue("IdIntervention", Value(2));
    taches_.SetFieldValue("Titre", Value("Souris"));
    taches_.SetFieldValue("MontantFrais", Value(Money::FromCents(1000)));
    taches_.Post();
    // The second parameter ties the task's ID to the structure of the intervention. Intervention 2
    // has structure 5 and takes only task 5; task 4 has the right intervention but the wrong ID.
    // Interventions 1 and 3 have structure 4, and task 4 belongs to neither, so they print only
    // their line and a footer of zero.
    Charge(
        R"(<Memory Name="Intervention"/>)"
        R"(<Memory Name="Tache" TableName="TableTache" Master="Intervention">)"
        R"(<Parameter Name="IdIntervention" Field="ID"/><Parameter Name="ID" Field="IDStructure"/></Memory>)",
        kBandes);
    report_.SetUserDataSet("Intervention", &interventions_);
    report_.SetUserDataSet("TableTache", &taches_);
    EXPECT_THAT(Textes(), ElementsAre("N° 1 : 60 min", "Frais 0,00", "N° 2 : 45 min", "Souris 10,00",
                                      "Frais 10,00", "N° 3 : 30 min", "Frais 0,00", "Total 10,00"));
}

TEST_F(MemoryDataSet, ATableTakenBackOrNeverHandedLeavesTheDatasetWithoutRows)
{
    Charge(
        R"(<Memory Name="Intervention" CanExport="1"/>)",
        R"(<MasterData Height="5" DataSet="Intervention"><Text Width="50" Height="5">[Intervention."ID"]</Text></MasterData>)"
        R"(<ReportSummary Height="5"><Text Width="50" Height="5">fin</Text></ReportSummary>)");
    EXPECT_EQ(report_.CountExportCSV(), 0) << "nothing to export without its table";
    // the report's name and a line that says so, never a page without a word
    const auto vide = ElementsAre("Essai", "Aucune donnée à imprimer pour cette sélection.", "fin");
    EXPECT_THAT(Textes(), vide);
    report_.SetUserDataSet("Intervention", &interventions_);
    // Counts datasets and not rows: the table holds three rows and the result is 1.
    EXPECT_EQ(report_.CountExportCSV(), 1);
    EXPECT_THAT(Textes(), ElementsAre("1", "2", "3", "fin"));
    // A null pointer withdraws the table, and the run then gives the same texts as before any
    // table was handed.
    report_.SetUserDataSet("Intervention", nullptr);
    EXPECT_THAT(Textes(), vide);
}

TEST_F(MemoryDataSet, AnOrderOrALinkOnAFieldTheTableLacksStopsTheRunInTheSystemsWords)
{
    // Handed once for all the cases, since the tables stay bound while each turn loads another
    // template.
    report_.SetUserDataSet("Intervention", &interventions_);
    report_.SetUserDataSet("TableTache", &taches_);
    struct Cas {
        std::string dataSets;
        std::string raison;
    };
    for (const auto& [dataSets, raison] : {
             Cas{R"(<Memory Name="Intervention" OrderClause="Absent"/><Memory Name="TableTache"/>)",
                 "an order on no field"},
             Cas{R"(<Memory Name="Intervention"/><Memory Name="Tache" TableName="TableTache" )"
                 R"(Master="Intervention"><Parameter Name="Absent" Field="ID"/></Memory>)",
                 "a link on no field of the detail"},
             Cas{R"(<Memory Name="Intervention"/><Memory Name="Tache" TableName="TableTache" )"
                 R"(Master="Intervention"><Parameter Name="ID" Field="Absent"/></Memory>)",
                 "a link on no field of the master"},
         }) {
        // The detail band is added only for the templates with a link, because the first one
        // defines no dataset named "Tache" for it to use.
        const std::string bandes = R"(<MasterData Height="5" DataSet="Intervention"/>)" +
                                   std::string(dataSets.find("Master=") != std::string::npos
                                                   ? R"(<DetailData Height="5" DataSet="Tache"/>)"
                                                   : "");
        Charge(dataSets, bandes);
        try {
            // The load has already succeeded by this point: a template naming an unknown field is
            // refused only at the run, when it meets the fields of the table.
            report_.Prepare(true);
            ADD_FAILURE() << raison << " ran";
        } catch (const EReportTemplate& e) {
            // Only the start of the message is fixed, so that one check serves the order clause
            // and both ends of a link.
            EXPECT_THAT(e.what(), ::testing::StartsWith("Format d'état non reconnu : champ inconnu"))
                << raison;
        }
    }
}

} // namespace
} // namespace ardela::session
