// Hostile report SQL, as a template would carry it: the query base's gate either refuses it with
// its own exception or lets through a text whose every statement SQLite reads as read-only.
#include "session/reports/virtuel_base_memoire.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

sqlite3* Base()
{
    static sqlite3* const base = [] {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE Secteur(ID INTEGER PRIMARY KEY, Nom TEXT)", nullptr, nullptr, nullptr);
        return db;
    }();
    return base;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        ardela::session::TVirtuelBaseMemoire::VerifieLectureSeule(sql);
    } catch (const ardela::session::EVirtuelBaseMemoire&) {
        return 0;
    }
    // what the gate lets through may fail to prepare, never write
    const char* reste = sql.data();
    const char* fin = sql.data() + sql.size();
    while (reste < fin) {
        sqlite3_stmt* statement = nullptr;
        const char* suite = nullptr;
        if (sqlite3_prepare_v2(Base(), reste, static_cast<int>(fin - reste), &statement, &suite) !=
            SQLITE_OK) {
            break;
        }
        if (statement != nullptr && sqlite3_stmt_readonly(statement) == 0) {
            std::abort();
        }
        sqlite3_finalize(statement);
        if (suite == reste) {
            break;
        }
        reste = suite;
    }
    return 0;
}
