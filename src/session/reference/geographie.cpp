/*
 * Loads regions, departments and communes from the geography API into the reference base, and
 * keeps a CSV copy of the communes on disk. Each answer is parsed into JSON objects, turned into
 * records by column name, matched by key with the rows already there and sent as one batch; rows
 * that the answer no longer has are kept. Departments have to be loaded before communes, because
 * the communes are asked for department by department from the rows of the base. The cache is a
 * separate path: it reads its file, or the reference base when there is none.
 */
#include "session/reference/geographie.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_tables.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "data/stores/http_transport.h"
#include "foundation/files/file_util.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ardela::session {

namespace {

using data::TID;
using data::TSQLRecord;
using data::TSQLRest;
using nlohmann::json;

// Far above the largest answer of the API (the communes of one department) and of the copy of
// every commune, far below what would exhaust the memory.
constexpr std::size_t kTailleMaxReponse = std::size_t{32} << 20;
// Compared with the size of the file before it is read; 64 << 20 is 67,108,864 bytes.
constexpr std::uintmax_t kTailleMaxCache = std::uintmax_t{64} << 20;

std::string MessageReponse(const std::string& chemin, const std::string& defaut)
{
    return "La réponse de l'API géographique à " + chemin + " " + defaut;
}

// The base address cut into what the transport needs.
struct Adresse {
    std::string hote;
    int port = 443;
    std::string chemin; // without a final "/"
};

// Cuts the address by hand and refuses what it does not recognise, before any connection. After
// the scheme, "hote:8443/v1/" gives the host "hote", the port 8443 and the path "/v1"; without a
// port, 443 is kept.
Adresse LitAdresse(const std::string& adresseBase)
{
    const auto refus = [&](const std::string& pourquoi) {
        return EGeographie("Adresse de l'API géographique incorrecte (" + adresseBase + ") : " + pourquoi);
    };
    constexpr std::string_view kSchema = "https://";
    if (adresseBase.compare(0, kSchema.size(), kSchema) != 0) {
        throw refus("elle doit commencer par https://");
    }
    std::string_view reste = std::string_view(adresseBase).substr(kSchema.size());
    const std::size_t slash = reste.find('/');
    // With no slash, the position is npos, so the authority takes all the text and the path stays
    // empty.
    std::string_view autorite = reste.substr(0, slash);
    Adresse adresse;
    if (slash != std::string_view::npos) {
        adresse.chemin = std::string(reste.substr(slash));
        // The request paths begin with "/", so one left here would be doubled; a path made only of
        // slashes becomes empty.
        while (!adresse.chemin.empty() && adresse.chemin.back() == '/') {
            adresse.chemin.pop_back();
        }
    }
    // The cut is at the first colon. A second one falls into the port and fails the digit test, so
    // an IPv6 address is refused.
    if (const std::size_t deuxPoints = autorite.find(':'); deuxPoints != std::string_view::npos) {
        const std::string_view port = autorite.substr(deuxPoints + 1);
        autorite = autorite.substr(0, deuxPoints);
        // The order of the tests matters: std::stoi raises on an empty text and on a number too
        // large for it, and after the first tests it sees one to five digits, at most 99999. So
        // 70000 gets as far as the range test and is refused there.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535) {
            throw refus("port invalide");
        }
        adresse.port = std::stoi(std::string(port));
    }
    // The cast is needed because std::isalnum is undefined for a negative char, which an accented
    // letter can give. An "@" is refused too, so the address cannot carry a user name.
    const auto hoteValide = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    };
    if (autorite.empty() || !std::all_of(autorite.begin(), autorite.end(), hoteValide)) {
        throw refus("nom d'hôte invalide");
    }
    // Keeps the visible ASCII characters, 33 to 126, without those that start a query or a
    // fragment or that escape, because the path is put before each request path as it is.
    const auto cheminValide = [](char c) {
        return static_cast<unsigned char>(c) > 32 && c != '?' && c != '#' && c != '%' && c != '\\' &&
               static_cast<unsigned char>(c) < 127;
    };
    if (!std::all_of(adresse.chemin.begin(), adresse.chemin.end(), cheminValide)) {
        throw refus("chemin invalide");
    }
    adresse.hote = std::string(autorite);
    return adresse;
}

