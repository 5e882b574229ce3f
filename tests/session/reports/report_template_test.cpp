// The reader of the report templates: what it takes from a whole template, and the refusal of
// every text that is not one, in the system's words.
#include "session/reports/report_template.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::session {
namespace {

// Wraps the fragments in a report that always declares the variable Titre with the value "Bilan".
// The fragments go in unescaped, so a test can pass broken content on purpose. Without a page
// argument there is no Page element, and the reader's default page applies.
std::string Etat(const std::string& dataSets, const std::string& bandes, const std::string& page = {})
{
    return "<Report Name=\"Essai\">" + page + "<DataSets>" + dataSets +
           "</DataSets><Variables><Variable "
           "Name=\"Titre\" Value=\"Bilan\"/></Variables><Bands>" +
           bandes + "</Bands></Report>";
}

// The valid dataset that most templates below share, so that bands and masters have a name to
// refer to.
const std::string kQuery = R"(<Query Name="Facture"><SQL>SELECT 1</SQL></Query>)";

TEST(ReportTemplate, AWholeTemplateGivesItsPageDataSetsBandsAndObjects)
{
    // Ligne names Facture as its master and binds its SQL parameter :ID to the master's field ID.
    // The image's base64 is cut by a real line break in the raw string: "aGVs" gives "hel" and
    // "bG8=" gives "lo".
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
    // Band gives a pointer, so it is checked against null before its objects are read.
    const ReportBandDef* master = t.Band(ReportBandKind::MasterData);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->Objects.size(), 3u);
    const ReportObjectDef& texte = master->Objects[0];
    EXPECT_TRUE(texte.Object.Bold);
    EXPECT_EQ(texte.Object.Alignment, ReportAlignment::Right);
    EXPECT_EQ(texte.FormatKind, DisplayFormatKind::Numeric);
    EXPECT_EQ(master->Objects[1].Object.Content, "hello") << "the line break inside the base64 is skipped";
    EXPECT_EQ(master->Objects[2].Object.Kind, ReportObjectKind::Line);
    // The memo "[Titre] [Facture."N° de facture"]" splits into three parts: a variable, the single
    // blank between the brackets, and a field. That blank has to survive as a part of its own, or
    // the two values would be printed joined.
    const auto parts = SplitMemo(texte.Object.Content);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Expression->Type, ReportExpression::Kind::Variable);
    EXPECT_EQ(parts[1].Literal, " ");
    EXPECT_EQ(parts[2].Expression->DataSet, "Facture");
    EXPECT_EQ(parts[2].Expression->Name, "N° de facture") << "a field name is what stands between its quotes";
}

TEST(ReportTemplate, AMemoryDatasetNamesItsTableAndItsOrderAndLinksToItsMasterAsAQuery)
{
    // Datasets keep the order of the document: the query is at 0, Intervention at 1 and Tache at
    // 2. Intervention has no TableName and carries an SQL element, Tache asks for a filter dialog;
    // what becomes of these three points is checked below.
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
    // A valid band by itself. The cases add one wrong thing beside it, or repeat it, so that the
    // refusal comes from the addition.
    const std::string master = R"(<MasterData Height="5" DataSet="Facture"/>)";
    // raison only labels a failure in the test's output; it is not compared with the message of
    // the exception.
    struct Cas {
        std::string texte;
        std::string raison;
    };
    // The cases go from texts that are not XML, through datasets, bands, page and objects, to
    // memory datasets. Some turn on order or on a limit: L names Facture as master before Facture
    // is declared, and a page 20 high with margins of 10 and 10 has 20 - 10 - 10 = 0 left for its
    // body.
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
        // A try block is used rather than EXPECT_THROW because the message has to be read too. If
        // nothing is thrown, ADD_FAILURE records it and the loop goes on to the next case; an
        // exception of another type is not caught here and ends the test as failed.
        try {
            ReadReportTemplate(texte);
            ADD_FAILURE() << raison << " was read";
        } catch (const EReportTemplate& e) {
            // rfind with position 0 can only match at the very start, so a result of 0 means that
            // the message begins with this prefix. What follows the prefix is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Format d'état non reconnu : ", 0), 0u)
                << raison << ": " << e.what();
        }
    }
}

