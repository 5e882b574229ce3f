// The reader of the report templates: what it takes from a whole template, and the refusal of
// every text that is not one, in the system's words.
#include "session/reports/report_template.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::session {
namespace {

std::string Etat(const std::string& dataSets, const std::string& bandes, const std::string& page = {})
{
    return "<Report Name=\"Essai\">" + page + "<DataSets>" + dataSets +
           "</DataSets><Variables><Variable "
           "Name=\"Titre\" Value=\"Bilan\"/></Variables><Bands>" +
           bandes + "</Bands></Report>";
}

const std::string kQuery = R"(<Query Name="Facture"><SQL>SELECT 1</SQL></Query>)";

TEST(ReportTemplate, AWholeTemplateGivesItsPageDataSetsBandsAndObjects)
{
    const ReportTemplate t = ReadReportTemplate(Etat(
        kQuery + R"(<Query Name="Ligne" Master="Facture" CanExport="1"><SQL>SELECT :ID</SQL>)"
                 R"(<Parameter Name="ID" Field="ID"/></Query>)",
        R"(<MasterData Height="6" DataSet="Facture"><Text Left="5" Width="20" Height="6" Bold="1" )"
        R"(Alignment="Right" DisplayFormatKind="Numeric" DisplayFormat="0.00">[Titre] [Facture."N° de facture"]</Text>)"
        R"(<Image Width="5" Height="5">aGVs
bG8=</Image><Line Width="190"/></MasterData>)",
        R"(<Page Width="210" Height="297" Orientation="Landscape" LeftMargin="15"/>)"));
    EXPECT_EQ(t.Name, "Essai");
    EXPECT_DOUBLE_EQ(t.PageWidth, 297) << "a landscape page lies on its long side";
    EXPECT_DOUBLE_EQ(t.PageHeight, 210);
    EXPECT_DOUBLE_EQ(t.LeftMargin, 15);
    ASSERT_EQ(t.DataSets.size(), 2u);
    EXPECT_EQ(t.DataSets[1].Master, "Facture");
    ASSERT_EQ(t.DataSets[1].Parameters.size(), 1u);
    EXPECT_EQ(t.DataSets[1].Parameters[0].Field, "ID");
    EXPECT_TRUE(t.DataSets[1].CanExport);
    const ReportBandDef* master = t.Band(ReportBandKind::MasterData);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->Objects.size(), 3u);
    const ReportObjectDef& texte = master->Objects[0];
    EXPECT_TRUE(texte.Object.Bold);
    EXPECT_EQ(texte.Object.Alignment, ReportAlignment::Right);
    EXPECT_EQ(texte.FormatKind, DisplayFormatKind::Numeric);
    EXPECT_EQ(master->Objects[1].Object.Content, "hello") << "the line break inside the base64 is skipped";
    EXPECT_EQ(master->Objects[2].Object.Kind, ReportObjectKind::Line);
    const auto parts = SplitMemo(texte.Object.Content);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Expression->Type, ReportExpression::Kind::Variable);
    EXPECT_EQ(parts[1].Literal, " ");
    EXPECT_EQ(parts[2].Expression->DataSet, "Facture");
    EXPECT_EQ(parts[2].Expression->Name, "N° de facture") << "a field name is what stands between its quotes";
}

TEST(ReportTemplate, AMemoryDatasetNamesItsTableAndItsOrderAndLinksToItsMasterAsAQuery)
{
    const ReportTemplate t = ReadReportTemplate(Etat(
        kQuery + R"(<Memory Name="Intervention" CanExport="1" OrderClause="Date desc, ID">)"
                 R"(<SQL>SELECT 1</SQL></Memory>)"
                 R"(<Memory Name="Tache" TableName="TableTache" Master="Intervention" ShowFilterDialog="1">)"
                 R"(<Parameter Name="IdIntervention" Field="ID"/></Memory>)",
        ""));
    ASSERT_EQ(t.DataSets.size(), 3u);
    const ReportDataSetDef& intervention = t.DataSets[1];
    EXPECT_EQ(intervention.Kind, ReportDataSetKind::Memory);
    EXPECT_EQ(intervention.TableName, "Intervention") << "the table is handed under the dataset's name";
    EXPECT_EQ(intervention.OrderClause, "Date desc, ID");
    EXPECT_TRUE(intervention.CanExport);
    EXPECT_TRUE(intervention.SQL.empty()) << "a memory dataset runs no SQL";
    const ReportDataSetDef& tache = t.DataSets[2];
    EXPECT_EQ(tache.TableName, "TableTache");
    EXPECT_EQ(tache.Master, "Intervention");
    ASSERT_EQ(tache.Parameters.size(), 1u);
    EXPECT_EQ(tache.Parameters[0].Name, "IdIntervention");
    EXPECT_FALSE(tache.ShowFilterDialog) << "its rows are the caller's: nothing to pre-filter";
    EXPECT_EQ(t.DataSets[0].Kind, ReportDataSetKind::Query);
}

