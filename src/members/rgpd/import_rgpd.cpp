/*
 * Turns the JSON text of a portability file into new family and person rows. A file is sized, read
 * and decoded, then handed on as text. The text is parsed, its kind read from the header, and its
 * rows turned into a checked list before the transaction opens. The import then walks that list in
 * file order, adding a row and adopting it into this base before going on to the next. A refusal
 * at any stage is thrown as EImportRGPD, and since the commit comes last, a row that fails takes
 * the earlier ones with it.
 */
#include "members/rgpd/import_rgpd.h"

#include "data/audit/piste_audit.h"
#include "data/orm/outside_json.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "members/fiches/table_personne.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ardela::members {

namespace {

// Far above the file of the largest family, far below what would strain the memory.
constexpr std::uintmax_t kTailleMaxFichier = 64U * 1024U * 1024U;

const std::string kIllisible =
    "Erreur lors de la lecture du fichier: Contactez l'assistance pour vérifications";
const std::string kDonneesIllisibles =
    "L'ensemble de données à importer n'est pas lisible : Contactez l'assistance pour vérifications";
const std::string kTypeInconnu =
    "Impossible de détecter le type d'import : Contactez l'assistance pour vérifications";
const std::string kRienImporte = " : rien n'a été importé";

// Ignoree marks rows that are accepted in the file but add nothing to the base.
enum class TGenreLigne { Famille, Personne, Ignoree };

struct TLigneFichier {
    TGenreLigne Genre;
    // Points into the parsed document, which must outlive the list and stay unchanged while the
    // list is in use.
    const nlohmann::ordered_json* Valeur;
};

std::string Ligne(std::size_t rang)
{
    // Ranks count from zero and the message from one: rank 0 reads "La ligne 1 du fichier".
    return "La ligne " + std::to_string(rang + 1) + " du fichier";
}

// The tables a portability file holds; entries and donation rows travel with their person for
// the reader's information, but only the entry engine makes entries.
TGenreLigne GenreDe(const std::string& table, std::size_t rang)
{
    if (foundation::SameText(table, "Famille")) {
        return TGenreLigne::Famille;
    }
    if (foundation::SameText(table, "Personne")) {
        return TGenreLigne::Personne;
    }
    static constexpr std::array<std::string_view, 4> kIgnorees{"Saisie", "Multiligne", "HistoriqueDon",
                                                               "HistoriqueDonSynthese"};
    for (const std::string_view ignoree : kIgnorees) {
        if (foundation::SameText(table, ignoree)) {
            return TGenreLigne::Ignoree;
        }
    }
    // An unknown table stops the import rather than being skipped, so the user learns which row is
    // foreign to such a file.
    throw EImportRGPD(Ligne(rang) + " vient de la table \"" + table +
                      "\", qu'un fichier de portabilité ne contient pas" + kRienImporte);
}

// The rows, read and checked against the form of the file's kind before anything is written:
// the subject first (a person's family before it), what its persons hold after.
std::vector<TLigneFichier> LignesVerifiees(const nlohmann::ordered_json& tableau, const std::string& type)
{
    std::vector<TLigneFichier> lignes;
    std::size_t familles = 0;
    std::size_t personnes = 0;
    // Set by the first ignored row; from then on a family or a person is out of place.
    bool apresSujet = false;
    for (std::size_t rang = 0; rang < tableau.size(); ++rang) {
        const auto& element = tableau[rang];
        // The type tests come before the get and the lookups below, which can then rely on a
        // string and an object.
        if (!element.is_object() || !element.contains("NomTable") || !element["NomTable"].is_string() ||
            !element.contains("Valeur") || !element["Valeur"].is_object()) {
            throw EImportRGPD(kDonneesIllisibles);
        }
        const TGenreLigne genre = GenreDe(element["NomTable"].get<std::string>(), rang);
        // Example for RGPD_PERS: Famille, Personne, Saisie passes, whereas Personne, Famille fails
        // because the family is not at rank 0, and Saisie, Personne fails at once because no
        // person precedes the entry. TEST lifts the last two conditions but keeps the first, so
        // even there no family or person may follow an ignored row.
        const bool horsForme =
            (genre != TGenreLigne::Ignoree && apresSujet) ||
            (genre == TGenreLigne::Famille && type != "TEST" && (rang != 0 || familles > 0)) ||
            (genre == TGenreLigne::Ignoree && personnes == 0 && type != "TEST");
        if (horsForme) {
            throw EImportRGPD(Ligne(rang) + " n'est pas à sa place dans un fichier de portabilité (" + type +
                              ")" + kRienImporte);
        }
        familles += genre == TGenreLigne::Famille ? 1 : 0;
        personnes += genre == TGenreLigne::Personne ? 1 : 0;
        apresSujet = apresSujet || genre == TGenreLigne::Ignoree;
        // Ignored rows stay in the list so that a rank in it is still the rank in the file, which
        // the import's error messages rely on.
        lignes.push_back({genre, &element["Valeur"]});
    }
    // The subject must be there exactly once: one person for RGPD_PERS, with or without a family
    // before it, and one family for RGPD_FAM, with any number of persons. TEST has no such count.
    if ((type == "RGPD_PERS" && personnes != 1) || (type == "RGPD_FAM" && familles != 1)) {
        throw EImportRGPD("Le contenu du fichier ne correspond pas à son type (" + type + ")" + kRienImporte);
    }
    return lignes;
}

std::string Ids(const std::vector<TID>& ids)
{
    // No IDs give an empty text; 4 and 9 give "4,9".
    std::string liste;
    for (const TID id : ids) {
        liste += (liste.empty() ? "" : ",") + std::to_string(id);
    }
    return liste;
}

// The row added from the file becomes a row of this base: the current sector, its own signature,
// and its addition recorded.
template <class T>
void Adopte(const TContexteRGPD& contexte, data::TPisteAudit& piste, TID id)
{
    // The row is read back by its ID so that the sector and the signature go onto what was stored.
    // The sector is set before signing, and the audit row is recorded last, from the signed state.
    T row;
    contexte.SQLRest.Retrieve(id, row);
    row.Secteur.value = contexte.aSecteur;
    row.SigneEtSauve(contexte.SQLRest, contexte.Signer, true);
    piste.RecordAdd(row.SQLTableName(), row, "RGPD : Droit à la portabilité");
}

} // namespace

