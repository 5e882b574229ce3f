// The layout of a template without a base: the display formats of the values, a sum that
// meets a field of no amount, labels in columns and sizes given by script calls.
#include "session/reports/report_layout.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/money.h"
#include "session/reports/report_dataset.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace ardela::session {
namespace {

using foundation::Money;
using foundation::Value;

// The one text of the title, its value given as the variable V.
std::string Titre(const std::string& attributs, const Value& valeur)
{
    // The attributes go into the Text tag as raw text, so a caller must pass well-formed XML
    // attributes or an empty string. V is declared without a value; the one to be shown comes from
    // input.Variables, by the same name.
    const ReportTemplate t = ReadReportTemplate(
        R"(<Report><Variables><Variable Name="V"/></Variables><Bands><ReportTitle Height="5"><Text )" +
        attributs + ">[V]</Text></ReportTitle></Bands></Report>");
    ReportLayoutInput input;
    input.Template = &t;
    input.Variables["V"] = valeur;
    const PreparedReport report = LayoutReport(input);
    // at() throws when the layout gives no page or no object, so a wrong layout fails the test
    // instead of reading past the end of a vector.
    return report.Pages.at(0).Objects.at(0).Content;
}

TEST(ReportLayout, AValueTakesTheDisplayFormatOfItsTextWhenItCan)
{
    // The blank here is a literal character of the picture, whereas the comma of "#,##0.00" asks
    // for thousands groups. 1234567.89 shows the difference: the first gives "1234 567,89", one
    // blank before the last three digits, the second "1 234 567,89".
    const std::string numerique = R"(DisplayFormatKind="Numeric" DisplayFormat="# ##0.00")";
    const std::string date = R"(DisplayFormatKind="Date" DisplayFormat="dd/mm/yyyy")";
    struct Cas {
        std::string attributs;
        Value valeur;
        std::string texte;
    };
    // The literal blank stays even when no digit stands before it, hence " 7,00". A text that
    // reads as a number, "12,5", is formatted as one; a text that does not, "sans montant" or
    // "jamais", comes through unchanged, and null gives an empty text.
    for (const auto& [attributs, valeur, texte] : {
             // a blank of the picture stands once where it is written, as the platform writes it
             Cas{numerique, Value(Money::FromCents(123456789)), "1234 567,89"},
             Cas{R"(DisplayFormatKind="Numeric" DisplayFormat="#,##0.00")",
                 Value(Money::FromCents(123456789)), "1 234 567,89"},
             Cas{numerique, Value(Money::FromRaw(5)), " 0,00"},
             Cas{numerique, Value(std::int64_t{7}), " 7,00"},
             Cas{numerique, Value("12,5"), " 12,50"},
             Cas{numerique, Value("sans montant"), "sans montant"},
             Cas{numerique, Value::Null(), ""},
             Cas{date, Value(foundation::EncodeDate(2024, 3, 9)), "09/03/2024"},
             Cas{date, Value("jamais"), "jamais"},
             Cas{"", Value("tel quel"), "tel quel"},
         }) {
        EXPECT_EQ(Titre(attributs, valeur), texte) << attributs << " " << valeur.ToText();
    }
}

TEST(ReportLayout, ASumOverAFieldOfNoAmountStopsTheRun)
{
    // Reading stands outside the EXPECT_THROW: the template itself is well formed and must be
    // accepted. Only the layout, once the rows are there, can find that Nom holds text.
    const ReportTemplate t = ReadReportTemplate(
        R"(<Report><DataSets><Query Name="Q"><SQL>SELECT 1</SQL></Query></DataSets><Bands>)"
        R"(<MasterData Height="5" DataSet="Q"/><ReportSummary Height="5"><Text>[SUM(Q."Nom")]</Text></ReportSummary>)"
        R"(</Bands></Report>)");
    // The callback takes the place of the database: it ignores its arguments and hands over a
    // table in memory. The field is defined before Open, and the row is written between Append and
    // Post.
    TfrxQDQuery query(t.DataSets[0], [](const std::string&, const std::string&, const std::string&,
                                        const data::TQDParams&, std::string&) {
        auto table = std::make_unique<data::TQDMemoryTable>();
        table->AddFieldDef("Nom", data::TFieldType::ftString, 20);
        table->Open();
        table->Append();
        table->SetFieldValue("Nom", Value("Durand"));
        table->Post();
        return table;
    });
    ReportLayoutInput input;
    input.Template = &t;
    // The return type is spelled out because a lambda without it would return a TfrxQDQuery by
    // value instead of a reference to the local query.
    input.Query = [&](const std::string&) -> TfrxQDQuery& { return query; };
    EXPECT_THROW(LayoutReport(input), EReportTemplate);
}

// A query of n rows of one field "Nom", "N1" to "Nn".
TfrxQDQuery Lignes(const ReportDataSetDef& def, int n)
{
    // n is captured by value because the callback is run after this function has returned; a
    // captured reference would dangle by then.
    return TfrxQDQuery(def, [n](const std::string&, const std::string&, const std::string&,
                                const data::TQDParams&, std::string&) {
        auto table = std::make_unique<data::TQDMemoryTable>();
        table->AddFieldDef("Nom", data::TFieldType::ftString, 20);
        table->Open();
        // The count starts at 1, so the text of a row is its rank; with n at 0 the table is open
        // and empty.
        for (int i = 1; i <= n; ++i) {
            table->Append();
            table->SetFieldValue("Nom", Value("N" + std::to_string(i)));
            table->Post();
        }
        return table;
    });
}

// The body is 297 - 7 - 60 = 230 mm high, and four rows take 4 * 50 + 3 * 10 = 230, an exact fit.
// A gap counted after the last row too would ask for 240 and leave only three rows to a page.
TEST(ReportLayout, LabelsFillTheirColumnsThenTheirRowsThenTheNextPage)
{
    // 3 across, 4 down: 30 wide, 20 apart; 50 high, 10 apart; 230 mm of page body hold 4 rows
    const ReportTemplate t = ReadReportTemplate(
        R"(<Report><Page Width="210" Height="297" LeftMargin="5" TopMargin="7" RightMargin="5" BottomMargin="60"/>)"
        R"(<DataSets><Query Name="Q"><SQL>SELECT 1</SQL></Query></DataSets><Bands>)"
        R"(<MasterData Height="50" DataSet="Q" Columns="3" ColumnWidth="30" ColumnGap="20" RowGap="10">)"
        R"(<Text Left="2" Top="3" Width="20" Height="5">[Q."Nom"]</Text></MasterData></Bands></Report>)");
    TfrxQDQuery query = Lignes(t.DataSets[0], 14);
    ReportLayoutInput input;
    input.Template = &t;
    input.Query = [&](const std::string&) -> TfrxQDQuery& { return query; };
    const PreparedReport report = LayoutReport(input);
    // 14 labels over pages of 3 * 4 = 12 leave 2 for the second page. These are ASSERTs because
    // the loop below indexes the pages and objects without a check.
    ASSERT_EQ(report.Pages.size(), 2U);
    ASSERT_EQ(report.Pages[0].Objects.size(), 12U);
    ASSERT_EQ(report.Pages[1].Objects.size(), 2U);
    struct Cas {
        std::size_t page, objet;
        const char* texte;
        double left, top;
    };
    // Left is margin 5 + column * (30 + 20) + 2, the text's own offset; top is 7 + row * (50 + 10)
    // + 3. N12 is in column 2, row 3: 5 + 100 + 2 = 107 and 7 + 180 + 3 = 190. N13 starts again at
    // the first place of the next page.
    for (const Cas& c :
         {Cas{0, 0, "N1", 7, 10}, Cas{0, 1, "N2", 57, 10}, Cas{0, 2, "N3", 107, 10}, Cas{0, 3, "N4", 7, 70},
          Cas{0, 11, "N12", 107, 190}, Cas{1, 0, "N13", 7, 10}, Cas{1, 1, "N14", 57, 10}}) {
        const ReportObject& o = report.Pages[c.page].Objects[c.objet];
        EXPECT_EQ(o.Content, c.texte);
        EXPECT_DOUBLE_EQ(o.Left, c.left) << c.texte;
        EXPECT_DOUBLE_EQ(o.Top, c.top) << c.texte;
    }
}

TEST(ReportLayout, EachRowOfAnEnvelopeStartsAPage)
{
    // The band is 1 mm high on a page of 110 mm, so it is StartNewPage that parts the rows, not a
    // lack of room. The text lies at 50 mm, well below its band's height, and must keep that
    // place.
    const ReportTemplate t = ReadReportTemplate(
        R"(<Report><Page PaperSize="27" Orientation="Landscape" LeftMargin="0" TopMargin="0" RightMargin="0")"
        R"( BottomMargin="0"/><DataSets><Query Name="Q"><SQL>SELECT 1</SQL></Query></DataSets><Bands>)"
        R"(<MasterData Height="1" DataSet="Q" StartNewPage="1"><Text Left="110" Top="50" Width="90" Height="5">)"
        R"([Q."Nom"]</Text></MasterData></Bands></Report>)");
    EXPECT_DOUBLE_EQ(t.PageWidth, 220) << "the DL envelope on its long side";
    EXPECT_DOUBLE_EQ(t.PageHeight, 110);
    TfrxQDQuery query = Lignes(t.DataSets[0], 3);
    ReportLayoutInput input;
    input.Template = &t;
    input.Query = [&](const std::string&) -> TfrxQDQuery& { return query; };
    const PreparedReport report = LayoutReport(input);
    ASSERT_EQ(report.Pages.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(report.Pages[i].Objects.size(), 1U);
        EXPECT_EQ(report.Pages[i].Objects[0].Content, "N" + std::to_string(i + 1));
        // With no top margin, the text's own offset is its place on the page, the same on the
        // three pages.
        EXPECT_DOUBLE_EQ(report.Pages[i].Objects[0].Top, 50);
    }
}

TEST(ReportLayout, SizesGivenByScriptCallsAreCheckedAsNumbersAre)
{
    // Seven sizes are given as calls in brackets: two of the page, three of the band and two of
    // the text. Width and Height of the page stay plain numbers.
    const std::string modele =
        R"(<Report><Page Width="210" Height="297" LeftMargin="[G('M3')]" TopMargin="[G('M1')]"/>)"
        R"(<DataSets><Query Name="Q"><SQL>SELECT 1</SQL></Query></DataSets><Bands>)"
        R"(<MasterData Height="[G('H')]" DataSet="Q" Columns="[G('NBC')]" ColumnWidth="[G('L')]">)"
        R"(<Text Left="1" Top="[G('T')]" Width="20" Height="5" FontSize="[G('F')]">x</Text></MasterData></Bands></Report>)";
    const ReportTemplate t = ReadReportTemplate(modele);
    EXPECT_TRUE(t.UsesScript());
    EXPECT_EQ(t.Geometry.size(), 7U);
    // The keys are the expressions without their brackets. The values mix numbers with texts, and
    // the texts use a comma in "7,25" and a point in "33.9"; both must be understood.
    std::map<std::string, foundation::Value> valeurs{
        {"G('M3')", Value("7,25")}, {"G('M1')", Value(12.5)}, {"G('H')", Value("33.9")},
        {"G('NBC')", Value("3")},   {"G('L')", Value(63.5)},  {"G('T')", Value(std::int64_t{4})},
        {"G('F')", Value("9")}};
    const auto script = [&](const std::string& e) { return valeurs.at(e); };
    // The resolved sizes come back in a new template; t is const and keeps its calls, which is
    // what lets the loop below resolve it again.
    const ReportTemplate r = ResolveGeometry(t, script);
    EXPECT_DOUBLE_EQ(r.LeftMargin, 7.25);
    EXPECT_DOUBLE_EQ(r.TopMargin, 12.5);
    EXPECT_DOUBLE_EQ(r.Bands[0].Height, 33.9);
    EXPECT_EQ(r.Bands[0].Columns, 3);
    EXPECT_DOUBLE_EQ(r.Bands[0].ColumnWidth, 63.5);
    EXPECT_DOUBLE_EQ(r.Bands[0].Objects[0].Object.Top, 4);
    EXPECT_DOUBLE_EQ(r.Bands[0].Objects[0].Object.FontSize, 9);
    struct Mauvais {
        const char* cle;
        Value valeur;
    };
    // The refused values are a fraction of a column, no column, a word, a band of 400 mm on a page
    // of 297, a margin of 205 on a width of 210, a font of 0.5 and a null.
    for (const Mauvais& m : {Mauvais{"G('NBC')", Value("2,5")}, Mauvais{"G('NBC')", Value("0")},
                             Mauvais{"G('H')", Value("trois")}, Mauvais{"G('H')", Value(400.0)},
                             Mauvais{"G('M3')", Value(205.0)}, Mauvais{"G('F')", Value(0.5)},
                             Mauvais{"G('T')", Value::Null()}}) {
        // A fresh copy for each case spoils one value and leaves the other six good, so the
        // refusal can only come from that one.
        auto copie = valeurs;
        copie[m.cle] = m.valeur;
        EXPECT_THROW(ResolveGeometry(t, [&](const std::string& e) { return copie.at(e); }), EReportTemplate)
            << m.cle << " " << m.valeur.ToText();
    }
    // These are refused at reading, before a script could run: columns on a page header, brackets
    // with no expression in them, and a paper size that is not a whole number.
    for (const char* mauvais : {R"(<Report><Bands><PageHeader Height="5" Columns="2"/></Bands></Report>)",
                                R"(<Report><Bands><ReportTitle Height="[]"/></Bands></Report>)",
                                R"(<Report><Page PaperSize="9.5"/></Report>)"}) {
        EXPECT_THROW(ReadReportTemplate(mauvais), EReportTemplate) << mauvais;
    }
}

} // namespace
} // namespace ardela::session