// A row of the table from one element: its members matched to the columns by name, case
// ignored; members that are no column are left; a column takes only a text (or null).
void RemplitLigne(const json& element, TSQLRecord& ligne, const std::string& chemin)
{
    const auto& props = data::TSQLRecordProperties::Of(ligne.ClassType());
    for (const auto& [nom, valeur] : element.items()) {
        const data::TSQLColumn* colonne = props.Find(nom);
        // Looked up before the type is tested, so a member that is no column may hold a number or
        // a list: "codesPostaux" is passed over here and read by CodesPostaux.
        if (colonne == nullptr) {
            continue;
        }
        if (!valeur.is_string() && !valeur.is_null()) {
            throw EGeographie(
                MessageReponse(chemin, "donne à " + nom + " une valeur qui n'est pas un texte"));
        }
        colonne->FromJson(ligne, nlohmann::ordered_json(valeur));
    }
}

// The rows of the base by key, kept up to date with the adds of the reload.
using TCles = std::map<std::string, TID>;

template <class R, class Cle>
TCles ClesExistantes(TSQLRest& rest, const std::string& champs, Cle cle)
{
    // `champs` has to name every field that `cle` reads, or the keys would be built from fields
    // that were not loaded. If two rows of the base share a key, emplace keeps the ID of the
    // first.
    TCles cles;
    for (const auto& ligne : rest.RetrieveList(R::StaticClass(), "", {}, champs)) {
        cles.emplace(cle(static_cast<const R&>(*ligne)), ligne->ID);
    }
    return cles;
}

// Updates the rows whose key the base has and adds the others, in one batch: the whole answer
// is written, or nothing. Of two rows with the same key, the last one counts.
template <class R, class Cle>
void Ecrit(TSQLRest& rest, std::vector<std::unique_ptr<R>> lignes, TCles& existantes, Cle cle)
{
    // Gives for each key its index in `uniques`. For the keys A, B, A the second A replaces the
    // first at index 0, which leaves two rows, A then B.
    std::map<std::string, std::size_t> position;
    std::vector<std::unique_ptr<R>> uniques;
    for (auto& ligne : lignes) {
        const auto [it, nouvelle] = position.emplace(cle(*ligne), uniques.size());
        if (nouvelle) {
            uniques.push_back(std::move(ligne));
        } else {
            uniques[it->second] = std::move(ligne);
        }
    }
    data::TSQLBatch batch(rest, R::StaticClass());
    std::vector<std::string> ajoutees;
    for (auto& ligne : uniques) {
        const std::string k = cle(*ligne);
        if (const auto it = existantes.find(k); it != existantes.end()) {
            // The record built from the answer has no ID of its own; it takes that of the existing
            // row so that the batch updates that row.
            ligne->ID = it->second;
            batch.Update(*ligne);
        } else {
            batch.Add(*ligne);
            // Keys are noted in the order of the adds, which is how the answered IDs are matched
            // to them below.
            ajoutees.push_back(k);
        }
    }
    // An empty answer, or communes without postal codes, sends no request.
    if (batch.Count() == 0) {
        return;
    }
    const std::vector<TID> ids = rest.BatchSend(batch);
    for (std::size_t i = 0; i < ajoutees.size() && i < ids.size(); ++i) {
        // The caller's map learns the new rows, so a later answer with the same key updates the
        // row instead of adding it twice; the reload of the communes shares one map between
        // departments for this.
        existantes[ajoutees[i]] = ids[i];
    }
}

template <class R>
std::unique_ptr<R> LigneAvecCode(const json& element, const std::string& chemin)
{
    auto ligne = std::make_unique<R>();
    RemplitLigne(element, *ligne, chemin);
    // The code is the key of the row, so elements without one would all fall on the same empty key
    // and replace each other.
    if (ligne->Code.empty()) {
        throw EGeographie(MessageReponse(chemin, "contient un élément sans code"));
    }
    return ligne;
}

std::string CleCode(const auto& ligne)
{
    return ligne.Code;
}

std::string CleCommune(const TSQLCommune& ligne)
{
    // The separator keeps different pairs apart: without it, "12" with "345" and "123" with "45"
    // would both give "12345".
    return ligne.Code + '\x1f' + ligne.CodePostal;
}

const char* const kCheminRegions = "/regions/";
const char* const kCheminDepartements = "/departements/";

std::string CheminCommunes(const std::string& codeDepartement)
{
    // The code is escaped because it comes from a row of the base or from the caller, and a
    // character such as "/" would change the path asked for.
    return kCheminDepartements + data::THttpTransport::UrlEncode(codeDepartement) + "/Communes";
}

