#pragma once

#include "data/connection/qd_exceptions.h"

#include <nlohmann/json.hpp>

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
