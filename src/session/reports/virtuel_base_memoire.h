#pragma once

#include "data/datasets/qd_dataset.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

class IBaseComptable;

// A report SQL that the query base refuses.
class EVirtuelBaseMemoire : public foundation::Error {
public:
    using Error::Error;
};

// The query base that answers the SQL of the report datasets. The SQL of a report comes from
// its template, which the user or the server gave: it may only read, so anything but one
// SELECT is refused before it reaches the base.
class TVirtuelBaseMemoire {
public:
    // The SQL, its placeholders of the working context replaced, on one line, with the two
    // clauses merged into it (wrapped in a SELECT when it has its own), run on the open base;
    // SQLFinal is what was run. Its ":name" placeholders take the values of Params of the
    // same names (Null for the others), bound. The caller owns the table.
    // Raises EVirtuelBaseMemoire, naming the word it stops at, unless the text is one SELECT
    // with nothing but blanks and comments after it.
    static void VerifieLectureSeule(const std::string& SQL);
    // The text with the where and order clauses of a run: after it, or around it as a query of
    // its own when it already has a clause that must come after them.
    static std::string FusionneClauses(const std::string& SQL, const std::string& WhereClause,
                                       const std::string& OrderClause);
    static std::unique_ptr<data::TQDMemoryTable> CreerTableSQL(IBaseComptable& Base, const std::string& SQL,
                                                               std::string& SQLFinal,
                                                               const std::string& OrderClause,
                                                               const std::string& WhereClause,
                                                               const data::TQDParams& Params = {});
    // The fixed assets of the open base, each with its components (an asset without any on one
    // row of its own), for the CSV export; kinds and methods as their words.
    static std::unique_ptr<data::TQDMemoryTable> GetExportImmo(IBaseComptable& Base);
};

} // namespace ardela::session
