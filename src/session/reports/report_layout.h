#pragma once
// Laying a template out over the rows of its queries: bands stacked down each page, a new page
// when a band does not fit above the page footer, the page header and footer on every page,
// sums kept in Money per group, master row and report.
#include "foundation/core/date_time.h"
#include "foundation/core/value.h"
#include "session/reports/prepared_report.h"
#include "session/reports/report_template.h"

#include <functional>
#include <map>
#include <string>

namespace ardela::session {

class TfrxQDCustomDataset;

struct ReportLayoutInput {
    const ReportTemplate* Template = nullptr;
    // The dataset of the template of that name.
    std::function<TfrxQDCustomDataset&(const std::string& Name)> Query;
    // By their names in capitals.
    std::map<std::string, foundation::Value> Variables;
    foundation::TDateTime Today;
    // The value of a call of a script function, evaluated where the memo is laid out.
    std::function<foundation::Value(const std::string& Expression)> Script;
};

// Raises EReportTemplate for a field that the rows of its dataset do not hold.
PreparedReport LayoutReport(const ReportLayoutInput& Input);

} // namespace ardela::session
