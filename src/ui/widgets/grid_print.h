#pragma once

#include <string>

class QPagedPaintDevice;
class QWidget;

namespace ardela::ui {

struct TGridExportTable;

// The grid's rows on paper: the export table as an HTML table laid out in pages.
void PrintGridTable(const TGridExportTable& table, QPagedPaintDevice& device);
// The same pages as a PDF document, replaced whole or not at all.
void WriteGridPdf(const TGridExportTable& table, const std::string& fileName);

// What a statement prints around the grid's rows: its title at the top of the first page, and
// on every page a foot with a text on the left and "Page n sur N" on the right.
struct TGridPdfPage {
    std::string Titre;
    std::string PiedGauche;
    bool Paysage = false;
};
void WriteGridPdf(const TGridExportTable& table, const std::string& fileName, const TGridPdfPage& page);
// The printer dialog, then the pages; false when the user cancels.
bool PrintGridWithDialog(const TGridExportTable& table, QWidget* parent);

} // namespace ardela::ui
