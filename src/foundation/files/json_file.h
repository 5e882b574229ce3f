#pragma once

#include "foundation/errors/error.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>

// Configuration files in JSON: comments are allowed when reading, and an unreadable file (values
// nested more than 100 deep among them) is an EConfig error that names it.
namespace ardela::foundation {

// A configuration file that cannot be read or written.
class EConfig : public Error {
public:
    using Error::Error;
};

// Comments of one line written after members, by the member's path from the root ("/Mode",
// "/Part/Mode").
using JsonComments = std::map<std::string, std::string>;

nlohmann::json LireFichierJson(const std::string& fileName);
// Writes indented JSON, each member of `comments` followed by "// " and its comment; the old
// file stays whole until the new one is written.
void EcrireFichierJson(const std::string& fileName, const nlohmann::ordered_json& document,
                       const JsonComments& comments = {});
// The text EcrireFichierJson writes.
std::string TexteJson(const nlohmann::ordered_json& document, const JsonComments& comments = {});

} // namespace ardela::foundation
