/*
 * Shows a prepared report in a modal preview window, or passes it on to the PDF export.
 */
#include "ui/reports/qt_report_renderer.h"

#include "ui/reports/pdf_export.h"

#include <QApplication>

namespace ardela::ui {

namespace {

bool Montre(const session::PreparedReport& Report, const std::function<void()>& AvantExport, bool modifiable)
{
    ReportPreview fenetre(Report, QApplication::activeWindow());
    // An empty function is not installed. The wrapper drops the report that the window passes,
    // since AvantExport takes no argument.
    if (AvantExport) {
        fenetre.SetAvantExport([AvantExport](const session::PreparedReport&) { AvantExport(); });
    }
    fenetre.SetModifiable(modifiable);
    // exec returns only when the window closes, so the request for a modification is read
    // afterwards.
    fenetre.exec();
    return fenetre.ModificationDemandee();
}

} // namespace

void QtReportRenderer::Preview(const session::PreparedReport& Report,
                               const std::function<void()>& AvantExport)
{
    Montre(Report, AvantExport, false);
}

bool QtReportRenderer::PreviewModifiable(const session::PreparedReport& Report,
                                         const std::function<void()>& AvantExport)
{
    return Montre(Report, AvantExport, true);
}

bool QtReportRenderer::ExportPdf(const session::PreparedReport& Report, const std::string& FileName)
{
    return ExportReportPdf(Report, FileName);
}

} // namespace ardela::ui