// The member "codesPostaux" (case ignored): the postal codes of a commune.
std::vector<std::string> CodesPostaux(const json& element, const std::string& chemin)
{
    // Stays empty when the element has no such member, and the commune then gives no row at all.
    std::vector<std::string> codes;
    for (const auto& [nom, valeur] : element.items()) {
        if (!foundation::SameText(nom, "codesPostaux")) {
            continue;
        }
        if (!valeur.is_array()) {
            throw EGeographie(MessageReponse(chemin, "donne des codes postaux qui ne sont pas une liste"));
        }
        for (const auto& code : valeur) {
            // An empty postal code is refused like a value of another type, and the whole answer
            // with it.
            if (!code.is_string() || code.get_ref<const std::string&>().empty()) {
                throw EGeographie(MessageReponse(chemin, "donne un code postal qui n'est pas un texte"));
            }
            codes.push_back(code.get<std::string>());
        }
    }
    return codes;
}

void MetAJourCommunes(foundation::TProgress* progress, TSQLRest& rest, std::string_view corps,
                      const std::string& codeDepartement, TCles& existantes)
{
    const std::string chemin = CheminCommunes(codeDepartement);
    const auto elements = ElementsApiGeo(corps, chemin);
    const auto sous = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(elements.size()), "Chargement communes du " + codeDepartement);
    // One commune gives one row per postal code: with "10000" and "10001" there are two rows that
    // share code and name and differ only in CodePostal.
    std::vector<std::unique_ptr<TSQLCommune>> lignes;
    for (const auto& element : elements) {
        const auto commune = LigneAvecCode<TSQLCommune>(element, chemin);
        // Computed after the members are read, so it replaces a value the answer might give under
        // that name, and before the copies are made, so each of them has it.
        commune->NomMajuscule = foundation::MajusculeSansAccent(commune->Nom);
        for (const auto& codePostal : CodesPostaux(element, chemin)) {
            auto ligne = std::make_unique<TSQLCommune>(*commune);
            ligne->CodePostal = codePostal;
            lignes.push_back(std::move(ligne));
        }
        foundation::Next(sous.get());
    }
    // Nothing is written until every element has been read, so a bad element raises with the
    // department's rows unchanged.
    Ecrit(rest, std::move(lignes), existantes, CleCommune);
}

TCles ClesCommunes(TSQLRest& rest)
{
    return ClesExistantes<TSQLCommune>(rest, "Code,CodePostal", CleCommune);
}

std::string PremiereLigne(std::string_view texte)
{
    // With no line end, the position is npos and the whole text is the first line. Stopping at
    // either character treats CRLF and LF files alike.
    return std::string(texte.substr(0, texte.find_first_of("\r\n")));
}

// The header line that a copy of the communes begins with.
const std::string& EnteteCache()
{
    // Made once by saving an empty table with the structure of the communes, so the header follows
    // the model: after a column is added, older copies no longer match and LitTexte refuses them.
    static const std::string entete = [] {
        auto vide = data::TQDConnectionTables::CreateMemoryTable_Structure(TSQLCommune::StaticClass());
        vide->Open();
        return PremiereLigne(vide->SaveToString());
    }();
    return entete;
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLRegion)
{
    // These names also serve to read the API's answer, since RemplitLigne matches members to
    // columns whatever their case: renaming one would leave it unfilled.
    c.Add("Code", &TSQLRegion::Code);
    c.Add("Nom", &TSQLRegion::Nom);
}

ARDELA_DEFINE_PERSISTENT(TSQLDepartement)
{
    c.Add("CodeRegion", &TSQLDepartement::CodeRegion);
    c.Add("Code", &TSQLDepartement::Code);
    c.Add("Nom", &TSQLDepartement::Nom);
}

ARDELA_DEFINE_PERSISTENT(TSQLCommune)
{
    c.Add("CodeRegion", &TSQLCommune::CodeRegion);
    c.Add("CodeDepartement", &TSQLCommune::CodeDepartement);
    // MetAJourCommunes sets this column and NomMajuscule itself; the others are filled from the
    // members of the answer.
    c.Add("CodePostal", &TSQLCommune::CodePostal);
    c.Add("Code", &TSQLCommune::Code);
    c.Add("Nom", &TSQLCommune::Nom);
    c.Add("NomMajuscule", &TSQLCommune::NomMajuscule);
}

