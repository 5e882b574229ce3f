// The preview window offscreen: the page navigator and its bounds, the zoom rules, printing the
// range the print dialog chose, and the PDF export with the hook that runs before its file.
#include "ui/reports/report_preview.h"

#include "report_samples.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/reports/report_painter.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

namespace fs = std::filesystem;

// The scripted answers, and the last file choice as it was asked.
class ChoiceRecorder : public ardela::testing::ScriptedInteraction {
public:
    // Keeps a copy of the request before the base class answers, so a test can check what was
    // asked even when the scripted answer is a cancelled choice.
    std::optional<std::string> ChooseFile(const foundation::FileChoiceRequest& request) override
    {
        last = request;
        return ScriptedInteraction::ChooseFile(request);
    }
    foundation::FileChoiceRequest last;
};

// What the navigator shows: the page, the count, and which buttons may be pressed.
struct Navigator {
    // Counted from 0, while `shown` is the spin box value counted from 1: the first page reads as
    // page 0, shown 1.
    int page;
    int shown;
    bool first, previous, next, last;
    // Compares all six fields at once, so a step fails if the page is right but one button is not.
    friend bool operator==(const Navigator&, const Navigator&) = default;
    // GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The
    // flags print as digits, so the first of three pages reads "page 0 shown 1 buttons 0011".
    friend void PrintTo(const Navigator& n, std::ostream* out)
    {
        *out << "page " << n.page << " shown " << n.shown << " buttons " << n.first << n.previous << n.next
             << n.last;
    }
};

Navigator Read(const ReportPreview& preview)
{
    // The page index and the spin box are read separately, so a navigator that moves one without
    // the other is caught.
    return {preview.PageCourante(),           preview.edPage->value(),
            preview.btnPremiere->isEnabled(), preview.btnPrecedente->isEnabled(),
            preview.btnSuivante->isEnabled(), preview.btnDerniere->isEnabled()};
}

