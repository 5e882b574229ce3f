#pragma once

#include "data/errors/qd_exceptions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::data {

// The deepest nesting of arrays and objects accepted in JSON that comes from outside: far above
// what the program and its server write, far below what would exhaust the stack of the
// recursive walks of a document (dump, comparison, copy).
constexpr int kMaxJsonDepth = 128;

// Parses JSON read from outside (a server's answer, a base, a file) as nlohmann's parse without
// exceptions does: malformed text, or text nested deeper than kMaxJsonDepth, gives the
// discarded value. A file that people edit may hold comments, which are then skipped.
nlohmann::json ParseOutsideJson(std::string_view text, bool ignoreComments = false);
nlohmann::ordered_json ParseOutsideOrderedJson(std::string_view text, bool ignoreComments = false);

// One item of a JSON array read without building a document.
struct OutsideJsonItem {
    enum class Kind { Null, Boolean, Integer, Real, Text, Container };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
};

// Where the items of a result table's "values" go as they are read.
class IOutsideJsonItems {
public:
    virtual ~IOutsideJsonItems() = default;
    // A later "values" member replaces the first, as in a document.
    virtual void Clear() = 0;
    virtual void Add(OutsideJsonItem&& item) = 0;
};

// The not-expanded JSON result table ({"fieldCount":..,"values":[..],"rowCount":..}) read in one
// pass, its items handed to the caller as they come, without building a document. Members of
// another form are kept as they came so that each reader refuses them in its own words.
struct OutsideResultTable {
    // The text is one JSON object, well formed and within kMaxJsonDepth; nothing below is set
    // otherwise.
    bool Object = false;
    // The members when present; an array or an object stands as an empty one.
    std::optional<nlohmann::json> FieldCount;
    std::optional<nlohmann::json> RowCount;
    bool HasValues = false;
    bool ValuesIsArray = false;
};
OutsideResultTable ReadOutsideResultTable(std::string_view text, IOutsideJsonItems& items);

// Runs a read of a server's answer: a document without the expected form (a member missing or
// of another type) raises EQDConnection rather than nlohmann's own errors.
template <class F>
auto ReadServerAnswer(F&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const nlohmann::json::exception& e) {
        throw EQDConnection(std::string("Réponse du serveur illisible : ") + e.what());
    }
}

} // namespace ardela::data
