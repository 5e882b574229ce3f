// Drawing a report page: what each kind of object leaves on the paper, the fonts of the
// templates on a machine that lacks them, and the reports refused before anything is drawn.
#include "ui/reports/report_painter.h"

#include "report_samples.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

// Shared by the drawing and the measuring, so a place in millimetres means the same pixels in
// both.
constexpr double kUnitsPerMm = 4;

// A 50 × 50 mm page drawn on white at 4 pixels per millimetre.
QImage Paint(const std::vector<session::ReportObject>& objects)
{
    session::ReportPage page;
    page.Width = 50;
    page.Height = 50;
    page.Objects = objects;
    // 50 mm × 4 pixels gives the 200 of each side; the three values have to change together.
    QImage image(200, 200, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, which Inked would count as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, page, kUnitsPerMm);
    return image;
}

// The pixels that are not white inside a rectangle given in millimetres.
int Inked(const QImage& image, double left, double top, double width, double height)
{
    int count = 0;
    // The far edges are excluded: top 41 and height 9 give rows 164 to 199, the last of the image.
    // A rectangle that leaves the page would read pixels that do not exist.
    for (int y = static_cast<int>(top * kUnitsPerMm); y < static_cast<int>((top + height) * kUnitsPerMm);
         ++y) {
        for (int x = static_cast<int>(left * kUnitsPerMm); x < static_cast<int>((left + width) * kUnitsPerMm);
             ++x) {
            // A pale pixel from a smoothed edge counts as much as a black one, so an expected 0
            // means strictly white paper.
            count += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    return count;
}

// The square covers pixels 40 to 119 both ways, which leaves white margins around it for the
// checks that nothing spills over. The default empty fill stands for no fill.
session::ReportObject Shape(session::ReportObjectKind kind, double borderWidth, std::string fill = {})
{
    session::ReportObject object;
    object.Kind = kind;
    object.Left = 10;
    object.Top = 10;
    object.Width = 20;
    object.Height = 20;
    object.BorderWidth = borderWidth;
    object.FillColor = std::move(fill);
    return object;
}

TEST(PaintReportPage, EachKindInksItsOwnPlace)
{
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    auto image = Shape(session::ReportObjectKind::Image, 0);
    // The size is passed because PNG data contains zero bytes, where an assignment from a plain C
    // string would stop.
    image.Content.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    auto unreadable = Shape(session::ReportObjectKind::Image, 0);
    unreadable.Content = "pas une image";
    auto unknownFont = samples::Text(10, 10, 30, 10, "Reçu fiscal");
    unknownFont.FontName = "Police Absente De Partout";
    auto filled = Shape(session::ReportObjectKind::Frame, 0, "#00FF00");

    struct Case {
        const char* name;
        session::ReportObject object;
        bool inked;
    };
    const std::vector<Case> cases{
        {"text in a font of the templates", samples::Text(10, 10, 30, 10, "Reçu fiscal"), true},
        {"text in a font the machine lacks", unknownFont, true},
        {"framed empty text",
         [] {
             auto o = samples::Text(10, 10, 20, 20, "");
             // With no letters to draw, the border alone can leave the ink expected here.
             o.BorderWidth = 0.5;
             return o;
         }(),
         true},
        {"frame", Shape(session::ReportObjectKind::Frame, 0.5), true},
        {"filled frame without a stroke", filled, true},
        {"frame without stroke nor fill", Shape(session::ReportObjectKind::Frame, 0), false},
        {"line", Shape(session::ReportObjectKind::Line, 0.5), true},
        {"line of no width", Shape(session::ReportObjectKind::Line, 0), false},
        {"image", image, true},
        {"unreadable image", unreadable, false},
    };
    // Each object is drawn alone on a fresh page, so the ink found can come from no other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage paper = Paint({c.object});
        const auto& o = c.object;
        // Compares presence, not quantity: the number of inked pixels depends on the fonts of the
        // machine.
        EXPECT_EQ(Inked(paper, o.Left, o.Top, o.Width, o.Height) > 0, c.inked);
        // nothing beyond the object's place (half a millimetre of stroke aside)
        EXPECT_EQ(Inked(paper, 0, 0, 50, 9), 0);
        // The objects end at 30 mm at the lowest, so the strip from 41 mm down must stay white.
        EXPECT_EQ(Inked(paper, 0, 41, 50, 9), 0);
    }
    // the fill and the image keep their colours
    EXPECT_EQ(Paint({filled}).pixel(80, 80), qRgb(0, 255, 0));
    // Pixel 80 is 20 mm, the middle of a square that runs from 10 to 30 mm, away from the edges
    // where colours could blend.
    EXPECT_EQ(Paint({image}).pixel(80, 80), qRgb(0, 0, 255));
}

TEST(PaintReportPage, AlignmentAndWrapPlaceTheText)
{
    // The 47 characters at 12 points, about 4.2 mm to the em, would fit in 50 mm only if they
    // averaged a quarter of an em, so the text is too long for one line.
    const auto text = [](session::ReportAlignment alignment, bool wrap) {
        auto o = samples::Text(0, 0, 50, 50, "mot mot mot mot mot mot mot mot mot mot mot mot");
        o.Alignment = alignment;
        o.WordWrap = wrap;
        o.FontSize = 12;
        return o;
    };
    const QImage left = Paint({text(session::ReportAlignment::Left, false)});
    const QImage alignedLeft = Paint({samples::Text(0, 0, 50, 50, "droite")});
    auto rightObject = samples::Text(0, 0, 50, 50, "droite");
    rightObject.Alignment = session::ReportAlignment::Right;
    const QImage alignedRight = Paint({rightObject});
    // the short text on the left or on the right half
    EXPECT_GT(Inked(alignedLeft, 0, 0, 25, 10), 0);
    // The page is cut at 25 mm, its middle. Requiring ink on one half and none on the other proves
    // the side, which ink alone would not.
    EXPECT_EQ(Inked(alignedLeft, 25, 0, 25, 10), 0);
    EXPECT_EQ(Inked(alignedRight, 0, 0, 25, 10), 0);
    EXPECT_GT(Inked(alignedRight, 25, 0, 25, 10), 0);
    // the long text stays on its first line without wrap and goes on the next ones with it
    EXPECT_EQ(Inked(left, 0, 10, 50, 40), 0);
    // Only the wrap differs from the text drawn above, so ink below 10 mm can come from nothing
    // else.
    EXPECT_GT(Inked(Paint({text(session::ReportAlignment::Left, true)}), 0, 10, 50, 40), 0);
}

TEST(ReportFont, TheWindowsFontsComeWithTheirTwins)
{
    struct Case {
        const char* name;
        // The families expected at the head of the list, in this order; more may follow. The
        // requested name comes first, so a machine that has the font uses it before its twin.
        std::vector<QString> first;
        QFont::StyleHint hint;
    };
    // The lower-case "arial" keeps its spelling and still gets the twin, so the lookup ignores
    // case. A name without a twin falls back on the sans serif hint.
    const std::vector<Case> cases{
        {"Arial", {"Arial", "Liberation Sans"}, QFont::SansSerif},
        {"arial", {"arial", "Liberation Sans"}, QFont::SansSerif},
        {"Times New Roman", {"Times New Roman", "Liberation Serif"}, QFont::Serif},
        {"Courier New", {"Courier New", "Liberation Mono"}, QFont::Monospace},
        {"Police Maison", {"Police Maison"}, QFont::SansSerif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = samples::Text(0, 0, 10, 10, "x");
        object.FontName = c.name;
        // 96 / 25.4 units per millimetre on a 96 dpi device is a scale of 1.
        const QFont font = ReportFont(object, 96 / 25.4, 96);
        const QStringList families = font.families();
        // Stops the test when the list is too short, since the loop below would index past its
        // end.
        ASSERT_GE(families.size(), static_cast<qsizetype>(c.first.size()));
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(families[static_cast<qsizetype>(i)], c.first[i]);
        }
        EXPECT_EQ(font.styleHint(), c.hint);
        // whatever the machine has, some family draws it
        EXPECT_FALSE(QFontInfo(font).family().isEmpty());
    }
}

TEST(ReportFont, PointsOfThePageWhateverTheDevice)
{
    auto object = samples::Text(0, 0, 10, 10, "x");
    // The size expected is FontSize × units per millimetre × 25.4 / dpi: 10 × (1200 / 25.4) × 25.4
    // / 1200 = 10 on paper, and 10 × (192 / 25.4) × 25.4 / 96 = 20 on the enlarged screen.
    object.FontSize = 10;
    object.Bold = true;
    object.Italic = true;
    object.Underline = true;
    // paper at 1200 dpi drawn at its own resolution: the points stay points
    EXPECT_DOUBLE_EQ(ReportFont(object, 1200 / 25.4, 1200).pointSizeF(), 10);
    // a screen at 96 dpi drawn twice as large
    EXPECT_DOUBLE_EQ(ReportFont(object, 2 * 96 / 25.4, 96).pointSizeF(), 20);
    const QFont font = ReportFont(object, 96 / 25.4, 96);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
}

TEST(CheckReport, RefusesWhatCannotBeDrawn)
{
    using Change = std::function<void(session::PreparedReport&)>;
    struct Case {
        const char* name;
        Change change;
        bool refused;
    };
    // The changes index pages and objects without a check, so the sample must keep two pages with
    // at least two objects on the first and three on the second. Faults sit on both pages, so a
    // check of the first alone would not pass. An object's height may be negative, while a page
    // needs a finite size above zero; 5001 is just past the 5000 mm limit.
    const std::vector<Case> cases{
        {"the sample", [](session::PreparedReport&) {}, false},
        {"landscape", [](session::PreparedReport& r) { std::swap(r.Pages[0].Width, r.Pages[0].Height); },
         false},
        {"line drawn upwards", [](session::PreparedReport& r) { r.Pages[0].Objects[1].Height = -5; }, false},
        {"page of no width", [](session::PreparedReport& r) { r.Pages[0].Width = 0; }, true},
        {"page of infinite height", [](session::PreparedReport& r) { r.Pages[1].Height = INFINITY; }, true},
        {"page larger than 5 m", [](session::PreparedReport& r) { r.Pages[0].Width = 5001; }, true},
        {"object without a place", [](session::PreparedReport& r) { r.Pages[0].Objects[0].Left = NAN; },
         true},
        {"object far off its page", [](session::PreparedReport& r) { r.Pages[0].Objects[0].Top = 1e9; },
         true},
        {"negative stroke", [](session::PreparedReport& r) { r.Pages[0].Objects[1].BorderWidth = -1; }, true},
        {"text of no size", [](session::PreparedReport& r) { r.Pages[1].Objects[2].FontSize = 0; }, true},
        {"text of an absurd size", [](session::PreparedReport& r) { r.Pages[1].Objects[2].FontSize = 1e6; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that a change does not carry over and cause the next
        // refusal.
        auto report = samples::A4Report("Reçus", 2);
        c.change(report);
        if (c.refused) {
            // An exception of another type fails the case as well.
            EXPECT_THROW(CheckReport(report), EReportRendu);
        } else {
            EXPECT_NO_THROW(CheckReport(report));
        }
    }
}

} // namespace
} // namespace ardela::ui
