#pragma once

#include "foundation/core/value.h"

#include <string>
#include <vector>

namespace ardela::ui {

// The rows of a grid as they are exported: the captions of the visible columns in view order
// and the rows after the view's filter and sort.
struct TGridExportTable {
    std::vector<std::string> Captions;
    std::vector<std::vector<foundation::Value>> Rows;
};

// The filter of the export dialog, its five formats in order.
extern const char* const kGridExportFilter;

// The formats as texts: CSV with ";" (captions first, texts quoted), text with tabs, an HTML
// table; lines end with CR LF. Values are written with the French settings.
std::string GridToCSV(const TGridExportTable& table);
std::string GridToText(const TGridExportTable& table);
std::string GridToHTML(const TGridExportTable& table);
// The workbook bytes: numbers and amounts as numbers, dates as dates, texts as texts.
std::string GridToXLSX(const TGridExportTable& table);

// Writes the table in the format of the extension (with the dot, case ignored: ".csv", ".xls",
// ".xlsx", ".html", ".txt"); false for any other, and then no file is written. ".xls" gets an
// Excel 2007 workbook (no 97-2003 writer here). The file is replaced whole or not at all.
bool ExportGridToFile(const TGridExportTable& table, const std::string& fileName,
                      const std::string& extension);

} // namespace ardela::ui
