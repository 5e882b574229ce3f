/*
 * Checks a built report, draws it as a PDF into a byte array and hands the finished bytes to the
 * file writer, turning each failure it handles into false.
 */
#include "ui/reports/pdf_export.h"

#include "foundation/files/file_util.h"
#include "foundation/platform/build_version.h"
#include "ui/reports/report_painter.h"

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>

#include <ostream>

namespace ardela::ui {

bool ExportReportPdf(const session::PreparedReport& Report, const std::string& FileName)
{
    if (Report.Pages.empty()) {
        return false;
    }
    try {
        CheckReport(Report);
    } catch (const EReportRendu&) {
        return false;
    }
    // drawn in memory first: a page that fails leaves nothing on the disk
    QByteArray content;
    {
        // The block ends before the bytes are used: the PDF writer, declared last, is destroyed
        // first, while its buffer still exists, and content is read only once both are gone.
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(Report.Title));
        writer.setCreator(QString::fromUtf8(foundation::build::kProductName));
        if (!PrintReportPages(writer, Report, 0, static_cast<int>(Report.Pages.size()) - 1)) {
            return false;
        }
    }
    const std::error_code error = foundation::WriteFileBeside(
        FileName, [&content](std::ostream& out) { out.write(content.constData(), content.size()); });
    return !error;
}

} // namespace ardela::ui
