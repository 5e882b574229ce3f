/*
 * Turns a named query stored in the base into a statement ready to run. GetSQL reads the text, has
 * JoinRequetteSQL reduce it to its useful lines, ends it with a semicolon and fills in the
 * arguments. The joining goes line by line through ScanLigne, which carries its state from one
 * line to the next so that literals and block comments can span several lines. A query that is
 * missing or does not fit its arguments ends in an EQDConnection naming it.
 */
#include "session/reference/requette_sql.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_rest.h"
#include "foundation/errors/error.h"
#include "foundation/format/format.h"
#include "foundation/text/string_lines.h"
#include "foundation/text/text_extract.h"
#include "foundation/text/trim.h"

namespace ardela::session {

namespace {

// Stands in for "%%" while the arguments are formatted. It is inserted after the lines are joined,
// so its leading "#" is not taken for a comment line.
constexpr std::string_view kPourcent = "#POURCENT#";

// Where the scan of a query stands at the end of a line.
enum class Etat { Code, Litteral, Commentaire };

// Appends the line to `piece` up to a "--" of the code, following literals and "/* */".
void ScanLigne(std::string_view ligne, Etat& etat, char& fin, std::string& piece)
{
    // `etat` and `fin` belong to the caller and survive the line; `fin`, the character that closes
    // the current literal, has a meaning only in the Litteral state.
    for (std::size_t i = 0; i < ligne.size(); ++i) {
        const char c = ligne[i];
        const char suivant = i + 1 < ligne.size() ? ligne[i + 1] : '\0';
        if (etat == Etat::Code) {
            if (c == '-' && suivant == '-') {
                // The rest of the line is dropped and the state stays Code, so the next line
                // starts as code. A "--" inside a literal or a block comment does not get here.
                return;
            }
            if (c == '/' && suivant == '*') {
                etat = Etat::Commentaire;
                piece += "/*";
                ++i;
                continue;
            }
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                etat = Etat::Litteral;
                fin = c == '[' ? ']' : c;
            }
            piece += c;
        } else if (etat == Etat::Litteral) {
            piece += c;
            if (c == fin) {
                // In 'it''s' the second quote is followed by a third and the literal goes on. A
                // bracketed name has no such doubling and ends at the first "]".
                if (suivant == fin && fin != ']') {
                    piece += suivant; // a doubled quote stays inside
                    ++i;
                } else {
                    etat = Etat::Code;
                }
            }
        } else {
            piece += c;
            if (c == '*' && suivant == '/') {
                piece += '/';
                ++i;
                etat = Etat::Code;
            }
        }
    }
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLRequetteSQL)
{
    c.Add("Nom", &TSQLRequetteSQL::Nom);
    c.Add("Requette", &TSQLRequetteSQL::Requette);
}

// Joins the lines of code with spaces, without "--" comments and lines starting with "#". The
// lines "SELECT a -- x", "# note" and "FROM t" give " SELECT a FROM t", leading space included.
// Block comments are kept.
std::string JoinRequetteSQL(std::string_view texte)
{
    std::string result;
    Etat etat = Etat::Code;
    char fin = '\0';
    for (std::string ligne : foundation::TextToLines(texte)) {
        // Taken before the scan, since ScanLigne changes the state: what counts for trimming, for
        // "#" and for the separator is where the line starts. A "#" that begins a line inside a
        // literal is thus plain text.
        const bool dansCode = etat == Etat::Code;
        if (dansCode) {
            ligne = foundation::Trim(ligne);
            if (ligne.empty() || ligne.front() == '#') {
                continue;
            }
        }
        std::string piece;
        ScanLigne(ligne, etat, fin, piece);
        if (etat == Etat::Code) {
            // Removes the blanks left before a dropped "--". For a piece of blanks only, the
            // search gives npos, which plus one is 0, and the whole piece goes.
            piece.erase(piece.find_last_not_of(" \t") + 1);
            if (dansCode && piece.empty()) {
                continue; // a line that held only a comment
            }
        }
        // a line that goes on inside a literal or a comment keeps its line end
        result += dansCode ? " " : "\n";
        result += piece;
    }
    return result;
}

std::string TSQLRequetteSQL::GetSQL(data::TSQLRest& rest, const std::string& nom,
                                    const std::vector<TArgumentSQL>& arguments)
{
    TSQLRequetteSQL requette;
    // An unknown name needs no test here: the record stays empty and the check on the joined text
    // raises.
    rest.Retrieve("Nom=?", {foundation::Value(nom)}, requette);
    std::string sql = JoinRequetteSQL(requette.Requette);
    // a text of comments only is as empty as no text
    if (sql.empty()) {
        throw data::EQDConnection(foundation::Format("Requette SQL : %s introuvable.",
                                                     {foundation::Value("TSQLRequetteSQL.GetSQL : " + nom)}));
    }
    if (sql.back() != ';') {
        sql += ';';
    }
    if (arguments.empty()) {
        // Without arguments nothing is formatted, so a "%" in the query stays as written, and a
        // "%%" stays doubled. Only a query called with arguments must double its percent signs.
        return sql;
    }
    // With the argument "t", "SELECT '50%%' FROM %s" passes through the formatter as "SELECT
    // '50#POURCENT#' FROM t" and comes out with '50%'.
    sql = foundation::ReplaceAll(sql, "%%", kPourcent);
    std::vector<foundation::Value> valeurs;
    valeurs.reserve(arguments.size());
    for (const auto& argument : arguments) {
        valeurs.push_back(argument.Valeur());
    }
    try {
        sql = foundation::FormatStrict(sql, valeurs);
    } catch (const foundation::EConvertError& e) {
        // The conversion error is raised again under the class used for a missing query, with the
        // query's name added, so callers have one type to catch for both.
        throw data::EQDConnection("TSQLRequetteSQL.GetSQL : " + nom + " : " + e.what());
    }
    sql = foundation::ReplaceAll(sql, kPourcent, "%");
    return sql;
}

} // namespace ardela::session
