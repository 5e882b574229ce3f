#pragma once

#include <string>
#include <string_view>

namespace ardela::data {

// Writes the whole text of an export (CSV, a view's SQL) beside the file and renames it over, so
// that a failed export leaves the old file or the new one, never half of it. A refusal of the
// system raises EUtil_DB_CommunException "Impossible d'écrire le fichier …".
void WriteExportFile(const std::string& fileName, std::string_view text);

} // namespace ardela::data
