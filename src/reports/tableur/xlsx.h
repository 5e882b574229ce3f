#pragma once

// The workbooks as files of the usual spreadsheet format (.xlsx, Office Open XML): what a sheet
// keeps here (values, formulas with their last values, number formats, bold, alignment, column
// widths, the print area) is written and read back. The reader takes files from anywhere: it
// reads no entry beyond its limits, no XML deeper than a workbook needs, and refuses a value of
// the wrong type, each with its reason (ETableur, kErreurFichier).

#include "reports/tableur/classeur.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ardela::reports {

// The limits of the reader.
inline constexpr std::size_t kXlsxOctetsMax = 64u << 20; // the file itself
inline constexpr std::size_t kXlsxEntreeMax = 16u << 20; // one part, uncompressed
inline constexpr std::size_t kXlsxTotalMax = 256u << 20; // all parts read, uncompressed
// Tags and attributes of all parts, counted before a part is parsed: the parsed tree takes
// tens of bytes for each.
inline constexpr std::size_t kXlsxBalisesMax = 4000000;
inline constexpr std::size_t kXlsxCellulesMax = 1000000; // cells, rows and column widths of all sheets
inline constexpr int kXlsxProfondeurMax = 32;            // XML nesting
inline constexpr std::size_t kXlsxFeuillesMax = 256;

// The file's bytes.
std::string EcritXlsx(const Classeur& classeur);
// Writes the file, replacing it whole or not at all.
void EcritXlsxFichier(const Classeur& classeur, const std::string& fichier);

// Replaces the workbook's content with the file's; on failure the workbook is left as it was.
void LitXlsx(Classeur& classeur, std::string_view octets);
void LitXlsxFichier(Classeur& classeur, const std::string& fichier);

} // namespace ardela::reports
