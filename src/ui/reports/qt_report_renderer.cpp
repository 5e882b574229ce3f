#include "ui/reports/qt_report_renderer.h"

#include "ui/reports/pdf_export.h"

#include <QApplication>

namespace ardela::ui {

void QtReportRenderer::Preview(const session::PreparedReport& Report)
{
    ReportPreview fenetre(Report, QApplication::activeWindow());
    fenetre.SetAvantExport(avantExport_);
    fenetre.exec();
}

bool QtReportRenderer::ExportPdf(const session::PreparedReport& Report, const std::string& FileName)
{
    return ExportReportPdf(Report, FileName);
}

} // namespace ardela::ui
