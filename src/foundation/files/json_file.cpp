/*
 * Turns configuration JSON into a document, and a document into indented text. Saving walks the
 * objects recursively, builds the whole text in memory, then hands it to EcritFichierSur. Loading
 * reads the whole file before parsing it; the document it returns holds neither the comments nor
 * the file's member order, since its members are sorted by name.
 */
#include "foundation/files/json_file.h"

#include "foundation/files/file_util.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace ardela::foundation {

namespace {

// Deeper values would overflow the stack of the copies and writers of the document.
constexpr int kMaxJsonDepth = 100;

constexpr int kIndent = 2;

// The value as dump(2) writes it, its lines shifted to the depth where it stands.
void AppendJson(std::string& out, const nlohmann::ordered_json& value, const std::string& path, int depth,
                const JsonComments& comments)
{
    const std::string margin(static_cast<std::size_t>(depth * kIndent), ' ');
    // Scalars, arrays and empty objects go to dump whole, so a comment whose path leads into an
    // array is not written.
    if (!value.is_object() || value.empty()) {
        const std::string text = value.dump(kIndent);
        for (const char c : text) {
            out += c;
            if (c == '\n') {
                out += margin;
            }
        }
        return;
    }
    out += "{\n";
    std::size_t left = value.size();
    for (const auto& [name, member] : value.items()) {
        const std::string memberPath = path + "/" + name;
        out += margin + std::string(kIndent, ' ') + nlohmann::ordered_json(name).dump() + ": ";
        AppendJson(out, member, memberPath, depth + 1, comments);
        // The comma goes before the comment, which runs to the end of the line and would swallow
        // it.
        if (--left > 0) {
            out += ',';
        }
        if (const auto comment = comments.find(memberPath); comment != comments.end()) {
            out += " // " + comment->second;
        }
        out += '\n';
    }
    out += margin + "}";
}

} // namespace

std::string TexteJson(const nlohmann::ordered_json& document, const JsonComments& comments)
{
    std::string text;
    AppendJson(text, document, "", 0, comments);
    return text + "\n";
}

nlohmann::json LireFichierJson(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw EConfig("Impossible de lire le fichier de configuration " + fileName);
    }
    std::ostringstream text;
    // An empty file gives empty text, which the parser refuses, so it ends as EConfig too.
    text << in.rdbuf();
    const auto bounded = [&fileName](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // The parser passes 0 for the root and 1 for its members, so the throw stops it before
        // deeper values are built. EConfig is no nlohmann exception and passes the catch below
        // unchanged.
        if (depth > kMaxJsonDepth) {
            throw EConfig("Fichier de configuration " + fileName +
                          " invalide : valeurs imbriquées trop profondément");
        }
        return true;
    };
    try {
        return nlohmann::json::parse(text.str(), bounded, true, true);
    } catch (const nlohmann::json::exception& e) {
        throw EConfig("Fichier de configuration " + fileName + " invalide : " + e.what());
    }
}

void EcrireFichierJson(const std::string& fileName, const nlohmann::ordered_json& document,
                       const JsonComments& comments)
{
    try {
        EcritFichierSur(fileName, TexteJson(document, comments));
    } catch (const Error& e) {
        throw EConfig("Impossible d'écrire le fichier de configuration " + fileName + " : " + e.what());
    }
}

} // namespace ardela::foundation
