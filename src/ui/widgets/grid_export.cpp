/*
 * Turns a grid's exported rows into the bytes of one format and hands them to the file writer.
 * ExportGridToFile picks the format by extension and builds the whole content in memory before it
 * writes, so a failure while building leaves the target untouched. The CSV and text forms share
 * one line builder and differ in how a cell is appended. These and the HTML form take values as
 * display text, while the workbook keeps numbers, amounts and dates numeric.
 */
#include "ui/widgets/grid_export.h"

#include "data/csv/export_csv.h"
#include "data/files/export_file.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/errors/error.h"
#include "foundation/format/display_text.h"
#include "foundation/format/format.h"
#include "foundation/text/text_extract.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace ardela::ui {

const char* const kGridExportFilter =
    "Fichier Excel (Microsoft Excel 97-2003)|*.xls|Fichier Excel (Microsoft Excel 2007 et suivant)|*.xlsx|"
    "Fichier HTML|*.html|Fichier CSV|*.csv|Fichier Texte|*.txt";

namespace {

// The captions form the first line, and the rows follow through the same code. The separator goes
// before each cell but the first, so three cells get two separators and none trails. appendCell
// has to make the text fit its format, as nothing is escaped here.
template <typename AppendCell>
std::string Lines(const TGridExportTable& table, char separator, AppendCell appendCell)
{
    std::string out;
    const auto appendLine = [&](const auto& cells, auto textOf) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                out += separator;
            }
            appendCell(out, textOf(cells[i]));
        }
        out += "\r\n";
    };
    appendLine(table.Captions, [](const std::string& caption) { return caption; });
    for (const auto& row : table.Rows) {
        appendLine(row, [](const foundation::Value& value) { return foundation::DisplayValue(value); });
    }
    return out;
}

void AppendHtmlEscaped(std::string& out, const std::string& text)
{
    // Escaping comes first: done after the replacement, it would turn the inserted break tags into
    // visible text.
    out += foundation::ReplaceAll(data::EscapeHtml(text, true), "\n", "<br>");
}

void CheckXlsx(lxw_error error)
{
    if (error != LXW_NO_ERROR) {
        throw foundation::Error(std::string("Impossible d'écrire le classeur : ") + lxw_strerror(error));
    }
}

} // namespace

std::string GridToCSV(const TGridExportTable& table)
{
    return Lines(table, ';',
                 [](std::string& out, const std::string& text) { data::AppendCsvQuoted(out, text); });
}

std::string GridToText(const TGridExportTable& table)
{
    return Lines(table, '\t', [](std::string& out, const std::string& text) {
        // Each tab or line break within a cell becomes one space, or it would read as a new column
        // or line; a CR LF pair leaves two spaces.
        for (char c : text) {
            out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
        }
    });
}

std::string GridToHTML(const TGridExportTable& table)
{
    std::string out =
        "<!DOCTYPE html>\r\n<html>\r\n<head><meta charset=\"utf-8\"></head>\r\n<body>\r\n<table "
        "border=\"1\">\r\n<tr>";
    for (const std::string& caption : table.Captions) {
        out += "<th>";
        AppendHtmlEscaped(out, caption);
        out += "</th>";
    }
    out += "</tr>\r\n";
    for (const auto& row : table.Rows) {
        out += "<tr>";
        for (const foundation::Value& value : row) {
            out += "<td>";
            AppendHtmlEscaped(out, foundation::DisplayValue(value));
            out += "</td>";
        }
        out += "</tr>\r\n";
    }
    out += "</table>\r\n</body>\r\n</html>\r\n";
    return out;
}

std::string GridToXLSX(const TGridExportTable& table)
{
    // The writer only writes to a named file: a private temporary, read back and removed.
    std::string path = (std::filesystem::temp_directory_path() / "ardela-grid-XXXXXX").string();
    // mkstemp writes the final name over the X's in path itself, so path names the created file
    // from here on.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        throw foundation::Error("Impossible de créer un fichier temporaire");
    }
    close(fd);
    // Set up as soon as the file exists, so the later throws remove it too.
    foundation::ScopeGuard removeTemporary([&] { std::remove(path.c_str()); });

    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) {
        throw foundation::Error("Impossible de créer le classeur");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // Formats belong to the workbook and are freed with it by workbook_close.
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00");
    for (std::size_t c = 0; c < table.Captions.size(); ++c) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.Captions[c].c_str(), bold);
    }
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        // Row 0 holds the captions, so the first table row lands in row 1.
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; c < table.Rows[r].size(); ++c) {
            const foundation::Value& value = table.Rows[r][c];
            const auto col = static_cast<lxw_col_t>(c);
            switch (value.Kind()) {
            case foundation::ValueKind::Unassigned:
            case foundation::ValueKind::Null:
                // Nothing is written, which leaves the cell blank; later cells keep their place
                // because the column comes from the index.
                break;
            case foundation::ValueKind::Int64:
            case foundation::ValueKind::Double:
                worksheet_write_number(sheet, row, col, value.ToDouble(), nullptr);
                break;
            case foundation::ValueKind::Money:
                worksheet_write_number(sheet, row, col, value.ToDouble(), amount);
                break;
            case foundation::ValueKind::DateTime:
                // The date goes in as a plain number; the cell format makes it show as a date.
                worksheet_write_number(sheet, row, col, value.Get<foundation::TDateTime>()->Value(), date);
                break;
            default:
                worksheet_write_string(sheet, row, col, foundation::DisplayValue(value).c_str(), nullptr);
            }
        }
    }
    // The file is put together and written here and the workbook is freed, so no sheet or format
    // pointer may be used afterwards.
    CheckXlsx(workbook_close(workbook));
    std::ifstream in(path, std::ios::binary);
    // The result is built first, then the stream closes, and the guard removes the file last, as
    // locals are destroyed in reverse order.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ExportGridToFile(const TGridExportTable& table, const std::string& fileName,
                      const std::string& extension)
{
    const auto is = [&](const char* known) { return strcasecmp(extension.c_str(), known) == 0; };
    std::string content;
    if (is(".csv")) {
        content = GridToCSV(table);
    } else if (is(".xls") || is(".xlsx")) {
        content = GridToXLSX(table);
    } else if (is(".html")) {
        content = GridToHTML(table);
    } else if (is(".txt")) {
        content = GridToText(table);
    } else {
        return false;
    }
    data::WriteExportFile(fileName, content);
    return true;
}

} // namespace ardela::ui
