#pragma once
// A built report written as a PDF file.
#include "session/reports/prepared_report.h"

#include <string>

namespace ardela::ui {

// One PDF page per page, each of its own size; the whole file is written beside the target and
// renamed over it. False when the report has no page or cannot be drawn, or the file cannot be
// written: the file that was there stays as it was.
bool ExportReportPdf(const session::PreparedReport& Report, const std::string& FileName);

} // namespace ardela::ui
