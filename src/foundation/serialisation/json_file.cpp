/*
 * Reads and writes whole JSON configuration files and reports an unreadable or malformed file as
 * EConfig with its name. Reading takes the full text into memory before parsing it; writing hands
 * the finished text to EcritFichierSur in one call.
 */
#include "foundation/serialisation/json_file.h"

#include "foundation/files/file_util.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace ardela::foundation {

namespace {

// Deeper values would overflow the stack of the copies and writers of the document.
constexpr int kMaxJsonDepth = 100;

} // namespace

nlohmann::json LireFichierJson(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw EConfig("Impossible de lire le fichier de configuration " + fileName);
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The parser calls this during the parse, so a document nested too deeply is stopped part way,
    // before its tree is complete.
    const auto bounded = [&fileName](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxJsonDepth) {
            throw EConfig("Fichier de configuration " + fileName +
                          " invalide : valeurs imbriquées trop profondément");
        }
        return true;
    };
    try {
        // The last two arguments turn on parse exceptions, which the handler below needs, and let
        // the file contain comments.
        return nlohmann::json::parse(text.str(), bounded, true, true);
    } catch (const nlohmann::json::exception& e) {
        throw EConfig("Fichier de configuration " + fileName + " invalide : " + e.what());
    }
}

void EcrireFichierJson(const std::string& fileName, const nlohmann::ordered_json& document)
{
    try {
        EcritFichierSur(fileName, document.dump(2) + "\n");
    } catch (const Error& e) {
        throw EConfig("Impossible d'écrire le fichier de configuration " + fileName + " : " + e.what());
    }
}

} // namespace ardela::foundation