TEST(ReportPreview, TheNavigatorKeepsWithinTheReport)
{
    ReportPreview preview(samples::A4Report("Factures de mars", 3));
    EXPECT_EQ(preview.windowTitle(), "Factures de mars");
    EXPECT_EQ(preview.NombrePages(), 3);
    EXPECT_EQ(preview.lblNombrePages->text(), "/ 3");
    EXPECT_EQ(preview.edPage->minimum(), 1);
    EXPECT_EQ(preview.edPage->maximum(), 3);
    EXPECT_EQ(Read(preview), (Navigator{0, 1, false, false, true, true}));

    struct Step {
        const char* name;
        std::function<void()> action;
        Navigator after;
    };
    // The steps share one preview and run in order, each starting where the one before it stopped.
    // Moves past an end go through PageSuivante or AllerPage, because a disabled button ignores
    // the click and would not exercise the bounds of the methods. With three pages, AllerPage(-4)
    // lands on page 0 and AllerPage(99) on page 2.
    const std::vector<Step> steps{
        {"previous on the first page",
         [&] { QTest::mouseClick(preview.btnPrecedente, Qt::LeftButton); },
         {0, 1, false, false, true, true}},
        {"next",
         [&] { QTest::mouseClick(preview.btnSuivante, Qt::LeftButton); },
         {1, 2, true, true, true, true}},
        {"last",
         [&] { QTest::mouseClick(preview.btnDerniere, Qt::LeftButton); },
         {2, 3, true, true, false, false}},
        {"next on the last page", [&] { preview.PageSuivante(); }, {2, 3, true, true, false, false}},
        {"previous", [&] { preview.PagePrecedente(); }, {1, 2, true, true, true, true}},
        {"first",
         [&] { QTest::mouseClick(preview.btnPremiere, Qt::LeftButton); },
         {0, 1, false, false, true, true}},
        {"page number typed", [&] { preview.edPage->setValue(3); }, {2, 3, true, true, false, false}},
        {"before the first page", [&] { preview.AllerPage(-4); }, {0, 1, false, false, true, true}},
        {"after the last page", [&] { preview.AllerPage(99); }, {2, 3, true, true, false, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(Read(preview), step.after);
    }
}

TEST(ReportPreview, TheViewDrawsThePageOfTheNavigator)
{
    ReportPreview preview(samples::A4Report("Reçus", 2));
    // Grabs the widget inside the scroll area, not the area itself, so the image holds the whole
    // page and its margins whatever part is scrolled into view.
    const QImage first = preview.zone->widget()->grab().toImage();
    preview.PageSuivante();
    const QImage second = preview.zone->widget()->grab().toImage();
    // The two sample pages differ only in their title line, "Facture n° 1" against "Facture n° 2",
    // so that text alone must change the image.
    EXPECT_NE(first, second);
    preview.PagePrecedente();
    EXPECT_EQ(preview.zone->widget()->grab().toImage(), first);
    // white paper in a grey margin
    const int marge = ReportPreview::kMarge;
    // Two pixels inside the paper is still blank, since the sample objects start 10 mm from the
    // left and top edges. Half a margin in is outside the paper.
    EXPECT_EQ(first.pixel(marge + 2, marge + 2), qRgb(255, 255, 255));
    EXPECT_NE(first.pixel(marge / 2, marge / 2), qRgb(255, 255, 255));
}

TEST(ReportPreview, AReportWithoutPagesShowsNothingToPrint)
{
    ReportPreview preview(session::PreparedReport{"Aucun reçu", {}});
    EXPECT_EQ(preview.NombrePages(), 0);
    EXPECT_EQ(preview.lblNombrePages->text(), "/ 0");
    // With no pages there is no valid index to move to, and the current page has to stay 0 instead
    // of becoming 1 or -1.
    preview.PageSuivante();
    EXPECT_EQ(preview.PageCourante(), 0);
    for (const QPushButton* button : {preview.btnImprimer, preview.btnExporter, preview.btnPremiere,
                                      preview.btnPrecedente, preview.btnSuivante, preview.btnDerniere}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    // No scripted interaction exists in this test: the export must answer false without needing a
    // file choice.
    EXPECT_FALSE(preview.ExporterPdf());
}

TEST(ReportPreview, AReportThatCannotBeDrawnIsRefused)
{
    auto report = samples::A4Report("Reçus", 1);
    // The report still has a page, so it is the negative height that makes the constructor throw,
    // before any window is shown.
    report.Pages[0].Height = -297;
    EXPECT_THROW(ReportPreview{report}, EReportRendu);
}

TEST(ReportPreview, ZoomRules)
{
    const QSizeF portrait(210, 297);
    const QSizeF landscape(297, 210);
    // The margin lies on both sides of the page, so the space left for the paper is the view less
    // twice kMarge.
    const double marges = 2.0 * ReportPreview::kMarge;
    struct Case {
        const char* name;
        ZoomMode mode;
        int percent;
        QSizeF page;
        QSize view;
        // Pixels per millimetre. At 96 dpi and 100 % this is 96 / 25.4, about 3.78, which makes a
        // 210 mm page about 794 pixels wide.
        double scale;
    };
    // Whole page takes the smaller of the width and height ratios, so a 2000 by 620 view is still
    // limited by its height. The percent counts only in zmDefault, where it is held between 10 and
    // 800: 1 gives the factor 0.1 and 5000 gives 8. A view with no room left inside its margins
    // falls back to 0.05, which keeps the scale above zero.
    const std::vector<Case> cases{
        {"whole portrait page in a square view: its height",
         ZoomMode::zmWholePage,
         100,
         portrait,
         {620, 620},
         (620 - marges) / 297},
        {"whole landscape page in a square view: its width",
         ZoomMode::zmWholePage,
         100,
         landscape,
         {620, 620},
         (620 - marges) / 297},
        {"whole portrait page in a wide view: its height",
         ZoomMode::zmWholePage,
         100,
         portrait,
         {2000, 620},
         (620 - marges) / 297},
        {"page width", ZoomMode::zmPageWidth, 100, portrait, {620, 300}, (620 - marges) / 210},
        {"page width ignores the percent",
         ZoomMode::zmPageWidth,
         400,
         landscape,
         {620, 300},
         (620 - marges) / 297},
        {"100 % is the page's real size", ZoomMode::zmDefault, 100, portrait, {10, 10}, 96 / 25.4},
        {"200 %", ZoomMode::zmDefault, 200, portrait, {10, 10}, 2 * 96 / 25.4},
        {"below the smallest percent", ZoomMode::zmDefault, 1, portrait, {10, 10}, 0.1 * 96 / 25.4},
        {"above the largest percent", ZoomMode::zmDefault, 5000, portrait, {10, 10}, 8 * 96 / 25.4},
        {"a view smaller than its margins", ZoomMode::zmWholePage, 100, portrait, {5, 5}, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ReportPreview::Echelle(c.mode, c.percent, c.page, c.view, 96), c.scale);
    }
}

TEST(ReportPreview, TheZoomListAndTheZoomAgree)
{
    ReportPreview preview(samples::A4Report("Reçus", 2));
    EXPECT_EQ(preview.Zoom(), ZoomMode::zmDefault);
    EXPECT_EQ(preview.ZoomPourcent(), 100);
    EXPECT_EQ(preview.cbbZoom->currentText(), "100 %");
    preview.SetZoom(ZoomMode::zmWholePage);
    EXPECT_EQ(preview.cbbZoom->currentText(), "Page entière");
    preview.SetZoom(ZoomMode::zmDefault, 2000);
    EXPECT_EQ(preview.ZoomPourcent(), ReportPreview::kZoomMax);
    // The clamped percent matches no entry of the list, so nothing is selected in it, instead of a
    // stale "Page entière".
    EXPECT_EQ(preview.cbbZoom->currentIndex(), -1);
    // the list chooses the zoom
    const int width = preview.cbbZoom->findText("Largeur de page");
    preview.cbbZoom->setCurrentIndex(width);
    // Qt emits `activated` only for a choice made by the user, not for setCurrentIndex, so the
    // test sends the signal itself once the index is set.
    emit preview.cbbZoom->activated(width);
    EXPECT_EQ(preview.Zoom(), ZoomMode::zmPageWidth);
    const int half = preview.cbbZoom->findText("50 %");
    preview.cbbZoom->setCurrentIndex(half);
    emit preview.cbbZoom->activated(half);
    EXPECT_EQ(preview.Zoom(), ZoomMode::zmDefault);
    EXPECT_EQ(preview.ZoomPourcent(), 50);
    // Uses the dpi of the widget because the screen decides it. At 96 dpi, 50 % gives about 1.89
    // pixels per millimetre, so the page is 397 by 561 pixels before its margins.
    EXPECT_DOUBLE_EQ(preview.Echelle(), 0.5 * preview.logicalDpiX() / 25.4);
    // the page shown takes the size of the zoom, in its margins
    EXPECT_EQ(preview.zone->widget()->width(), qRound(210 * preview.Echelle()) + 2 * ReportPreview::kMarge);
    EXPECT_EQ(preview.zone->widget()->height(), qRound(297 * preview.Echelle()) + 2 * ReportPreview::kMarge);
}

TEST(ReportPreview, PrintsTheRangeThePrintDialogChose)
{
    ardela::testing::TempFolder folder;
    // The middle page is landscape so that the sheet sizes can be told apart in the PDF: 297 mm is
    // 297 / 25.4 * 72, or 842 points once rounded, and 210 mm is 595.
    ReportPreview preview(samples::Report("Reçus", {{210, 297}, {297, 210}, {210, 297}}));
    // Leaves page index 1 current, which is what the "current page" case expects to print.
    preview.PageSuivante();
    struct Case {
        const char* name;
        QPrinter::PrintRange range;
        int from, to;
        std::pair<int, int> pages;
    };
    // The dialog counts from 1 and the expected pair from 0, both ends included: 2 to 3 becomes
    // {1, 2}. An end beyond the report is cut to the last page, so 3 to 9 becomes {2, 2}. The
    // second case must stay second, because its file is read again as impression2.pdf after the
    // loop.
    const std::vector<Case> cases{
        {"all", QPrinter::AllPages, 0, 0, {0, 2}},
        {"range", QPrinter::PageRange, 2, 3, {1, 2}},
        {"range beyond the report", QPrinter::PageRange, 3, 9, {2, 2}},
        {"current page", QPrinter::CurrentPage, 0, 0, {1, 1}},
    };
    int numero = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output = folder.path() / ("impression" + std::to_string(++numero) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(output.string()));
        printer.setPrintRange(c.range);
        printer.setFromTo(c.from, c.to);
        EXPECT_EQ(preview.PagesAImprimer(printer), c.pages);
        // Stops the test on failure, since the next line reads the file that this call writes.
        ASSERT_TRUE(preview.ImprimeSur(printer));
        EXPECT_EQ(samples::CountPdfPages(samples::ReadFile(output)), c.pages.second - c.pages.first + 1);
    }
    // each sheet at its page's size: the landscape page is page 2
    EXPECT_EQ(samples::PdfMediaBoxes(samples::ReadFile(folder.path() / "impression2.pdf")),
              (std::vector<std::pair<int, int>>{{842, 595}, {595, 842}}));
}

TEST(ReportPreview, ExportsThroughTheFileChoiceAfterItsHook)
{
    ardela::testing::TempFolder folder;
    const fs::path target = folder.path() / "factures.pdf";
    // The slash in the title cannot stand in a file name, so the proposed name has to replace it
    // with a dash.
    ReportPreview preview(samples::A4Report("Factures 2024/03", 2));
    std::vector<std::string> hooked;
    // Runs inside ExporterPdf. The suffix is added only if the target already exists, so the order
    // of hook and write shows in the recorded text.
    preview.SetAvantExport([&](const session::PreparedReport& report) {
        // the purpose is asked before the file is written
        hooked.push_back(report.Title + (fs::exists(target) ? " sur un fichier" : ""));
    });

    {
        ChoiceRecorder interaction;
        // An empty optional scripts a cancelled choice. The hook must not run for it, which is why
        // `hooked` is still empty afterwards.
        interaction.QueueFile(std::nullopt);
        EXPECT_FALSE(preview.ExporterPdf());
        EXPECT_TRUE(hooked.empty()) << "a cancelled choice exports nothing";
        EXPECT_EQ(interaction.last.mode, foundation::FileChoiceRequest::Mode::Save);
        EXPECT_EQ(interaction.last.defaultName, "Factures 2024-03.pdf");
        EXPECT_EQ(interaction.last.filter, "Fichier PDF|*.pdf");
    }
    {
        ChoiceRecorder interaction;
        interaction.QueueFile(target.string());
        EXPECT_TRUE(preview.ExporterPdf());
        // The bare title, without the suffix, proves that the hook ran while the target did not
        // yet exist.
        EXPECT_EQ(hooked, std::vector<std::string>{"Factures 2024/03"});
        EXPECT_EQ(samples::CountPdfPages(samples::ReadFile(target)), 2);
        EXPECT_TRUE(interaction.Dialogs().empty());
    }
    {
        // a file that cannot be written is said, and nothing is left
        ChoiceRecorder interaction;
        // The folder "absent" is never created, so the write fails, and the export must not create
        // it to succeed.
        interaction.QueueFile((folder.path() / "absent" / "factures.pdf").string());
        EXPECT_FALSE(preview.ExporterPdf());
        // Asserted, not merely expected, because the next line indexes the first dialog.
        ASSERT_EQ(interaction.Dialogs().size(), 1U);
        EXPECT_EQ(interaction.Dialogs()[0].type, foundation::DialogType::Error);
        EXPECT_FALSE(fs::exists(folder.path() / "absent"));
        // The hook has run twice by now: once for the successful export and once here, since it
        // comes before the write that fails. The cancelled choice added nothing.
        EXPECT_EQ(hooked.size(), 2U);
    }
}

TEST(ReportPreview, AHookThatFailsStopsTheExport)
{
    ardela::testing::TempFolder folder;
    const fs::path target = folder.path() / "factures.pdf";
    ReportPreview preview(samples::A4Report("Factures", 1));
    preview.SetAvantExport([](const session::PreparedReport&) { throw std::runtime_error("piste d'audit"); });
    ChoiceRecorder interaction;
    interaction.QueueFile(target.string());
    // The hook's exception must reach the caller of ExporterPdf with its type kept, not be
    // swallowed into a false answer.
    EXPECT_THROW(preview.ExporterPdf(), std::runtime_error);
    // As the hook runs before the write, a throw there leaves no file behind.
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
} // namespace ardela::ui
