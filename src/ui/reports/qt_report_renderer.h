#pragma once
// The window layer's side of the report module: the preview window and the PDF file, and the
// installation of both for the life of the interface.
#include "session/reports/report_renderer.h"
#include "ui/reports/report_preview.h"

namespace ardela::ui {

class QtReportRenderer : public session::IReportRenderer {
public:
    // Over the active window; a report that cannot be drawn raises EReportRendu.
    void Preview(const session::PreparedReport& Report, const std::function<void()>& AvantExport) override;
    bool PreviewModifiable(const session::PreparedReport& Report,
                           const std::function<void()>& AvantExport) override;
    bool ExportPdf(const session::PreparedReport& Report, const std::string& FileName) override;
};

// Installs a renderer for the life of a scope and puts the previous one back.
class ScopedReportRenderer {
public:
    explicit ScopedReportRenderer(session::IReportRenderer& renderer)
        : previous_(session::InstalledReportRenderer())
    {
        session::InstallReportRenderer(&renderer);
    }
    ~ScopedReportRenderer() { session::InstallReportRenderer(previous_); }
    ScopedReportRenderer(const ScopedReportRenderer&) = delete;
    ScopedReportRenderer& operator=(const ScopedReportRenderer&) = delete;

private:
    session::IReportRenderer* previous_;
};

} // namespace ardela::ui
