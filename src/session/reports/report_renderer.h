#pragma once
// What the report module asks of the window layer: showing a built report, printing it and
// writing it as PDF. The Qt shell installs one at start-up; without one, these calls raise.
#include "session/reports/prepared_report.h"

#include <functional>
#include <string>

namespace ardela::session {

class IReportRenderer {
public:
    virtual ~IReportRenderer() = default;
    // The preview window, modal; its own print and export commands run from there, and each of
    // its exports runs AvantExport first (the purpose of the export, asked and recorded).
    virtual void Preview(const PreparedReport& Report, const std::function<void()>& AvantExport) = 0;
    // The same window with a button that modifies the report: true when the person pressed it,
    // which closes the window. A renderer without that button shows the plain preview.
    virtual bool PreviewModifiable(const PreparedReport& Report, const std::function<void()>& AvantExport)
    {
        Preview(Report, AvantExport);
        return false;
    }
    // Writes the whole file beside its target and renames it over it; false when it cannot.
    virtual bool ExportPdf(const PreparedReport& Report, const std::string& FileName) = 0;
};

// The installed renderer (not owned), or nullptr.
void InstallReportRenderer(IReportRenderer* Renderer);
IReportRenderer* InstalledReportRenderer();

} // namespace ardela::session
