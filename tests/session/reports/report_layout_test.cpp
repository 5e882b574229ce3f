// The layout of a template without a base: the display formats of the values, and a sum that
// meets a field of no amount.
#include "session/reports/report_layout.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/money.h"
#include "session/reports/report_dataset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ardela::session {
namespace {

using foundation::Money;
using foundation::Value;

// The one text of the title, its value given as the variable V.
std::string Titre(const std::string& attributs, const Value& valeur)
{
    const ReportTemplate t = ReadReportTemplate(
        R"(<Report><Variables><Variable Name="V"/></Variables><Bands><ReportTitle Height="5"><Text )" +
        attributs + ">[V]</Text></ReportTitle></Bands></Report>");
    ReportLayoutInput input;
    input.Template = &t;
    input.Variables["V"] = valeur;
    const PreparedReport report = LayoutReport(input);
    return report.Pages.at(0).Objects.at(0).Content;
}

TEST(ReportLayout, AValueTakesTheDisplayFormatOfItsTextWhenItCan)
{
    const std::string numerique = R"(DisplayFormatKind="Numeric" DisplayFormat="# ##0.00")";
    const std::string date = R"(DisplayFormatKind="Date" DisplayFormat="dd/mm/yyyy")";
    struct Cas {
        std::string attributs;
        Value valeur;
        std::string texte;
    };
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
    const ReportTemplate t = ReadReportTemplate(
        R"(<Report><DataSets><Query Name="Q"><SQL>SELECT 1</SQL></Query></DataSets><Bands>)"
        R"(<MasterData Height="5" DataSet="Q"/><ReportSummary Height="5"><Text>[SUM(Q."Nom")]</Text></ReportSummary>)"
        R"(</Bands></Report>)");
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
    input.Query = [&](const std::string&) -> TfrxQDQuery& { return query; };
    EXPECT_THROW(LayoutReport(input), EReportTemplate);
}

} // namespace
} // namespace ardela::session
