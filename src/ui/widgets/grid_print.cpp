#include "ui/widgets/grid_print.h"

#include "data/files/export_file.h"
#include "ui/widgets/grid_export.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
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

bool PrintGridWithDialog(const TGridExportTable& table, QWidget* parent)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    PrintGridTable(table, printer);
    return true;
}

} // namespace ardela::ui
