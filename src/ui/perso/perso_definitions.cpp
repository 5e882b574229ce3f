/*
 * Reads the definitions of user-defined fields from the database and converts the small values
 * that go with them: value lists to and from memo text, image names to store paths, labels to
 * internal names, stored positions to screen pixels and back. LitListeValeurs and
 * EcritListeValeurs are counterparts over one text format, in which the image line comes first.
 * The functions keep no state between calls, and the store, the database access and the resolution
 * come from the caller.
 */
#include "ui/perso/perso_definitions.h"

#include "data/connection/qd_statement.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/files/file_errors.h"
#include "foundation/files/file_provider.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <cmath>

namespace ardela::ui {

namespace {

constexpr double kDpiStocke = 96.0;
constexpr std::size_t kLongueurNomInterne = 25;

bool EstIdOuNumero(const std::string& fieldName)
{
    return foundation::SameText(fieldName, "id") || foundation::SameText(fieldName, "numero");
}

} // namespace

// The name is compared with "like" after its wildcards are escaped, so a "_" in a table name
// matches only itself. The bound values must stay in the order of the "?" marks: table name, then
// group.
TDefinitions LitDefinitions(data::TSQLRest& rest, const data::ClassDescriptor& classe,
                            const std::string& nomTable, const std::string& nomErgo, bool zappeNumero)
{
    std::string where = std::string("(NomTable like ?") + data::kLikeEscapeClause + ")";
    std::vector<foundation::Value> valeurs{foundation::Value(data::EscapeLikePattern(nomTable))};
    if (!nomErgo.empty()) {
        where += " and (Ergo=?)";
        valeurs.emplace_back(nomErgo);
    }
    TDefinitions definitions;
    for (auto& row : rest.RetrieveList(classe, where + " ORDER BY ID", valeurs)) {
        auto definition = foundation::CheckedOwnerCast<data::TSQLTableFormat>(std::move(row));
        if (zappeNumero && EstIdOuNumero(definition->FieldName)) {
            continue;
        }
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

std::vector<std::string> LignesMemo(const std::string& memo)
{
    std::vector<std::string> lignes;
    std::string ligne;
    for (std::size_t i = 0; i < memo.size(); ++i) {
        const char c = memo[i];
        if (c == '\r' || c == '\n') {
            lignes.push_back(ligne);
            ligne.clear();
            // CR LF counts as one break, so "a\r\nb" gives two lines, while "a\n\nb" gives three,
            // the middle one empty.
            if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') {
                ++i;
            }
        } else {
            ligne.push_back(c);
        }
    }
    // Only text after the last break makes a further line: "a\r\n" gives one line, not two.
    if (!ligne.empty()) {
        lignes.push_back(ligne);
    }
    return lignes;
}

TListeValeurs LitListeValeurs(const std::string& memo)
{
    TListeValeurs liste;
    std::vector<std::string> lignes = LignesMemo(memo);
    if (lignes.empty()) {
        return liste;
    }
    liste.Image = foundation::Trim(lignes.front());
    liste.Valeurs.assign(lignes.begin() + 1, lignes.end());
    return liste;
}

std::string EcritListeValeurs(const TListeValeurs& liste)
{
    // Values A and B without image give " \r\nA\r\nB\r\n"; LitListeValeurs trims the blank back to
    // an empty image name.
    std::string memo = (liste.Image.empty() ? std::string(" ") : liste.Image) + "\r\n";
    for (std::string valeur : liste.Valeurs) {
        // A line break would make two values of one.
        std::replace_if(
            valeur.begin(), valeur.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        memo += valeur + "\r\n";
    }
    return memo;
}

std::optional<std::string> CheminImageListe(foundation::TFileProvider& store,
                                            const std::string& cheminRessources, const std::string& image)
{
    const std::string nom = foundation::Trim(image);
    if (nom.empty()) {
        return std::nullopt;
    }
    // The name comes from the data: it may name a file below the resource folder, nothing else.
    std::vector<std::string> parties;
    std::string partie;
    // The added "/" closes the last part. A leading, trailing or doubled separator produces an
    // empty part, which is refused below.
    for (const char c : nom + "/") {
        if (c == '/' || c == '\\') {
            parties.push_back(partie);
            partie.clear();
        } else {
            partie.push_back(c);
        }
    }
    for (const std::string& p : parties) {
        if (p.empty() || p == "." || p == ".." || p.find(':') != std::string::npos) {
            throw EPersoImage("Nom d'image refusé : " + nom);
        }
    }
    std::string chemin = cheminRessources;
    std::replace(chemin.begin(), chemin.end(), '\\', store.PathDelim().front());
    chemin = store.IncludeTrailingPathDelimiter(chemin);
    for (std::size_t i = 0; i < parties.size(); ++i) {
        // The folder already ends with a delimiter, so the first part adds none.
        chemin += (i == 0 ? "" : store.PathDelim()) + parties[i];
    }
    // a name the system cannot even look up (too long, unreadable folder) names no image
    try {
        if (!store.FileExists(chemin)) {
            return std::nullopt;
        }
    } catch (const foundation::EOSError&) {
        return std::nullopt;
    }
    return chemin;
}

std::string NomChampInterne(const std::string& displayLabel)
{
    std::string nom = data::TQDStatement::EncodeFieldName(displayLabel, true, true);
    if (nom.size() > kLongueurNomInterne) {
        nom.resize(kLongueurNomInterne);
    }
    return "fp_" + nom;
}

// At 144 dots per inch a stored 5 becomes 7.5, rounded to 8; VersStockage turns 8 into 5.33,
// rounded back to 5.
int VersEcran(int stocke, double dpi)
{
    return static_cast<int>(std::lround(stocke * dpi / kDpiStocke));
}

// The resolution is a divisor here and must not be zero.
int VersStockage(int ecran, double dpi)
{
    return static_cast<int>(std::lround(ecran * kDpiStocke / dpi));
}

} // namespace ardela::ui
