#include "testing/data/directory_standin.h"

#include "data/model/model_ardela.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace ardela::data::testing {
namespace {

// An error is answered; "duplicate column" is what AddColumn expects at times.
std::string Exec(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // sqlite3_exec leaves the pointer null on success, so an empty text means that the SQL ran.
    // The message is copied before sqlite3_free releases it.
    std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

} // namespace

DirectoryStandin::DirectoryStandin() : standin(std::shared_ptr<const TSQLModel>(CreateModelVKR("root")))
{
    Sql("CREATE TABLE IF NOT EXISTS Utilisateur(ID INTEGER PRIMARY KEY)");
    Sql("CREATE TABLE IF NOT EXISTS Base(ID INTEGER PRIMARY KEY)");
    const auto file = standin.folder.path() / "root.s3db";
    // SQLite adds one column per ALTER TABLE, so each gets its own statement and one that already
    // exists does not keep the others from being added.
    for (const char* column : {"LogonName TEXT", "IsActive INTEGER", "Archive INTEGER",
                               "DateDernierChangementMdp TEXT", "DateDerniereModif TEXT"}) {
        Exec(file, "ALTER TABLE Utilisateur ADD COLUMN " + std::string(column));
    }
    for (const char* column : {"Titre TEXT", "DBName TEXT", "DebutExercice TEXT", "FinExercice TEXT",
                               "Locked INTEGER", "MsgLocked TEXT", "IDStructure INTEGER"}) {
        Exec(file, "ALTER TABLE Base ADD COLUMN " + std::string(column));
    }
    standin.server.RegisterService(
        "SetTentativeConnexion",
        [this](const standin::ServiceCall& call, TSQLRestLocal&) {
            const std::lock_guard lock(mutex_);
            // The parameters are kept for Tentatives; the same answer goes out on each call until
            // SetTentative replaces it.
            tentatives_.push_back(call.Params);
            return tentative_;
        },
        false);
    standin.server.RegisterService("GetDbListReq", [this](const standin::ServiceCall&, TSQLRestLocal&) {
        const std::lock_guard lock(mutex_);
        ++listes_;
        return standin::ServiceAnswer::Result(clause_);
    });
    standin.server.RegisterService("MonterBDD", [this](const standin::ServiceCall& call, TSQLRestLocal&) {
        const std::lock_guard lock(mutex_);
        montages_.push_back(call.Param("SUIDBase"));
        // With two scripted answers, the first two calls take them in order and the third gets its
        // own SUIDBase back.
        if (montage_.empty()) {
            return standin::ServiceAnswer::Result(call.Param("SUIDBase"));
        }
        auto answer = montage_.front();
        montage_.pop_front();
        return answer;
    });
}

// Unlike the column additions, a statement run here has to succeed. ASSERT_EQ returns from this
// function alone, so the calling test goes on after a failure unless it checks for one.
void DirectoryStandin::Sql(const std::string& sql) const
{
    const auto error = Exec(standin.folder.path() / "root.s3db", sql);
    ASSERT_EQ(error, "") << sql;
}

// The Booleans are written as 1 or 0, and the ID is left out so that SQLite numbers the row.
void DirectoryStandin::Utilisateur(const std::string& logon, bool actif, bool archive,
                                   const std::string& changement, const std::string& modif) const
{
    Sql("INSERT INTO Utilisateur(LogonName, IsActive, Archive, DateDernierChangementMdp, DateDerniereModif) "
        "VALUES('" +
        logon + "'," + std::to_string(int(actif)) + "," + std::to_string(int(archive)) + ",'" + changement +
        "','" + modif + "')");
}

// The financial year is fixed to 2024; a test that needs other dates can change the row through
// Sql.
void DirectoryStandin::Base(const std::string& titre, const std::string& dbName, int structure, bool locked,
                            const std::string& msgLocked) const
{
    Sql("INSERT INTO Base(Titre, DBName, DebutExercice, FinExercice, Locked, MsgLocked, IDStructure) "
        "VALUES('" +
        titre + "','" + dbName + "','2024-01-01','2024-12-31'," + std::to_string(int(locked)) + ",'" +
        msgLocked + "'," + std::to_string(structure) + ")");
}

void DirectoryStandin::SetTentative(standin::ServiceAnswer answer)
{
    const std::lock_guard lock(mutex_);
    tentative_ = std::move(answer);
}

void DirectoryStandin::SetClause(nlohmann::ordered_json clause)
{
    const std::lock_guard lock(mutex_);
    clause_ = std::move(clause);
}

// Replaces the whole queue, so answers left from an earlier script are dropped.
void DirectoryStandin::SetMontages(std::deque<standin::ServiceAnswer> answers)
{
    const std::lock_guard lock(mutex_);
    montage_ = std::move(answers);
}

std::vector<THttpParams> DirectoryStandin::Tentatives() const
{
    const std::lock_guard lock(mutex_);
    return tentatives_;
}

std::vector<std::string> DirectoryStandin::Montages() const
{
    const std::lock_guard lock(mutex_);
    return montages_;
}

int DirectoryStandin::ListesDemandees() const
{
    const std::lock_guard lock(mutex_);
    return listes_;
}

// Clears the records alone: the scripted answers, with the mounts not yet used, stay in force.
void DirectoryStandin::Oublie()
{
    const std::lock_guard lock(mutex_);
    tentatives_.clear();
    montages_.clear();
    listes_ = 0;
}

} // namespace ardela::data::testing
