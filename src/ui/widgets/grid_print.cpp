/*
 * Turns an export table into HTML with GridToHTML, loads that into a QTextDocument and paints it
 * on a printer or into a PDF. Both PDF functions build the document in memory and hand the
 * finished bytes to WriteExportFile. The titled PDF paints its own pages to keep room for a foot;
 * the other paths leave paging to Qt.
 */
#include "ui/widgets/grid_print.h"

#include "data/files/export_file.h"
#include "ui/widgets/grid_export.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

namespace ardela::ui {

void PrintGridTable(const TGridExportTable& table, QPagedPaintDevice& device)
{
    QTextDocument document;
    document.setHtml(QString::fromStdString(GridToHTML(table)));
    document.print(&device);
}

void WriteGridPdf(const TGridExportTable& table, const std::string& fileName)
{
    // The inner block must close before bytes is used: painting and the writer end there, which
    // completes the PDF in the buffer.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Exporter la table"));
        PrintGridTable(table, writer);
    }
    data::WriteExportFile(fileName,
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void WriteGridPdf(const TGridExportTable& table, const std::string& fileName, const TGridPdfPage& page)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(page.Paysage ? QPageLayout::Landscape : QPageLayout::Portrait);
        writer.setTitle(QString::fromStdString(page.Titre));
        QTextDocument document;
        // Fonts are measured at the writer's resolution; with screen metrics the text would come
        // out tiny on the page.
        document.documentLayout()->setPaintDevice(&writer);
        document.setHtml(QString::fromStdString(GridToHTML(table)));
        if (!page.Titre.empty()) {
            QTextCursor debut(&document);
            debut.insertHtml(
                QStringLiteral("<h2>%1</h2>").arg(QString::fromStdString(page.Titre).toHtmlEscaped()));
            debut.insertBlock();
        }
        QPainter painter(&writer);
        const double largeur = writer.width();
        // Two line heights are kept for the foot, a blank one and the text line: with a line of
        // 200 and a page of 14000, hauteur is 13600 and the text starts at 13800.
        const double pied = painter.fontMetrics().height() * 2.0;
        const double hauteur = writer.height() - pied;
        document.setPageSize(QSizeF(largeur, hauteur));
        const int pages = document.pageCount();
        for (int rang = 0; rang < pages; ++rang) {
            // The writer already stands on its first page, so asking for one here would leave it
            // blank.
            if (rang > 0) {
                writer.newPage();
            }
            painter.save();
            // Brings slice rang to the top of the page: at hauteur 13600, rang 2 shows 27200 to
            // 40800. The restore keeps the shift from moving the foot.
            painter.translate(0, -rang * hauteur);
            document.drawContents(&painter, QRectF(0, rang * hauteur, largeur, hauteur));
            painter.restore();
            const QRectF ligne(0, hauteur + pied / 2, largeur, pied / 2);
            painter.drawText(ligne, Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(page.PiedGauche));
            painter.drawText(ligne, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Page %1 sur %2").arg(rang + 1).arg(pages));
        }
    }
    data::WriteExportFile(fileName,
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool PrintGridWithDialog(const TGridExportTable& table, QWidget* parent)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The dialog put the user's choices in this printer, so the same object must be painted on.
    PrintGridTable(table, printer);
    return true;
}

} // namespace ardela::ui
