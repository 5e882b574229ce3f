/*
 * Registers and serves one request: the creation of a new base on the local server. The title is
 * checked first, then the right of the caller, the uniqueness of the title and the caller's group;
 * nothing is created before these tests pass. The new file is then filled and committed, and only
 * after that does the directory receive its entry. A guard spans both writes and undoes them if
 * either one throws.
 */
#include "server/directory/bases_locales.h"

#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/trim.h"
#include "session/login/local_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace ardela::server {

namespace {

namespace fs = std::filesystem;
using foundation::Value;

constexpr const char* kRacineAnnuaire = "root";
// Counted in UTF-16 units, not bytes: 80 letters "é" pass although they take 160 bytes in UTF-8,
// while a character outside the basic plane counts for two.
constexpr std::size_t kLongueurTitre = 80;

// The title as the directory keeps it: some text, no control character, not too long.
std::string TitreDe(const std::string& corps)
{
    // With exceptions off, malformed JSON gives a discarded value, which is no object, so it meets
    // the same refusal as a missing or non-text "Titre".
    const auto json = nlohmann::json::parse(corps, nullptr, false);
    if (!json.is_object() || !json.contains("Titre") || !json["Titre"].is_string()) {
        throw ERequeteService("La demande n'est pas lisible");
    }
    // Trimmed before the tests, so a title of blanks is refused as empty and the length is that of
    // the text kept.
    const std::string titre = foundation::Trim(json["Titre"].get<std::string>());
    if (titre.empty()) {
        throw ERequeteService("Donnez un nom à la nouvelle base");
    }
    const bool controle = std::any_of(
        titre.begin(), titre.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    // the parse took only UTF-8: what is left to refuse are the control characters
    if (controle) {
        throw ERequeteService("Le nom de la base ne peut contenir que des caractères imprimables");
    }
    if (foundation::Utf8ToUtf16(titre).size() > kLongueurTitre) {
        throw ERequeteService("Le nom de la base compte au plus " + std::to_string(kLongueurTitre) +
                              " caractères");
    }
    return titre;
}

// The first name "baseN" that neither the directory nor the folder holds.
std::string NomDeFichier(data::TSQLRest& annuaire, const session::LocalServer& serveur)
{
    // A row without a file rules a name out, and so does a file without a row: with base2 in the
    // directory and only a file for base3, the answer is base4.
    for (int numero = 2;; ++numero) {
        const std::string nom = "base" + std::to_string(numero);
        if (annuaire.RetrieveRows<data::TSQLBase>("DBName=? COLLATE NOCASE", {Value(nom)}).empty() &&
            !fs::exists(serveur.BaseFile(nom))) {
            return nom;
        }
    }
}

TServiceAnswer CreeBaseLocale(const TServiceRequest& request, data::TSQLRestLocal&,
                              const TServeurContexte& contexte)
{
    const std::string titre = TitreDe(request.Body);
    const session::LocalServer serveur(contexte.Dossier.string());
    if (!fs::is_regular_file(serveur.DirectoryFile())) {
        throw ERequeteService("Les bases de ce serveur se créent sur son serveur");
    }
    data::TSQLRestLocal annuaire(serveur.DirectoryFile(), data::CreateDirectoryModel(kRacineAnnuaire), true);
    // the server's first user, the one who made it, makes its bases
    const auto premiers =
        annuaire.RetrieveRows<data::TSQLUtilisateur>("ID>? ORDER BY ID LIMIT 1", {Value(std::int64_t{0})});
    // The empty test must stay first, as front() needs at least one row.
    if (premiers.empty() || premiers.front().SUID != request.Utilisateur.SUID) {
        throw ERequeteService("Seul le premier utilisateur du serveur local peut y créer une base");
    }
    const auto& utilisateur = premiers.front();
    // SQLite's NOCASE folds ASCII letters only: "Compta" and "COMPTA" collide, "Été" and "été" do
    // not.
    if (!annuaire.RetrieveRows<data::TSQLBase>("Titre=? COLLATE NOCASE", {Value(titre)}).empty()) {
        throw ERequeteService("Une base s'appelle déjà \"" + titre + "\"");
    }
    const auto membres = annuaire.RetrieveRows<data::TSQLUtilisateur_groupe>("IDUtilisateur=? ORDER BY ID",
                                                                             {Value(utilisateur.ID)});
    data::TSQLGroupe groupe;
    // The membership with the lowest ID decides which structure will own the base.
    if (membres.empty() || !annuaire.Retrieve(membres.front().IDGroupe.value, groupe)) {
        throw ERequeteService("Le premier utilisateur du serveur local n'a pas de groupe");
    }
    const std::string nom = NomDeFichier(annuaire, serveur);
    const std::string fichier = serveur.BaseFile(nom);
    const int annee = foundation::DecodeDate(foundation::Now()).Year;
    data::TSQLBase entree;
    entree.IDStructure.value = groupe.IDStructure.value;
    entree.Titre = titre;
    entree.DBName = nom;
    // The first period is the current calendar year: in 2025 it runs from 1 January to 31 December
    // 2025, and both year fields hold 2025.
    entree.DebutExercice = foundation::EncodeDate(annee, 1, 1);
    entree.FinExercice = foundation::EncodeDate(annee, 12, 31);
    entree.PremierExercice = annee;
    entree.DernierExercice = annee;
    // two files: neither stays when the other cannot be written
    foundation::ScopeGuard annule([&] {
        // The error_code overload reports failure without throwing, which matters because the
        // guard may run while another exception unwinds.
        std::error_code ignore;
        fs::remove(fichier, ignore);
        // The ID is still 0 until the entry has been added, so a failure while filling the file
        // leaves no row to delete.
        if (entree.ID != 0) {
            try {
                annuaire.Delete(data::TSQLBase::StaticClass(), entree.ID);
            } catch (const std::exception&) {
                // the refusal tells what failed first
            }
        }
    });
    {
        // The inner block closes the new base before the directory is written, and also before the
        // guard removes the file if the filling throws.
        data::TSQLRestLocal base(fichier, data::CreateModelArdela(nom));
        data::SqliteTransaction remplissage(base.DB());
        session::LocalServer::PrepareBase(base, utilisateur.LogonName, utilisateur.SUID);
        // the organisation's name heads the documents the base prints
        data::TSQLConfig::SetValeur(base, *data::SignatureServiceLocale(), "Structure.Nom", 0, 0, "", "",
                                    Value(titre));
        remplissage.Commit();
    }
    annuaire.Add(entree);
    // Must follow the Add: dismissed earlier, the guard would leave an unlisted file behind when
    // that write fails.
    annule.Dismiss();
    return TServiceAnswer::Result({{"DBName", nom}, {"Titre", titre}});
}

} // namespace

void RegisterBasesLocales(TServiceRegistry& registry)
{
    // The administration right declared here comes on top of the handler's own test that the
    // caller is the directory's first user.
    registry.Register("CreeBaseLocale", CreeBaseLocale,
                      TAutorisation::Admin(data::TDroitAdmin::daGestionUtilisateur));
}

} // namespace ardela::server
