// Hostile report templates: the reader either refuses one with its own exception or gives a
// template that the layout builds over a few rows (of its queries and of its memory datasets),
// refusing at most a field the rows lack. What it reads, written and read again, is written again
// to the same bytes.
#include "data/connection/qd_memory_table.h"
#include "foundation/text/text_case.h"
#include "session/reports/report_dataset.h"
#include "session/reports/report_layout.h"
#include "session/reports/report_template.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ardela;

// Two rows of an "ID" and a "Montant" for every query.
std::unique_ptr<data::TQDMemoryTable> Lignes(const std::string&, const std::string&, const std::string&,
                                             const data::TQDParams&, std::string&)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("ID", data::TFieldType::ftInteger);
    table->AddFieldDef("Montant", data::TFieldType::ftCurrency);
    table->Open();
    for (int i = 1; i <= 2; ++i) {
        table->Append();
        table->SetFieldValue("ID", foundation::Value(i));
        table->SetFieldValue("Montant", foundation::Value(foundation::Money::FromCents(i * 150)));
        table->Post();
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view texte(reinterpret_cast<const char*>(data), size);
    session::ReportTemplate report;
    try {
        report = session::ReadReportTemplate(texte);
    } catch (const session::EReportTemplate&) {
        return 0;
    }
    // the writer's text is read back whole, and its own text is its fixed point
    try {
        const std::string ecrit = session::WriteReportTemplate(report);
        if (session::WriteReportTemplate(session::ReadReportTemplate(ecrit)) != ecrit) {
            __builtin_trap();
        }
    } catch (const session::EReportTemplate&) {
        __builtin_trap();
    }
    // a memory dataset shows the same rows, handed under its table's name
    std::string sqlFinal;
    const auto table = Lignes({}, {}, {}, {}, sqlFinal);
    std::vector<std::unique_ptr<session::TfrxQDCustomDataset>> queries;
    for (const auto& def : report.DataSets) {
        if (def.Kind == session::ReportDataSetKind::Memory) {
            queries.push_back(std::make_unique<session::TfrxQDMemory>(
                def, [&table](const std::string&) { return table.get(); }));
        } else {
            queries.push_back(std::make_unique<session::TfrxQDQuery>(def, Lignes));
        }
    }
    session::ReportLayoutInput input;
    input.Template = &report;
    input.Query = [&](const std::string& name) -> session::TfrxQDCustomDataset& {
        for (const auto& query : queries) {
            if (foundation::SameText(query->Name(), name)) {
                return *query;
            }
        }
        __builtin_trap(); // the reader let through a dataset that the template does not hold
    };
    try {
        const auto prepared = session::LayoutReport(input);
        if (prepared.Pages.empty()) {
            __builtin_trap();
        }
    } catch (const session::EReportTemplate&) {
    }
    return 0;
}