// The writer's text: read back it gives every field it was written from, and written again the
// same bytes, also for the values an XML text bends (blanks alone, line breaks in an attribute,
// a carriage return, markup characters).
TEST(ReportTemplateWriter, WhatItWritesReadsBackToTheSameTemplateAndTheSameBytes)
{
    // memo is written as the text of an element and valeurVariable as an attribute. XML treats the
    // two differently, so a case tries both.
    struct Cas {
        const char* nom;
        std::string memo;
        std::string valeurVariable;
    };
    // An XML parser turns a raw line break or tab in an attribute into a blank, and a raw carriage
    // return in a text into a line feed. Such characters come back unchanged only if the writer
    // puts them down as character references. The blanks case fails if a text of blanks is dropped
    // or trimmed.
    const Cas cas[] = {
        {"plain", "Total [SUM(Facture.\"Montant\")]", "Bilan"},
        {"blanks alone", "   ", " "},
        {"markup", "a < b & c > d \"q\" 'a'", "<&>\"'"},
        {"line breaks", "ligne 1\nligne 2\n", "a\nb\tc"},
        {"carriage return", "a\r\nb\rc", "x\ry"},
        {"accents", "Reçu n° [Facture.\"N° de facture\"] — été", "Année"},
    };
    for (const Cas& c : cas) {
        // Adds the case's name to any failure in this pass of the loop, as the checks below do not
        // print it.
        SCOPED_TRACE(c.nom);
        ReportTemplate t;
        t.Name = "Essai & co";
        // The page is already wider than high; reading it back must not turn the sides round.
        t.PageWidth = 297;
        t.PageHeight = 210.5;
        t.LeftMargin = 12.25;
        ReportDataSetDef facture;
        facture.Name = "Facture";
        facture.SQL = "SELECT ID, Montant FROM Saisie WHERE Montant <> 0";
        facture.ShowFilterDialog = true;
        facture.NomEtat = "Facture";
        ReportDataSetDef ligne;
        ligne.Kind = ReportDataSetKind::Memory;
        ligne.Name = "Ligne";
        ligne.TableName = "TableLigne";
        ligne.OrderClause = "Date desc";
        // Facture has to come before this dataset in the list, since the reader refuses a master
        // declared later. The parameter below depends on the master too: without one it would be
        // refused.
        ligne.Master = "Facture";
        ligne.Parameters = {{"IDFacture", "ID"}};
        ligne.CanExport = true;
        t.DataSets = {facture, ligne};
        t.Variables = {{"Titre", c.valeurVariable}};
        t.Script = "x = 1\n";
        ReportBandDef titre;
        titre.Kind = ReportBandKind::ReportTitle;
        titre.Height = 20;
        ReportObjectDef texte;
        texte.Object.Content = c.memo;
        texte.Object.Left = 0.1;
        // A third has no finite decimal form. A writer that rounded to a few digits would give
        // back another width, which the comparison below would show.
        texte.Object.Width = 1.0 / 3;
        texte.Object.Height = 5;
        texte.Object.Bold = true;
        texte.Object.WordWrap = false;
        texte.Object.Alignment = ReportAlignment::Justify;
        texte.Object.Color = "#FF0000";
        // The kind and its format go together: the reader refuses a Numeric kind that has no
        // format.
        texte.FormatKind = DisplayFormatKind::Numeric;
        texte.DisplayFormat = "#,##0.00";
        ReportObjectDef image;
        image.Object.Kind = ReportObjectKind::Image;
        // The length is given because the bytes hold a zero: built from the literal alone, the
        // string would end after the four bytes "\x89PNG" and lose the last two. Such bytes cannot
        // stand in an XML text as they are, so the case also shows that the image is encoded on
        // writing and decoded on reading.
        image.Object.Content = std::string("\x89PNG\0\xff", 6);
        image.Object.Width = 10;
        image.Object.Height = 10;
        ReportObjectDef cadre;
        cadre.Object.Kind = ReportObjectKind::Frame;
        cadre.Object.BorderWidth = 0.5;
        titre.Objects = {texte, image, cadre};
        ReportBandDef master;
        master.Kind = ReportBandKind::MasterData;
        master.Height = 6;
        master.DataSet = "Facture";
        ReportBandDef groupe;
        groupe.Kind = ReportBandKind::GroupHeader;
        groupe.Height = 6;
        // A group header must have a condition, or the reader would refuse the written text.
        groupe.Condition = "ID";
        // The checks below rely on this order: title at 0, group header at 1, master band at 2.
        // The header stands before the band whose rows it groups.
        t.Bands = {titre, groupe, master};

        const std::string ecrit = WriteReportTemplate(t);
        const ReportTemplate lu = ReadReportTemplate(ecrit);
        // Writing what was read must give the same bytes. This also catches a change in fields
        // that the checks below do not look at, provided that they are written.
        EXPECT_EQ(WriteReportTemplate(lu), ecrit);
        EXPECT_EQ(lu.Name, t.Name);
        EXPECT_DOUBLE_EQ(lu.PageWidth, 297) << "the sides stay as they are";
        EXPECT_DOUBLE_EQ(lu.PageHeight, 210.5);
        EXPECT_DOUBLE_EQ(lu.LeftMargin, 12.25);
        ASSERT_EQ(lu.DataSets.size(), 2U);
        EXPECT_EQ(lu.DataSets[0].SQL, facture.SQL);
        EXPECT_TRUE(lu.DataSets[0].ShowFilterDialog);
        EXPECT_EQ(lu.DataSets[1].Kind, ReportDataSetKind::Memory);
        EXPECT_EQ(lu.DataSets[1].TableName, "TableLigne");
        EXPECT_EQ(lu.DataSets[1].OrderClause, "Date desc");
        ASSERT_EQ(lu.DataSets[1].Parameters.size(), 1U);
        EXPECT_EQ(lu.DataSets[1].Parameters[0].Name, "IDFacture");
        EXPECT_TRUE(lu.DataSets[1].CanExport);
        ASSERT_EQ(lu.Variables.size(), 1U);
        // The attribute's value must come back with its blanks, line breaks and tabs as they were.
        EXPECT_EQ(lu.Variables[0].Value, c.valeurVariable);
        EXPECT_EQ(lu.Script, t.Script);
        ASSERT_EQ(lu.Bands.size(), 3U);
        EXPECT_EQ(lu.Bands[1].Condition, "ID");
        EXPECT_EQ(lu.Bands[2].DataSet, "Facture");
        ASSERT_EQ(lu.Bands[0].Objects.size(), 3U);
        const ReportObjectDef& relu = lu.Bands[0].Objects[0];
        EXPECT_EQ(relu.Object.Content, c.memo);
        EXPECT_DOUBLE_EQ(relu.Object.Width, 1.0 / 3) << "a number keeps every digit";
        EXPECT_TRUE(relu.Object.Bold);
        EXPECT_FALSE(relu.Object.WordWrap);
        EXPECT_EQ(relu.Object.Alignment, ReportAlignment::Justify);
        EXPECT_EQ(relu.Object.Color, "#FF0000");
        EXPECT_EQ(relu.FormatKind, DisplayFormatKind::Numeric);
        EXPECT_EQ(relu.DisplayFormat, "#,##0.00");
        // The contents are compared as whole strings, so the zero byte and what follows it count.
        EXPECT_EQ(lu.Bands[0].Objects[1].Object.Content, image.Object.Content);
        EXPECT_DOUBLE_EQ(lu.Bands[0].Objects[2].Object.BorderWidth, 0.5);
    }
}