std::string TImportRGPD::Result() const
{
    if (Type == "RGPD_FAM") {
        return Ids(Familles);
    }
    if (Type == "RGPD_PERS") {
        return Ids(Personnes);
    }
    // With families 5 and 6 and person 7 this gives "Famille=5,6", "Personne=7" and two empty
    // lines, parted by carriage returns. The last two stay empty because entries are not imported.
    return "Famille=" + Ids(Familles) + "\rPersonne=" + Ids(Personnes) + "\rMultiligne=\rSaisie=";
}

TImportRGPD ImporteTexteRGPDPortabilite(const TContexteRGPD& Contexte, std::string_view Texte)
{
    const auto json = data::ParseOutsideOrderedJson(Texte);
    if (json.is_discarded() || !json.is_object()) {
        throw EImportRGPD(kIllisible);
    }
    if (!json.contains("Infos") || !json["Infos"].is_object() || !json.contains("Tableau") ||
        !json["Tableau"].is_array()) {
        throw EImportRGPD(kDonneesIllisibles);
    }
    const auto& infos = json["Infos"];
    // A missing or non-text kind becomes an empty string, which the next test refuses as unknown.
    // The upper-casing lets "rgpd_fam" through as RGPD_FAM.
    const std::string type = infos.contains("TAG-FIC-TYP") && infos["TAG-FIC-TYP"].is_string()
                                 ? foundation::Majuscule(infos["TAG-FIC-TYP"].get<std::string>())
                                 : std::string();
    if (type != "RGPD_FAM" && type != "RGPD_PERS" && type != "TEST") {
        throw EImportRGPD(kTypeInconnu);
    }
    // The whole list is checked here, ahead of the transaction, and it points into the document
    // held by this function.
    const auto lignes = LignesVerifiees(json["Tableau"], type);

    auto piste =
        data::TPisteAudit(Contexte.SQLRest, Contexte.Signer, Contexte.aUtilisateur, Contexte.aExercice);
    data::TScopedTransaction transaction(Contexte.SQLRest);
    TImportRGPD import{type, {}, {}};
    // A person receives the family added last before it. In a TEST file with the rows family,
    // person, family, person, the second person goes to the second family; a person ahead of any
    // family gets 0.
    TID derniereFamille = 0; // none: no family of another base
    for (std::size_t rang = 0; rang < lignes.size(); ++rang) {
        const auto& ligne = lignes[rang];
        try {
            if (ligne.Genre == TGenreLigne::Famille) {
                // The row must exist before it is adopted, since Adopte finds it by the ID
                // returned here.
                derniereFamille = TTableFamille::AddFromTzJson(Contexte.SQLRest, *ligne.Valeur);
                Adopte<data::TSQLFamille>(Contexte, piste, derniereFamille);
                import.Familles.push_back(derniereFamille);
            } else if (ligne.Genre == TGenreLigne::Personne) {
                const TID personne =
                    TTablePersonne::AddFromTzJson(Contexte.SQLRest, *ligne.Valeur, derniereFamille);
                Adopte<data::TSQLPersonne>(Contexte, piste, personne);
                import.Personnes.push_back(personne);
            }
        } catch (const nlohmann::json::exception& e) {
            // Errors raised on one row are thrown again with its place in the file; leaving the
            // function this way skips the commit.
            throw EImportRGPD(Ligne(rang) + " ne peut pas être importée (" + e.what() + ")" + kRienImporte);
        } catch (const foundation::Error& e) {
            throw EImportRGPD(Ligne(rang) + " ne peut pas être importée (" + e.what() + ")" + kRienImporte);
        }
    }
    transaction.Commit();
    return import;
}

