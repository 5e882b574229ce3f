/*
 * Turns a coded reference into a loaded report and previews it with the caller's filter and order.
 */
#include "ui/lists/preview_report_of_code.h"

#include "foundation/files/file_provider.h"
#include "session/reports/report_base.h"
#include "session/roles/role_etats.h"
#include "ui/lists/code_etat.h"

#include <memory>

namespace ardela::ui {

bool PreviewReportOfCode(session::IBaseEtats& Base, const std::string& Code, const std::string& Filter,
                         const std::string& Order)
{
    auto& report = Base.Report();
    report.SetFilter({});
    // A copy, because the expansion may rewrite the name while Code is const.
    std::string fichier = Code;
    std::unique_ptr<foundation::TFileProvider> provider;
    std::unique_ptr<foundation::TFileProvider> templates;
    if (!ExpandCodeFileName(Base, fichier, provider, templates)) {
        return false;
    }
    // whatever the reports screen left loaded is not this report
    report.SetReportCharge(false);
    // Both providers stay owned here: the module borrows them for the load, and they are freed on
    // return.
    if (!report.LoadFromFileProvider(provider.get(), templates.get(), false, fichier)) {
        throw EReportNotFound();
    }
    // The clauses must be in place before Preview runs.
    report.SetFilter(Filter);
    report.SetOrder(Order);
    report.Preview(true);
    return true;
}

} // namespace ardela::ui