TClientApiGeo::TClientApiGeo(const TReglagesApiGeo& reglages)
{
    // Raises on a bad address before the transport is made.
    const Adresse adresse = LitAdresse(reglages.AdresseBase);
    data::THttpClientSettings settings;
    settings.CAFile = reglages.CAFile;
    settings.Timeout = reglages.Timeout;
    // Taking the smaller value keeps the time allowed for connecting from being longer than the
    // one set for the request.
    settings.ConnectTimeout = std::min(settings.ConnectTimeout, reglages.Timeout);
    settings.MaxAnswerSize = kTailleMaxReponse;
    prefixe_ = adresse.chemin;
    transport_ = std::make_unique<data::THttpTransport>(adresse.hote, adresse.port, true, settings);
}

TClientApiGeo::~TClientApiGeo() = default;

std::string TClientApiGeo::Lit(const std::string& chemin)
{
    data::THttpAnswer reponse;
    try {
        // Transport errors are raised again as EGeographie, with the path asked, so callers have
        // one type to catch for an API that does not answer.
        reponse = transport_->Request("GET", prefixe_ + chemin, {"Accept: application/json"});
    } catch (const foundation::Error& e) {
        throw EGeographie("L'API géographique ne répond pas à " + chemin + " : " + e.what());
    }
    // Any other status is a failure, even another success code, because a JSON body is expected.
    if (reponse.Status != 200) {
        throw EGeographie("L'API géographique a répondu " + std::to_string(reponse.Status) + " à " + chemin);
    }
    // The move is written out because a member of a local variable is not moved by a plain return,
    // and the body can reach 32 MB.
    return std::move(reponse.Body);
}

std::vector<json> ElementsApiGeo(std::string_view corps, const std::string& chemin)
{
    json document = data::ParseOutsideJson(corps);
    // A text that is not JSON comes back as discarded, not as an exception. An empty array is
    // accepted and gives no elements.
    if (document.is_discarded() || !document.is_array()) {
        throw EGeographie(MessageReponse(chemin, "n'est pas un tableau JSON"));
    }
    std::vector<json> elements;
    elements.reserve(document.size());
    for (auto& element : document) {
        // One element of another type refuses the whole answer, so the callers can go through the
        // members of each element without testing it again.
        if (!element.is_object()) {
            throw EGeographie(MessageReponse(chemin, "contient un élément qui n'est pas un objet JSON"));
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

void TSQLRegion::MetAJour(foundation::TProgress* progress, TSQLRest& rest, std::string_view corps)
{
    const auto elements = ElementsApiGeo(corps, kCheminRegions);
    const auto sous = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(elements.size()), "Chargement des régions");
    std::vector<std::unique_ptr<TSQLRegion>> lignes;
    for (const auto& element : elements) {
        lignes.push_back(LigneAvecCode<TSQLRegion>(element, kCheminRegions));
    }
    // The existing keys are read after the answer has been checked, so a bad answer raises before
    // the base is asked anything.
    auto existantes = ClesExistantes<TSQLRegion>(rest, "Code", CleCode<TSQLRegion>);
    Ecrit(rest, std::move(lignes), existantes, CleCode<TSQLRegion>);
    // Moves the progress by the whole count after the write, where the departments advance element
    // by element.
    foundation::Inc(sous.get(), static_cast<std::uint32_t>(elements.size()));
}

void TSQLRegion::ReChargeTable(foundation::TProgress* progress, TSQLRest& rest,
                               const TReglagesApiGeo& reglages)
{
    // The answer is a temporary that lives until MetAJour returns, so the view MetAJour receives
    // on it stays valid.
    MetAJour(progress, rest, TClientApiGeo(reglages).Lit(kCheminRegions));
}

void TSQLDepartement::MetAJour(foundation::TProgress* progress, TSQLRest& rest, std::string_view corps)
{
    const auto elements = ElementsApiGeo(corps, kCheminDepartements);
    const auto sous = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(elements.size()), "Chargement des départements");
    std::vector<std::unique_ptr<TSQLDepartement>> lignes;
    for (const auto& element : elements) {
        lignes.push_back(LigneAvecCode<TSQLDepartement>(element, kCheminDepartements));
        foundation::Next(sous.get());
    }
    auto existantes = ClesExistantes<TSQLDepartement>(rest, "Code", CleCode<TSQLDepartement>);
    Ecrit(rest, std::move(lignes), existantes, CleCode<TSQLDepartement>);
}

void TSQLDepartement::ReChargeTable(foundation::TProgress* progress, TSQLRest& rest,
                                    const TReglagesApiGeo& reglages)
{
    MetAJour(progress, rest, TClientApiGeo(reglages).Lit(kCheminDepartements));
}

void TSQLCommune::MetAJour(foundation::TProgress* progress, TSQLRest& rest, std::string_view corps,
                           const std::string& codeDepartement)
{
    // Reads the keys of every commune for one answer; the full reload avoids repeating this by
    // calling MetAJourCommunes with a map it keeps.
    auto existantes = ClesCommunes(rest);
    MetAJourCommunes(progress, rest, corps, codeDepartement, existantes);
}

void TSQLCommune::ReChargeTable(foundation::TProgress* progress, TSQLRest& rest,
                                const TReglagesApiGeo& reglages)
{
    // The departments come from the base, not from the API: while that table is empty, no commune
    // is loaded.
    const auto departements = rest.RetrieveList(TSQLDepartement::StaticClass(), "", {}, "Code");
    const auto sous = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(departements.size()), "Chargement des communes");
    // Read once and kept up to date by Ecrit through all the departments.
    auto existantes = ClesCommunes(rest);
    TClientApiGeo client(reglages);
    for (const auto& departement : departements) {
        const std::string& code = static_cast<const TSQLDepartement&>(*departement).Code;
        // Each department is fetched and written as its own batch, so a failure stops the loop but
        // keeps the departments already done.
        MetAJourCommunes(sous.get(), rest, client.Lit(CheminCommunes(code)), code, existantes);
    }
}