TImportRGPD ImporteFichierRGPDPortabilite(const TContexteRGPD& Contexte, const std::string& FileName)
{
    // With an error code, file_size reports a missing or unreadable path here instead of throwing
    // its own exception.
    std::error_code erreur;
    const auto taille = std::filesystem::file_size(FileName, erreur);
    if (erreur) {
        // the file's name may be a person's: it stays out of the message, which the log keeps
        throw EImportRGPD("Impossible de lire le fichier choisi : " + erreur.message());
    }
    // The size is tested before the bytes are read into memory; a file of exactly 64 MiB still
    // passes.
    if (taille > kTailleMaxFichier) {
        throw EImportRGPD("Le fichier choisi est trop volumineux pour un fichier de portabilité" +
                          kRienImporte);
    }
    std::ifstream fichier(FileName, std::ios::binary);
    const std::string octets{std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>()};
    // A stream that could not be opened has its fail bit set without the end-of-file bit. An empty
    // file gets past this test and is left to the checks on the text.
    if (!fichier && !fichier.eof()) {
        throw EImportRGPD("Impossible de lire le fichier choisi");
    }
    // the files this program writes are UTF-8; a file without byte-order mark that is not is ANSI
    const bool utf8 = !foundation::DetectBom(octets) && foundation::IsValidUtf8(octets);
    // Valid UTF-8 without a mark, plain ASCII included, goes on byte for byte; other content is
    // decoded first.
    return ImporteTexteRGPDPortabilite(Contexte, utf8 ? octets : foundation::DecodeTextFileBytes(octets));
}

} // namespace ardela::members