// A label sheet: its columns and the sizes that script calls give are written back as they were
// read; what an editor sets becomes a number, and the calls of the others follow the bands and
// objects it inserts and erases.
TEST(ReportTemplateWriter, LabelLayoutsAndSizesGivenByScriptCallsAreWrittenAsRead)
{
    // Seven sizes are calls here: PaperSize, LeftMargin, the band's Height, Columns and ColumnGap,
    // the first text's Left and the second's FontSize. The other sizes are plain numbers, so both
    // forms stand side by side in the same elements.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Etiquettes">
  <Page Width="210" Height="297" PaperSize="[Papier()]" LeftMargin="[M1]" TopMargin="5" RightMargin="5" BottomMargin="5"/>
  <DataSets><Memory Name="P" TableName="T"/></DataSets>
  <Bands>
    <MasterData Height="[H]" DataSet="P" Columns="[NBC]" ColumnWidth="63.5" ColumnGap="[E1]" RowGap="2" StartNewPage="1">
      <Text Left="[Z1]" Top="1" Width="60" Height="5">[P."Nom"]</Text>
      <Text Left="1" Top="7" Width="60" Height="5" FontSize="[FS]">x</Text>
    </MasterData>
  </Bands>
</Report>)";
    // The layout of the hand-written text is not compared with the output. It is read and written
    // once, and only that result has to stay the same when it is read and written again.
    const std::string ecrit = WriteReportTemplate(ReadReportTemplate(xml));
    ReportTemplate lu = ReadReportTemplate(ecrit);
    EXPECT_EQ(WriteReportTemplate(lu), ecrit);
    EXPECT_EQ(lu.Geometry.size(), 7U);
    // The list mixes calls, which must keep their brackets, with plain sizes, which must not gain
    // any.
    for (const char* attendu : {"PaperSize=\"[Papier()]\"", "LeftMargin=\"[M1]\"", "Height=\"[H]\"",
                                "Columns=\"[NBC]\"", "ColumnWidth=\"63.5\"", "ColumnGap=\"[E1]\"",
                                "RowGap=\"2\"", "StartNewPage=\"1\"", "Left=\"[Z1]\"", "FontSize=\"[FS]\""}) {
        EXPECT_NE(ecrit.find(attendu), std::string::npos) << attendu << "\n" << ecrit;
    }

    // the first text moved by hand: its place is a number; the other keeps its call
    FixeGeometrie(lu, 0, 0, {"Left", "Top"});
    // The number is set in the object itself, while the call was kept apart in Geometry and has
    // just been dropped by FixeGeometrie. Top had no call, so naming it there changes nothing in
    // the count: seven calls become six.
    lu.Bands[0].Objects[0].Object.Left = 3;
    std::string apres = WriteReportTemplate(lu);
    EXPECT_EQ(apres.find("[Z1]"), std::string::npos);
    EXPECT_NE(apres.find("<Text Left=\"3\""), std::string::npos) << apres;
    // the first text erased: the call of the second follows it to its new place
    lu.Bands[0].Objects.erase(lu.Bands[0].Objects.begin());
    // The indexes are those of the erased object: band 0, object 0. Calls are tied to positions,
    // so FS has to pass from object 1 to object 0; otherwise it would point at an object that is
    // no longer there.
    GeometrieSupprimee(lu, 0, 0);
    // a title band inserted before the master band: the master's calls follow it
    ReportBandDef titre;
    titre.Kind = ReportBandKind::ReportTitle;
    titre.Height = 10;
    lu.Bands.insert(lu.Bands.begin(), titre);
    // The index is the place where the new band now stands. The calls of the master band, and that
    // of its text, pass from band 0 to band 1; without this step H would be taken for the title's
    // height.
    GeometrieBandeInseree(lu, 0);
    apres = WriteReportTemplate(lu);
    const ReportTemplate relu = ReadReportTemplate(apres);
    ASSERT_EQ(relu.Bands.size(), 2U);
    EXPECT_DOUBLE_EQ(relu.Bands[0].Height, 10) << "the title's height is its own number";
    EXPECT_NE(apres.find("<MasterData Height=\"[H]\""), std::string::npos) << apres;
    EXPECT_NE(apres.find("FontSize=\"[FS]\""), std::string::npos) << apres;
    // Of the seven calls only Z1 is gone: PaperSize, M1, H, NBC, E1 and FS are left.
    EXPECT_EQ(relu.Geometry.size(), 6U);
    // the master band erased: its calls go with it, the page's stay
    lu.Bands.erase(lu.Bands.begin() + 1);
    // The object index -1 means the band as a whole. H, NBC, E1 and its text's FS go, which takes
    // the six calls down to two, PaperSize and LeftMargin.
    GeometrieSupprimee(lu, 1, -1);
    EXPECT_EQ(lu.Geometry.size(), 2U);
}

TEST(ReportTemplateWriter, TheEmptyReportWritesItsPageAndNothingElse)
{
    // The built-in empty report goes through the reader and the writer before it is checked, so
    // the assertions are about the writer's text and not the built-in one.
    const std::string ecrit = WriteReportTemplate(ReadReportTemplate(EmptyReportTemplate()));
    const ReportTemplate lu = ReadReportTemplate(ecrit);
    EXPECT_EQ(lu.Name, "Page1");
    EXPECT_TRUE(lu.DataSets.empty());
    EXPECT_TRUE(lu.Bands.empty());
    // The search is for the opening of the tag, so even an empty DataSets element would fail. The
    // next check asks that the text begin with the XML declaration, with nothing before it.
    EXPECT_EQ(ecrit.find("<DataSets"), std::string::npos);
    EXPECT_EQ(ecrit.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0U);
}

} // namespace
} // namespace ardela::session
