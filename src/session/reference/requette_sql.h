#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {

// What a named query is expanded with: a piece of SQL that the program wrote itself (a clause
// built from the model and the contexts, a table name) or a number. Values that come from a
// person, a file or a base never go there: they are bound parameters of the query that runs
// the text.
class TArgumentSQL {
public:
    template <class I>
    requires std::is_integral_v<I> &&(!std::is_same_v<I, bool>)TArgumentSQL(I nombre)
        : valeur_(static_cast<std::int64_t>(nombre))
    {}
    static TArgumentSQL Programme(std::string sql) { return TArgumentSQL(foundation::Value(std::move(sql))); }

    const foundation::Value& Valeur() const { return valeur_; }

private:
    explicit TArgumentSQL(foundation::Value valeur) : valeur_(std::move(valeur)) {}

    foundation::Value valeur_;
};

// A named SQL text of the reference base.
class TSQLRequetteSQL : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLRequetteSQL, data::TSQLRecord)

public:
    std::string Nom;
    std::string Requette;

    // The query of that name on one line, its comments gone, ended by ";", expanded with the
    // arguments ("%s", "%d" …, "%%" for "%") when there are some. Raises EQDConnection when the
    // query is missing or empty, or when the arguments do not fit it.
    static std::string GetSQL(data::TSQLRest& rest, const std::string& nom,
                              const std::vector<TArgumentSQL>& arguments = {});
};

// The lines of a stored query joined, each after a blank: blank lines and lines that begin with
// "#" go, and so does every "--" comment, but literals, quoted names and "/* */" comments are
// kept as they are, line ends inside them included.
std::string JoinRequetteSQL(std::string_view texte);

} // namespace ardela::session
