#include "foundation/serialisation/json_file.h"

#include "foundation/files/file_util.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace ardela::foundation {

nlohmann::json LireFichierJson(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw EConfig("Impossible de lire le fichier de configuration " + fileName);
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str(), nullptr, true, true);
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
