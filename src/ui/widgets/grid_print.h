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
// The printer dialog, then the pages; false when the user cancels.
bool PrintGridWithDialog(const TGridExportTable& table, QWidget* parent);

} // namespace ardela::ui
