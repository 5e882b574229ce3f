#include "session/reports/virtuel_base_memoire.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace ardela::session {
namespace {

// The IDs that a text gives on a small table, or "refused" when SQLite cannot read it.
std::string Ids(const std::string& sql)
{
    sqlite3* ouverte = nullptr;
    sqlite3_open(":memory:", &ouverte);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(ouverte, &sqlite3_close);
    sqlite3_exec(db.get(),
                 "CREATE TABLE Don(ID INTEGER PRIMARY KEY, Nom TEXT, Montant INTEGER);"
                 "INSERT INTO Don VALUES (1,'Anne',30),(2,'Bruno',10),(3,'Anne',20),(4,'Chloé',50);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* requete = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &requete, nullptr) != SQLITE_OK) {
        return "refused";
    }
    std::string ids;
    while (sqlite3_step(requete) == SQLITE_ROW) {
        ids += (ids.empty() ? "" : ",") + std::to_string(sqlite3_column_int64(requete, 0));
    }
    sqlite3_finalize(requete);
    return ids;
}

TEST(FusionneClauses, TheClausesOfARunFollowTheTextOrWrapItAndAlwaysGiveReadableSQL)
{
    struct Cas {
        const char* sql;
        const char* where;
        const char* order;
        const char* ids;
    };
    const std::vector<Cas> cas{
        {"SELECT ID FROM Don", "", "", "1,2,3,4"},
        {"SELECT ID FROM Don", "Montant > 15", "Montant", "3,1,4"},
        {"SELECT ID, Montant FROM Don where Nom = 'Anne'", "Montant > 25", "", "1"},
        {"SELECT ID FROM Don ORDER BY Montant DESC", "ID < 4", "", "1,3,2"},
        {"SELECT ID FROM Don order by Montant", "", "ID DESC", "4,3,2,1"},
        {"SELECT ID FROM Don ORDER BY ID LIMIT 2", "", "ID DESC", "2,1"},
        {"SELECT ID FROM Don LIMIT 3", "ID > 1", "", "2,3"},
        {"SELECT min(ID) AS ID, Nom FROM Don GROUP BY Nom", "Nom <> 'Bruno'", "ID DESC", "4,1"},
        // the words inside quoted texts and names are no clauses
        {"SELECT ID FROM Don WHERE Nom <> 'order where'", "", "ID DESC", "4,3,2,1"},
        {"SELECT ID, Nom AS \"where\" FROM Don", "ID > 2", "", "3,4"},
        {"SELECT ID FROM Don UNION SELECT ID + 10 FROM Don", "ID > 12", "ID", "13,14"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.sql);
        const std::string texte = TVirtuelBaseMemoire::FusionneClauses(c.sql, c.where, c.order);
        EXPECT_EQ(Ids(texte), c.ids) << texte;
        EXPECT_NO_THROW(TVirtuelBaseMemoire::VerifieLectureSeule(texte));
    }
}

} // namespace
} // namespace ardela::session
