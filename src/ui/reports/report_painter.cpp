/*
 * Draws prepared pages with QPainter, on screen and on paged devices alike. Places and sizes are
 * in millimetres, and the caller gives the scale as device units per millimetre. Objects are
 * painted in their stored order, so a later one covers an earlier one. Neither PaintReportPage nor
 * PrintReportPages checks what it is given: CheckReport is a separate step, to be run first where
 * bad sizes must be refused.
 */
#include "ui/reports/report_painter.h"

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringList>

#include <array>
#include <cmath>
#include <string_view>

namespace ardela::ui {

namespace {

// Page sides are in millimetres, and their maximum also limits an object's size and stroke. The
// font limit is in points.
constexpr double kPageMin = 1;
constexpr double kPageMax = 5000;
constexpr double kFontMax = 1000;
constexpr double kMmPerInch = 25.4;

// One row: a font name, matched without regard to case, the families to try after it, in order and
// separated by commas, and the style Qt looks for when none of them is installed.
struct FontTwins {
    std::string_view Name;
    const char* Twins;
    QFont::StyleHint Hint;
};

// The Windows fonts of the report templates and the fonts of the same metrics that Linux
// desktops ship, so that a line breaks where it broke on Windows.
constexpr std::array<FontTwins, 8> kFontTwins{{
    {"arial", "Liberation Sans,Arimo,Helvetica,DejaVu Sans", QFont::SansSerif},
    {"helvetica", "Liberation Sans,Arimo,DejaVu Sans", QFont::SansSerif},
    {"times new roman", "Liberation Serif,Tinos,Times,DejaVu Serif", QFont::Serif},
    {"courier new", "Liberation Mono,Cousine,Courier,DejaVu Sans Mono", QFont::Monospace},
    {"calibri", "Carlito,Liberation Sans,DejaVu Sans", QFont::SansSerif},
    {"cambria", "Caladea,Liberation Serif,DejaVu Serif", QFont::Serif},
    {"verdana", "DejaVu Sans,Liberation Sans", QFont::SansSerif},
    {"tahoma", "DejaVu Sans,Liberation Sans", QFont::SansSerif},
}};

bool Finite(double value)
{
    return std::isfinite(value);
}

// Places and sizes may be negative; only their magnitude is limited. On a page 210 mm wide a Left
// from -210 to 210 passes and 211 throws. The far edge is not compared with the page, so an object
// may run past it.
void CheckObject(const session::ReportObject& object, const session::ReportPage& page)
{
    const bool place = Finite(object.Left) && Finite(object.Top) && std::abs(object.Left) <= page.Width &&
                       std::abs(object.Top) <= page.Height;
    const bool size = Finite(object.Width) && Finite(object.Height) && std::abs(object.Width) <= kPageMax &&
                      std::abs(object.Height) <= kPageMax;
    const bool stroke =
        Finite(object.BorderWidth) && object.BorderWidth >= 0 && object.BorderWidth <= kPageMax;
    // The font size counts for text alone; other kinds may carry any value there.
    const bool font = object.Kind != session::ReportObjectKind::Text ||
                      (Finite(object.FontSize) && object.FontSize > 0 && object.FontSize <= kFontMax);
    if (!place || !size || !stroke || !font) {
        throw EReportRendu("Objet d'état hors de sa page");
    }
}

// An empty or unreadable colour gives the fallback.
QColor Colour(const std::string& text, const QColor& fallback)
{
    const QColor colour(QString::fromStdString(text));
    return text.empty() || !colour.isValid() ? fallback : colour;
}

// The rectangle is not normalized: a line runs from its top left to its bottom right corner, so a
// negative Height makes it rise instead of fall.
QRectF Area(const session::ReportObject& object, double unitsPerMm)
{
    return QRectF(object.Left * unitsPerMm, object.Top * unitsPerMm, object.Width * unitsPerMm,
                  object.Height * unitsPerMm);
}

QPen Stroke(const session::ReportObject& object, double unitsPerMm)
{
    // Qt draws a pen of width 0 as a line one pixel wide, so a missing border needs NoPen.
    if (object.BorderWidth <= 0) {
        return Qt::NoPen;
    }
    QPen pen(Colour(object.Color, Qt::black));
    pen.setWidthF(object.BorderWidth * unitsPerMm);
    return pen;
}

int TextFlags(const session::ReportObject& object)
{
    int flags = Qt::AlignTop;
    switch (object.Alignment) {
    case session::ReportAlignment::Left:
        flags |= Qt::AlignLeft;
        break;
    case session::ReportAlignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    case session::ReportAlignment::Right:
        flags |= Qt::AlignRight;
        break;
    case session::ReportAlignment::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    return object.WordWrap ? flags | Qt::TextWordWrap : flags;
}

void PaintObject(QPainter& painter, const session::ReportObject& object, double unitsPerMm)
{
    const QRectF area = Area(object, unitsPerMm);
    const QColor fill = Colour(object.FillColor, Qt::transparent);
    switch (object.Kind) {
    case session::ReportObjectKind::Text:
        // The order is background, border, then text, so that neither of the first two hides the
        // words. Color serves both the border and the text.
        painter.fillRect(area, fill);
        if (object.BorderWidth > 0) {
            painter.setPen(Stroke(object, unitsPerMm));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area);
        }
        painter.setFont(ReportFont(object, unitsPerMm, painter.device()->logicalDpiY()));
        painter.setPen(Colour(object.Color, Qt::black));
        painter.drawText(area, TextFlags(object), QString::fromStdString(object.Content));
        break;
    case session::ReportObjectKind::Line:
        if (object.BorderWidth > 0) {
            painter.setPen(Stroke(object, unitsPerMm));
            painter.drawLine(area.topLeft(), area.bottomRight());
        }
        break;
    case session::ReportObjectKind::Frame:
        // With no border the pen is NoPen and the fill alone is drawn.
        painter.setPen(Stroke(object, unitsPerMm));
        painter.setBrush(fill);
        painter.drawRect(area);
        break;
    case session::ReportObjectKind::Image: {
        // an image Qt cannot read leaves its place empty, as a missing picture does on paper
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(object.Content.data()),
                                              static_cast<int>(object.Content.size()));
        if (!image.isNull()) {
            // The image is stretched to the object's rectangle, whatever its own proportions.
            painter.drawImage(area, image);
        }
        break;
    }
    }
}

// The size is given upright and the orientation apart, since Qt turns the sheet itself for
// landscape: 297 by 210 becomes 210 by 297, Landscape. A square page counts as portrait. Margins
// are zero so that objects are measured from the corner of the sheet.
QPageLayout Layout(const session::ReportPage& page)
{
    const bool landscape = page.Width > page.Height;
    const QSizeF portrait = landscape ? QSizeF(page.Height, page.Width) : QSizeF(page.Width, page.Height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

void CheckReport(const session::PreparedReport& Report)
{
    for (const session::ReportPage& page : Report.Pages) {
        // Finiteness is tested on its own because NaN is neither below the minimum nor above the
        // maximum and would pass both comparisons. The page comes before its objects, whose places
        // are judged against it.
        if (!Finite(page.Width) || !Finite(page.Height) || page.Width < kPageMin || page.Height < kPageMin ||
            page.Width > kPageMax || page.Height > kPageMax) {
            throw EReportRendu("Format de page d'état invalide");
        }
        for (const session::ReportObject& object : page.Objects) {
            CheckObject(object, page);
        }
    }
}

// The size is scaled so that text keeps its proportion to the page. For 10 points at 3 units per
// millimetre on a 96 dpi screen it is 10 * 3 * 25.4 / 96 = 7.94 points, about 10.6 pixels, which
// is the 3.53 mm of 10 points times 3. When unitsPerMm is the device's dpi / 25.4, as in
// PrintReportPages, the size stays unchanged at equal resolution on both axes. deviceDpi must not
// be zero.
QFont ReportFont(const session::ReportObject& Object, double unitsPerMm, int deviceDpi)
{
    const QString name = QString::fromStdString(Object.FontName);
    // The font's own name comes first, so its twins serve only where it is not installed. A name
    // absent from the table keeps the sans serif hint.
    QStringList families{name};
    QFont::StyleHint hint = QFont::SansSerif;
    for (const FontTwins& twins : kFontTwins) {
        if (name.compare(QLatin1String(twins.Name.data(), static_cast<qsizetype>(twins.Name.size())),
                         Qt::CaseInsensitive) == 0) {
            families += QString::fromLatin1(twins.Twins).split(',');
            hint = twins.Hint;
        }
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    // points of the page: the device turns a font's points into units at its own resolution,
    // which differs from the drawing's units per millimetre on screen and on paper
    font.setPointSizeF(Object.FontSize * unitsPerMm * kMmPerInch / deviceDpi);
    font.setBold(Object.Bold);
    font.setItalic(Object.Italic);
    font.setUnderline(Object.Underline);
    return font;
}

void PaintReportPage(QPainter& painter, const session::ReportPage& Page, double unitsPerMm)
{
    // The hints are set after the save, so the caller's painter gets its own settings back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const session::ReportObject& object : Page.Objects) {
        PaintObject(painter, object, unitsPerMm);
    }
    painter.restore();
}

bool PrintReportPages(QPagedPaintDevice& device, const session::PreparedReport& Report, int first, int last)
{
    // Both bounds are included and count from 0. An empty report asked for 0 to -1 is refused
    // here, because first exceeds last.
    if (first < 0 || last >= static_cast<int>(Report.Pages.size()) || first > last) {
        return false;
    }
    // The layout must be set before the painter begins, since beginning opens the first page at
    // the size then in force.
    if (!device.setPageLayout(Layout(Report.Pages[static_cast<std::size_t>(first)]))) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // The horizontal resolution gives the scale for both axes.
    const double unitsPerMm = device.logicalDpiX() / kMmPerInch;
    for (int index = first; index <= last; ++index) {
        const session::ReportPage& page = Report.Pages[static_cast<std::size_t>(index)];
        // The first page is already open. For the others the layout is set before newPage, which
        // applies it, so each page can have its own size.
        if (index > first && (!device.setPageLayout(Layout(page)) || !device.newPage())) {
            painter.end();
            return false;
        }
        PaintReportPage(painter, page, unitsPerMm);
    }
    // The result of end is returned, so a device that fails to finish counts as a failure.
    return painter.end();
}

} // namespace ardela::ui
