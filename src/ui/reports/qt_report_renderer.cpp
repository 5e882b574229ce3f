#include "ui/reports/qt_report_renderer.h"

#include "ui/reports/pdf_export.h"

#include <QApplication>

namespace ardela::ui {

void QtReportRenderer::Preview(const session::PreparedReport& Report,
                               const std::function<void()>& AvantExport)
{
    ReportPreview fenetre(Report, QApplication::activeWindow());
    if (AvantExport) {
        fenetre.SetAvantExport([AvantExport](const session::PreparedReport&) { AvantExport(); });
    }
    fenetre.exec();
}

bool QtReportRenderer::ExportPdf(const session::PreparedReport& Report, const std::string& FileName)
{
    return ExportReportPdf(Report, FileName);
}

} // namespace ardela::ui