TEST(ReportTemplate, WhatIsNotAWholeTemplateIsRefusedInTheSystemsWords)
{
    const std::string master = R"(<MasterData Height="5" DataSet="Facture"/>)";
    struct Cas {
        std::string texte;
        std::string raison;
    };
    for (const auto& [texte, raison] : {
             Cas{"", "no element"},
             Cas{"ceci n'est pas un état", "not XML"},
             Cas{"<Report><Page", "cut short"},
             Cas{"<Etat/>", "another root"},
             Cas{Etat(kQuery, "<Inconnue/>"), "an unknown band"},
             Cas{Etat(kQuery, master + master), "a band twice"},
             Cas{Etat(kQuery, R"(<MasterData DataSet="Absent"/>)"), "a band over no dataset"},
             Cas{Etat(kQuery, R"(<DetailData DataSet="Facture"/>)"), "a detail without master band"},
             Cas{Etat(kQuery, master + R"(<GroupFooter/>)"), "a group footer without header"},
             Cas{Etat(kQuery, master + R"(<GroupHeader/>)"), "a group without condition"},
             Cas{Etat(kQuery, master + R"(<DetailData DataSet="Facture"/>)"),
                 "a detail not bound to the master"},
             Cas{Etat(kQuery + kQuery, master), "a dataset twice"},
             Cas{Etat(R"(<Query><SQL>SELECT 1</SQL></Query>)", ""), "a dataset without name"},
             Cas{Etat(R"(<Table Name="T"/>)", ""), "a dataset of another kind"},
             Cas{Etat(R"(<Query Name="../../Facture"/>)", ""), "a dataset named as a path"},
             Cas{Etat(R"(<Query Name="Lignes de facture"/>)", ""), "a dataset name with blanks"},
             Cas{Etat(R"(<Query Name="L" Master="Facture"/>)" + kQuery, ""), "a master declared after"},
             Cas{Etat(R"(<Query Name="L"><Parameter Name="A" Field="B"/></Query>)", ""),
                 "parameters, no master"},
             Cas{Etat(kQuery, R"(<MasterData Height="-1" DataSet="Facture"/>)"), "a negative height"},
             Cas{Etat(kQuery, R"(<MasterData Height="300" DataSet="Facture"/>)"),
                 "a band taller than the page"},
             Cas{Etat(kQuery, R"(<MasterData Height="1e999" DataSet="Facture"/>)"), "an infinite height"},
             Cas{Etat(kQuery, R"(<MasterData Height="5mm" DataSet="Facture"/>)"), "a number with a unit"},
             Cas{Etat(kQuery, "", R"(<Page Width="0"/>)"), "a page of no width"},
             Cas{Etat(kQuery, "", R"(<Page Orientation="Diagonale"/>)"), "an unknown orientation"},
             Cas{Etat(kQuery, "", R"(<Page Height="20" TopMargin="10" BottomMargin="10"/>)"),
                 "no room inside"},
             Cas{Etat(kQuery, R"(<ReportTitle><Cercle/></ReportTitle>)"), "an unknown object"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text Bold="peut-être"/></ReportTitle>)"),
                 "a Boolean of no kind"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text FontSize="0"/></ReportTitle>)"), "a font of no size"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text DisplayFormatKind="Numeric"/></ReportTitle>)"),
                 "a format kind without format"},
             Cas{Etat(kQuery, R"(<ReportTitle><Image>pas%base64</Image></ReportTitle>)"),
                 "an image not base64"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text>[Titre</Text></ReportTitle>)"), "an unclosed expression"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text>[Absent."Nom"]</Text></ReportTitle>)"),
                 "an unknown dataset"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text>[Inconnue]</Text></ReportTitle>)"),
                 "an unknown variable"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text>[SUM(Titre)]</Text></ReportTitle>)"),
                 "a sum of no field"},
             Cas{Etat(kQuery, R"(<ReportTitle><Text>[1 + 2]</Text></ReportTitle>)"),
                 "an expression of no form"},
             Cas{Etat(R"(<Memory Name="T" TableName=" "/>)", ""), "a memory dataset bound to no name"},
             Cas{Etat(R"(<Memory Name="T" OrderClause="Nom; DROP"/>)", ""), "an order of no form"},
             Cas{Etat(R"(<Memory Name="T" OrderClause="Nom haut"/>)", ""), "an order of no direction"},
             Cas{Etat(R"(<Memory Name="T" OrderClause="Nom,"/>)", ""), "an order with an empty part"},
             Cas{Etat(R"(<Memory Name="T" Master="Absent"/>)", ""), "a memory dataset of no master"},
             Cas{Etat(R"(<Memory Name="T"><Parameter Name="A" Field="B"/></Memory>)", ""),
                 "memory parameters, no master"},
         }) {
        try {
            ReadReportTemplate(texte);
            ADD_FAILURE() << raison << " was read";
        } catch (const EReportTemplate& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Format d'état non reconnu : ", 0), 0u)
                << raison << ": " << e.what();
        }
    }
}

} // namespace
} // namespace ardela::session
