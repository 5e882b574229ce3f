// Hostile JSON bodies to the local server's services that manage the users of a base and make
// its other bases, on a scratch server folder set back before each input: each request is
// answered or refused with a reason, a refusal changes nothing, and the manager never loses the
// right to manage the users.
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "input_fields.h"
#include "server/directory/verificateur.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/login/local_server.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace ardela;
namespace fs = std::filesystem;
using foundation::Value;

constexpr const char* kGestionnaire = "marie@exemple.fr";
constexpr const char* kSansDroit = "paul@exemple.fr";
constexpr const char* kSUIDGestionnaire = "SUIDMARIE";
constexpr const char* kSUIDSansDroit = "SUIDPAUL";

// What a request may change, to compare before and after.
struct Etat {
    std::size_t utilisateurs = 0;
    std::size_t bases = 0;
    std::size_t utilisateursBase = 0;
    std::size_t droits = 0;
    std::size_t fichiers = 0;
    bool gere = false; // the manager holds the right to manage the users on sector 1
    bool operator==(const Etat&) const = default;
};

struct Serveur {
    ardela::testing::TempFolder dossier;
    fs::path bases = dossier.path() / "Bases";
    fs::path origine = dossier.path() / "Origine";
    session::LocalServer serveur{bases.string()};

    Serveur()
    {
        server::RegisterServerLayer();
        // the verifiers of the passwords stay cheap enough for many inputs a second
        server::SetIterationsVerificateur(1000);
        // what the local server installs at each login
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        data::SetSignatureSettings({std::string(48, 'k')});
        fs::create_directories(bases);
        {
            data::TSQLRestLocal annuaire(serveur.DirectoryFile(), data::CreateDirectoryModel("root"));
            annuaire.CreateMissingTables();
            data::TSQLStructure structure;
            annuaire.Add(structure);
            data::TSQLGroupe groupe;
            groupe.IDStructure.value = structure.ID;
            annuaire.Add(groupe);
            std::string ajout;
            for (const auto& [logon, suid] :
                 {std::pair{kGestionnaire, kSUIDGestionnaire}, std::pair{kSansDroit, kSUIDSansDroit}}) {
                // known SUIDs, that the seeds may name
                auto utilisateur = data::TSQLUtilisateur::Actif(logon, foundation::Now());
                utilisateur.SUID = suid;
                annuaire.Add(utilisateur);
                data::TSQLUtilisateur_groupe::AddUpdateIfNew(annuaire, utilisateur.ID, groupe.ID, ajout);
            }
            data::TSQLBase entree;
            entree.IDStructure.value = structure.ID;
            entree.Titre = "Demo";
            entree.DBName = "demo";
            annuaire.Add(entree);
        }
        {
            data::TSQLRestLocal base(serveur.BaseFile("demo"), data::CreateModelArdela("demo"));
            data::SqliteTransaction remplissage(base.DB());
            session::LocalServer::PrepareBase(base, kGestionnaire, kSUIDGestionnaire);
            data::TSQLUtilisateurBase paul;
            paul.LogonName = kSansDroit;
            paul.SUID = kSUIDSansDroit;
            base.Add(paul);
            remplissage.Commit();
        }
        fs::copy(bases, origine, fs::copy_options::recursive);
    }

    // The folder as it was made, whatever the last input did.
    void Remet()
    {
        fs::remove_all(bases);
        fs::copy(origine, bases, fs::copy_options::recursive);
    }

    Etat Lit(data::TSQLRestLocal& base) const
    {
        data::TSQLRestLocal annuaire(serveur.DirectoryFile(), data::CreateDirectoryModel("root"), true);
        const auto tous = std::vector<Value>{Value(std::int64_t{0})};
        Etat etat;
        etat.utilisateurs = annuaire.RetrieveRows<data::TSQLUtilisateur>("ID>?", tous).size();
        etat.bases = annuaire.RetrieveRows<data::TSQLBase>("ID>?", tous).size();
        etat.utilisateursBase = base.RetrieveRows<data::TSQLUtilisateurBase>("ID>?", tous).size();
        const auto droits = base.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", tous);
        etat.droits = droits.size();
        for (const auto& ligne : droits) {
            etat.gere =
                etat.gere || (ligne.SUIDUtilisateurBase == kSUIDGestionnaire && ligne.Secteur.value == 1 &&
                              ligne.DroitsAdmin.Contains(data::TDroitAdmin::daGestionUtilisateur));
        }
        etat.fichiers =
            static_cast<std::size_t>(std::distance(fs::directory_iterator(bases), fs::directory_iterator()));
        return etat;
    }
};

Serveur& LeServeur()
{
    static Serveur instance;
    return instance;
}

} // namespace

// Input: the service's number, then the session's user ("p" for the one without rights), then
// the body, which may hold line feeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto fields = fuzzing::Fields(input);
    if (fields.size() < 3) {
        return 0;
    }
    static const char* const kServices[] = {"AjouteUtilisateurLocal", "MotDePasseUtilisateurLocal",
                                            "DroitsUtilisateurLocal", "CreeBaseLocale"};
    const std::string service =
        kServices[fields[0].empty() ? 0 : static_cast<unsigned char>(fields[0][0]) % std::size(kServices)];
    const std::string logon = fields[1] == "p" ? kSansDroit : kGestionnaire;
    const std::string body = input.substr(fields[0].size() + fields[1].size() + 2);

    auto& serveur = LeServeur();
    serveur.Remet();
    data::TSQLRestLocal base(serveur.serveur.BaseFile("demo"), data::CreateModelArdela("demo"), true);
    const Etat avant = serveur.Lit(base);
    const server::TServeurContexte contexte{data::SignatureServiceLocale, serveur.bases,
                                            server::VersionDeCeServeur()};
    const auto reponse =
        server::TServiceRegistry::Instance().Dispatch(service, {"demo", {}, body, logon, {}}, base, contexte);
    const Etat apres = serveur.Lit(base);
    if (!apres.gere) {
        std::abort(); // nobody could manage the users any more
    }
    switch (reponse.Status) {
    case 200:
        break;
    case 400:
    case 403: {
        // refused with a reason, and nothing written
        const auto corps = nlohmann::json::parse(reponse.Body, nullptr, false);
        if (!corps.is_object() || !corps.contains("errorText") || !corps["errorText"].is_string() ||
            corps["errorText"].get<std::string>().empty() || !(apres == avant)) {
            std::abort();
        }
        break;
    }
    default:
        // a failure of the work, not a refusal of the request
        std::fprintf(stderr, "%s: %d %s\n", service.c_str(), reponse.Status, reponse.Body.c_str());
        std::abort();
    }
    if (reponse.Status == 200 && service == "AjouteUtilisateurLocal" &&
        (apres.utilisateurs != avant.utilisateurs + 1 ||
         apres.utilisateursBase != avant.utilisateursBase + 1 || apres.droits != avant.droits)) {
        std::abort(); // a new user is in both files, with no right until given
    }
    if (reponse.Status == 200 && service == "CreeBaseLocale" &&
        (apres.bases != avant.bases + 1 || apres.fichiers != avant.fichiers + 1)) {
        std::abort();
    }
    return 0;
}