TCacheCommunes::TCacheCommunes(std::string dossierUserData) : dossier_(std::move(dossierUserData)) {}

std::string TCacheCommunes::NomFichier() const
{
    return (std::filesystem::path(dossier_) / "Data" / "Commune.csv").string();
}

std::unique_ptr<data::TQDMemoryTable> TCacheCommunes::LitTexte(const std::string& texte)
{
    // Compared before the load, and exactly: a file with other columns, or the same ones in
    // another order, is refused.
    if (PremiereLigne(texte) != EnteteCache()) {
        throw EGeographie("Ce fichier n'est pas une copie des communes");
    }
    auto table = data::TQDConnectionTables::CreateMemoryTable_Structure(TSQLCommune::StaticClass());
    try {
        table->LoadFromString(texte);
    } catch (const foundation::Error& e) {
        throw EGeographie(std::string("Copie des communes illisible : ") + e.what());
    }
    return table;
}

std::unique_ptr<data::TQDMemoryTable> TCacheCommunes::Charge(data::TQDConnection& connectionBP) const
{
    const std::string fichier = NomFichier();
    std::error_code erreur;
    // A file whose presence cannot be checked counts as absent, and the communes are then read
    // from the reference base.
    if (!std::filesystem::exists(fichier, erreur)) {
        return Rafraichit(connectionBP);
    }
    try {
        // The size is tested before the content is read, so an oversized file never fills the
        // memory. Without an error code this call raises, and the handler below deals with it like
        // any bad copy.
        const std::uintmax_t taille = std::filesystem::file_size(fichier);
        if (taille > kTailleMaxCache) {
            throw EGeographie("Copie des communes trop grande");
        }
        std::ifstream flux(fichier, std::ios::binary);
        std::ostringstream texte;
        texte << flux.rdbuf();
        if (!flux) {
            throw EGeographie("Copie des communes illisible");
        }
        return LitTexte(texte.str());
    } catch (const std::exception& e) {
        // a copy that cannot serve goes, so that the next load reads the reference base
        foundation::EffaceFichier(fichier);
        // Raised without reading the base in this call: the next Charge finds no file and goes
        // through Rafraichit.
        throw EGeographie("Le fichier " + fichier + " est effacé : " + e.what());
    }
}

std::unique_ptr<data::TQDMemoryTable> TCacheCommunes::Rafraichit(data::TQDConnection& connectionBP) const
{
    auto table =
        connectionBP.CreateMemoryTable(TSQLRecord::SQLTableNameOf(TSQLCommune::StaticClass()), "", {});
    // The same text format as LitTexte reads back, header line included.
    const std::string texte = table->SaveToString();
    const std::string fichier = NomFichier();
    std::error_code erreur;
    // A folder that already exists is no error. If it cannot be made, the write is skipped, so the
    // message gives the first cause.
    std::filesystem::create_directories(std::filesystem::path(fichier).parent_path(), erreur);
    if (!erreur) {
        erreur = foundation::WriteFileBeside(fichier, [&](std::ostream& out) { out << texte; });
    }
    if (erreur) {
        // A copy that cannot be written fails the call, although the table was read.
        throw EGeographie("Impossible d'écrire le fichier " + fichier + " : " + erreur.message());
    }
    return table;
}

} // namespace ardela::session
