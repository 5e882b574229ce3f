// The window layer as the report module's renderer: installed for a scope, the preview shown
// modal over the program with the export hook of the renderer, and the PDF written.
#include "ui/reports/qt_report_renderer.h"

#include "report_samples.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

namespace fs = std::filesystem;

// Runs the steps on the preview window once it is shown modal.
void WhenShown(std::function<void(ReportPreview&)> steps)
{
    // The timer fires only when an event loop runs, here the one of the modal preview, so this
    // must be called before the preview opens. If another window or none is modal at that moment,
    // the steps are moved into a new timer and tried again on the next turn; mutable is what
    // allows that move.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [steps = std::move(steps)]() mutable {
        if (auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) {
            steps(*preview);
        } else {
            WhenShown(std::move(steps));
        }
    });
}

TEST(QtReportRenderer, InstalledForAScopeThenThePreviousOneIsBack)
{
    ASSERT_EQ(session::InstalledReportRenderer(), nullptr);
    QtReportRenderer outer;
    // Both renderers are declared outside the scopes, so they outlive the time they are installed.
    QtReportRenderer inner;
    {
        const ScopedReportRenderer installed(outer);
        EXPECT_EQ(session::InstalledReportRenderer(), &outer);
        {
            const ScopedReportRenderer nested(inner);
            EXPECT_EQ(session::InstalledReportRenderer(), &inner);
        }
        // The end of the nested scope restores the renderer that was there before it, not null.
        EXPECT_EQ(session::InstalledReportRenderer(), &outer);
    }
    EXPECT_EQ(session::InstalledReportRenderer(), nullptr);
}

TEST(QtReportRenderer, ThePreviewIsModalAndCarriesTheExportHook)
{
    ardela::testing::TempFolder folder;
    QtReportRenderer renderer;
    const ScopedReportRenderer installed(renderer);
    std::vector<std::string> hooked;
    ardela::testing::ScriptedInteraction interaction;
    // Queued before the preview opens, because the export runs inside the modal call, when the
    // test can no longer step in.
    interaction.QueueFile((folder.path() / "recus.pdf").string());
    std::string caption;
    int pages = 0;
    WhenShown([&](ReportPreview& preview) {
        caption = preview.windowTitle().toStdString();
        pages = preview.NombrePages();
        EXPECT_TRUE(preview.ExporterPdf());
        // Ends the modal loop. Without it Preview would not return and the checks below would not
        // be reached. The captured references stay valid because the call returns before the
        // locals go.
        preview.reject();
    });
    session::InstalledReportRenderer()->Preview(samples::A4Report("Reçus fiscaux 2024", 2),
                                                [&] { hooked.push_back("purpose asked"); });
    EXPECT_EQ(caption, "Reçus fiscaux 2024");
    EXPECT_EQ(pages, 2);
    // Comparing the whole list also proves that one export runs the hook once, not twice.
    EXPECT_EQ(hooked, std::vector<std::string>{"purpose asked"});
    EXPECT_EQ(samples::CountPdfPages(samples::ReadFile(folder.path() / "recus.pdf")), 2);
}

TEST(QtReportRenderer, ExportsThePdfItIsAskedFor)
{
    ardela::testing::TempFolder folder;
    QtReportRenderer renderer;
    const ScopedReportRenderer installed(renderer);
    const fs::path target = folder.path() / "facture.pdf";
    EXPECT_TRUE(
        session::InstalledReportRenderer()->ExportPdf(samples::A4Report("Facture", 2), target.string()));
    EXPECT_EQ(samples::CountPdfPages(samples::ReadFile(target)), 2);
    // The parent folder does not exist: the failure comes back as false through the interface, not
    // as an exception.
    EXPECT_FALSE(session::InstalledReportRenderer()->ExportPdf(
        samples::A4Report("Facture", 2), (folder.path() / "absent" / "f.pdf").string()));
}

} // namespace
} // namespace ardela::ui
