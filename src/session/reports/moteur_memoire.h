#pragma once

#include "data/datasets/qd_dataset.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

// A query that the query base refuses or cannot answer.
class EVirtuelBaseMemoire : public foundation::Error {
public:
    using Error::Error;
};

// The in-memory SQL engine of the query base: an SQLite base in memory holding copies of tables,
// on which a query may only read the tables registered in it (no other table, no schema, no
// write, no attachment, no pragma, no extension), with the date functions Year, Month and
// StrMonth of the reports.
class TMoteurMemoire {
public:
    TMoteurMemoire();
    ~TMoteurMemoire();
    TMoteurMemoire(const TMoteurMemoire&) = delete;
    TMoteurMemoire& operator=(const TMoteurMemoire&) = delete;

    // The rows of Table under that name (a table of that name is replaced); password columns are
    // left out.
    void Enregistre(const std::string& NomTable, const data::TQDMemoryTable& Table);
    bool Contient(const std::string& NomTable) const;
    // The registered names, in registration order.
    const std::vector<std::string>& Noms() const;
    // Runs one query that reads the registered tables; its ":name" placeholders take the values
    // of Params of the same names (Null for the others). Raises EVirtuelBaseMemoire with
    // "Requette "SQL"", a carriage return and "Erreur : " and the reason.
    std::unique_ptr<data::TQDMemoryTable> Execute(const std::string& SQL, const data::TQDParams& Params);
    // Forgets every table.
    void Vide();

private:
    struct Etat;
    std::unique_ptr<Etat> d_;
};

} // namespace ardela::session
