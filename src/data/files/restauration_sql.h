#pragma once

#include <memory>
#include <string>

namespace ardela::data {

class SqliteDatabase;

// A base rebuilt from SQL scripts that come from outside the program (the scripts of a backup):
// every statement of a script runs under an SQLite authorizer that lets through only what a dump
// writes (CREATE TABLE, INDEX and VIEW in the base itself, INSERT into its tables), on a scratch
// base beside the destination, which takes the destination's place only when Valide is called.
// Anything else (ATTACH, a transaction or savepoint, PRAGMA, DROP, a trigger, VACUUM, a function
// in an INSERT, a write to another base) is refused and leaves nothing of its script.
class RestoreScratchBase {
public:
    // A statement longer than this is refused: a dump cuts its INSERT statements far below.
    static constexpr std::size_t kMaxStatement = 64u << 20;

    // Refuses a destination that is a symbolic link, or whose folder is missing.
    explicit RestoreScratchBase(std::string destination);
    // Drops the scratch base unless Valide put it in place.
    ~RestoreScratchBase();
    RestoreScratchBase(const RestoreScratchBase&) = delete;
    RestoreScratchBase& operator=(const RestoreScratchBase&) = delete;

    // Runs a script, read in pieces, inside a savepoint of its own: a refused or failing
    // statement raises EQDConnection and nothing of the script stays.
    void ExecuteScript(const std::string& fileName);
    // Commits the scratch base and, once SQLite's integrity check finds it whole, renames it
    // over the destination; a damaged one raises EQDConnection and the destination stays.
    void Valide();

    const std::string& ScratchPath() const { return scratch_; }

private:
    class Authorizer;

    void Control(const char* sql);
    void Statement(const std::string& sql);

    std::string destination_;
    std::string scratch_;
    std::unique_ptr<Authorizer> authorizer_;
    std::unique_ptr<SqliteDatabase> db_;
};

} // namespace ardela::data
