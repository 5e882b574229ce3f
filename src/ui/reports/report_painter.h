#pragma once
// Drawing a built report: one page on any painter (the preview's page, a printer, a PDF), the
// fonts the report names matched to those of the machine, and the check that a report can be
// drawn at all. Coordinates stay in millimetres up to the last step, so that screen, paper and
// PDF show the same placing.
#include "foundation/errors/error.h"
#include "session/reports/prepared_report.h"

#include <QFont>

class QPagedPaintDevice;
class QPainter;

namespace ardela::ui {

// A report that cannot be drawn: a page or an object whose size is not a size.
class EReportRendu : public foundation::Error {
public:
    using Error::Error;
};

// Raises EReportRendu when a page's size is not between 1 mm and 5 m, or an object's place,
// size or font is not a finite number in its range.
void CheckReport(const session::PreparedReport& Report);

// The font of a text object for a device of that resolution, drawn `unitsPerMm` device units
// per millimetre. The names of the Windows fonts come with their metric twins of a Linux
// desktop and a generic family last, so that a machine without the named font still draws.
QFont ReportFont(const session::ReportObject& Object, double unitsPerMm, int deviceDpi);

// Draws the objects of a page, the page's top-left corner at the painter's origin.
void PaintReportPage(QPainter& painter, const session::ReportPage& Page, double unitsPerMm);

// Draws pages first to last (from 0) on a printer or a PDF writer, each on a sheet of its own
// size, from its corner; false when the painter cannot start on the device or the device
// refuses a page's size.
bool PrintReportPages(QPagedPaintDevice& device, const session::PreparedReport& Report, int first, int last);

} // namespace ardela::ui
