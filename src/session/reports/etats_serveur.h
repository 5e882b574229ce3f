#pragma once
// The report files of the server's store, one row of `Etats` each: how a file goes into its row.
#include "data/orm/sql_record.h"

#include <string>

namespace ardela::data {
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// Stores the content as the row's file, with the date of the change and whether it is empty.
// The file goes first: a failure after it leaves the new file under the old date, never a new
// date over the old file. A missing row raises the store's error: nothing was stored.
void UpdateFileContent(data::TSQLRest& SQLRest, const std::string& aContent, data::TID Id);

// A report file of the disk read whole, to go into a store: of a reasonable size (64 MiB at most)
// and read as a template, so that nothing stored is replaced by a file that cannot be run.
std::string LitEtatDisque(const std::string& fichier);

} // namespace ardela::session
