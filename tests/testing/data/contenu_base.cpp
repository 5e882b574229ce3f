/*
 * Turns a SQLite file into one text by listing its tables and then reading each of them, so that a
 * test can compare two bases as strings.
 */
#include "testing/data/contenu_base.h"

#include "data/sql/sqlite_database.h"

#include <vector>

namespace ardela::data::testing {

std::string ContenuBase(const std::string& fichier)
{
    SqliteDatabase base(fichier, true);
    std::vector<std::string> tables;
    {
        SqliteStatement liste(base.Handle(),
                              "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
        while (liste.Step()) {
            tables.emplace_back(liste.ColumnText(0));
        }
    }
    std::string contenu;
    for (const auto& table : tables) {
        // A table T with the rows (1, a) and (2, b) gives "[T]1|a|", a line end, "2|b|" and a line
        // end; an empty table gives just "[T]".
        contenu += "[" + table + "]";
        SqliteStatement lignes(base.Handle(), "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        while (lignes.Step()) {
            for (int i = 0; i < lignes.ColumnCount(); ++i) {
                contenu += std::string(lignes.ColumnText(i)) + "|";
            }
            contenu += "\n";
        }
    }
    return contenu;
}

} // namespace ardela::data::testing
