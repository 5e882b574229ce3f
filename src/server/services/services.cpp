// The handlers of the named services that the server carries out itself, and the names of those
// whose work belongs to engines built later, which answer 501 until then.
#include "data/audit/signature_service.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/util_synopse.h"
#include "server/directory/directory_services.h"
#include "server/services/genere_compta.h"
#include "server/services/genere_ecritures.h"
#include "server/services/pointer_ecritures.h"
#include "server/services/server_store.h"
#include "server/services/service_registry.h"
#include "server/services/services_session.h"
#include "session/services/record_a_traiter.h"
#include "session/services/suivi_tache.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::server {

namespace {

using nlohmann::ordered_json;

const data::TSQLRecordProperties& TableDe(const data::TSQLRestLocal& base, const TServiceRequest& request)
{
    const std::string name = Texte(request, "TableName");
    const int index = base.Model().GetTableIndex(name);
    if (index < 0) {
        throw ERequeteService("Table " + name + " inconnue");
    }
    return base.Model().Props(static_cast<std::size_t>(index));
}

TServiceAnswer SignatureFromSignatureChaine(const TServiceRequest& request, data::TSQLRestLocal&,
                                            const TServeurContexte& contexte)
{
    const auto version = Entier(request, "Version");
    const std::string chaine = Texte(request, "Chaine");
    return TServiceAnswer::Result(
        contexte.Signataire()->SignatureFromSignatureChaine(static_cast<int>(version), chaine));
}

// Writes the file whole beside its final place, then moves it there: never half a file.
void EcritFichier(const std::filesystem::path& file, const std::string& bytes)
{
    const auto partial = std::filesystem::path(file.string() + ".partiel");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            throw foundation::Error("Écriture impossible : " + file.filename().string());
        }
    }
    std::filesystem::rename(partial, file);
}

// Signs the file with the server's signer and keeps it, with its signature beside it, in the
// folder of the organisation.
TServiceAnswer SignFile(const TServiceRequest& request, data::TSQLRestLocal& base,
                        const TServeurContexte& contexte)
{
    const std::string fileName = Texte(request, "FileName");
    if (fileName == "." || fileName == ".." || fileName.find_first_of("/\\") != std::string::npos) {
        throw ERequeteService("Paramètre FileName invalide");
    }
    const std::string structure = Identifiant(request, "SUIDStructure");
    if (request.Body.empty()) {
        throw ERequeteService("Fichier vide");
    }
    const std::string signature = contexte.Signataire()->SignatureFromSignatureChaine(0, request.Body);
    const auto folder = contexte.Dossier / "Serveur" / "FichiersSignes" / structure;
    std::filesystem::create_directories(folder);
    EcritFichier(folder / fileName, request.Body);
    EcritFichier(folder / (fileName + ".sig"), signature);
    return TServiceAnswer::Result(base.Model().Root());
}

// Queues the kind, due time, requester and payload of the job the client built; what the
// server fills while running it starts empty, whatever was sent.
TServiceAnswer SetATraiter(const TServiceRequest& request, data::TSQLRestLocal&,
                           const TServeurContexte& contexte)
{
    session::TSQLATraiter job;
    job.FromJson(Objet(request, "ATraiter"));
    Texte(request, "SUIDUtilisateur");
    if (static_cast<int>(job.TypeTraitement) > static_cast<int>(LastMember(job.TypeTraitement))) {
        throw ERequeteService("Type de traitement inconnu");
    }
    data::TID id = 0;
    if (!session::TSQLATraiter::Add(*OuvreStoreServeur(contexte.Dossier), job.TypeTraitement,
                                    job.PremiereEcheance, job.Demandeur, job.JSon, &id)) {
        return TServiceAnswer::Error(500, "Le traitement n'a pas pu être ajouté");
    }
    return TServiceAnswer::Result(id);
}

TServiceAnswer RebuildTable(const TServiceRequest& request, data::TSQLRestLocal& base,
                            const TServeurContexte&)
{
    data::TUtilSynopse::RebuildTable(base, TableDe(base, request).Table());
    return TServiceAnswer::Result(true);
}

// Brings every row of a table with user-defined fields in line with its fields, signing the
// rows that change.
TServiceAnswer UpdateChampsPersos(const TServiceRequest& request, data::TSQLRestLocal& base,
                                  const TServeurContexte& contexte)
{
    const auto& table = TableDe(base, request).Table();
    if (!table.InheritsFrom(data::TSQLTableWithPerso::StaticClass())) {
        throw ERequeteService("La table " + request.Param("TableName") + " n'a pas de champs personnalisés");
    }
    const auto signer = contexte.Signataire();
    return TServiceAnswer::Result(
        data::TSQLTableWithPerso::PersoInitFieldsForAll(base, *signer, table, nullptr));
}

TServiceAnswer SetQuestionnaire(const TServiceRequest& request, data::TSQLRestLocal&,
                                const TServeurContexte& contexte)
{
    session::TSQLReponseQuestion reponse;
    reponse.FromJson(Objet(request, "Questionnaire"));
    reponse.ID = 0;
    return TServiceAnswer::Result(OuvreStoreServeur(contexte.Dossier)->Add(reponse));
}

TServiceAnswer SetLastLogMajArDeLa(const TServiceRequest& request, data::TSQLRestLocal&,
                                   const TServeurContexte& contexte)
{
    const std::string client = Texte(request, "SUIDClient");
    const auto value = Entier(request, "Value");
    const auto store = OuvreStoreServeur(contexte.Dossier);
    TSQLLogMajArDeLa log;
    const bool known = store->Retrieve("SUIDClient=?", {foundation::Value(client)}, log);
    log.SUIDClient = client;
    log.Value = value;
    if (known) {
        store->Update(log, {"Value"});
    } else {
        store->Add(log);
    }
    return TServiceAnswer::Result(true);
}

TServiceAnswer GetLastLogMajArDeLa(const TServiceRequest& request, data::TSQLRestLocal&,
                                   const TServeurContexte& contexte)
{
    TSQLLogMajArDeLa log;
    OuvreStoreServeur(contexte.Dossier)
        ->Retrieve("SUIDClient=?", {foundation::Value(Texte(request, "SUIDClient"))}, log);
    return TServiceAnswer::Result(log.Value);
}

// The file a task produced, from the process's task store, as its own body and content type.
TServiceAnswer getDataObjet(const TServiceRequest& request, data::TSQLRestLocal&, const TServeurContexte&)
{
    const data::TID id = Entier(request, "ID");
    const std::string tache = "Task ID " + std::to_string(id);
    const auto file = session::TSuiviTache::FileOf(id);
    if (!file) {
        return TServiceAnswer::Error(400, tache + " non trouvé");
    }
    if (file->Data.empty()) {
        session::TSuiviTache::setErreur(id, "Blob invalide (taille nul)");
        return TServiceAnswer::Error(400, tache + " Blob invalide");
    }
    return {200, std::string(file->Data.begin(), file->Data.end()),
            file->MimeType.empty() ? "application/octet-stream" : file->MimeType};
}

// The record itself is the body, without "result".
TServiceAnswer Version(const TServiceRequest&, data::TSQLRestLocal&, const TServeurContexte& contexte)
{
    const auto& version = contexte.Version;
    return TServiceAnswer::Json({{"NumeroVersionLast", version.NumeroVersionLast},
                                 {"AdresseServeurV9", version.AdresseServeurV9},
                                 {"URLLastVersion", version.URLLastVersion},
                                 {"URLChangeLog", version.URLChangeLog},
                                 {"BaseParametrage", version.BaseParametrage}});
}

} // namespace

void RegisterServices(TServiceRegistry& registry)
{
    registry.Register("SignatureFromSignatureChaine", SignatureFromSignatureChaine);
    registry.Register("SignFile", SignFile);
    registry.Register("SetATraiter", SetATraiter);
    registry.Register("RebuildTable", RebuildTable);
    registry.Register("UpdateChampsPersos", UpdateChampsPersos);
    registry.Register("SetQuestionnaire", SetQuestionnaire);
    registry.Register("SetLastLogMajArDeLa", SetLastLogMajArDeLa);
    registry.Register("GetLastLogMajArDeLa", GetLastLogMajArDeLa);
    registry.Register("version", Version);
    registry.Register("getDataObjet", getDataObjet);
    registry.Register("GenereEcritures", GenereEcritures);
    registry.Register("PointerEcritures", PointerEcritures);
    registry.Register("GenereCompta", GenereCompta);
    for (const char* later :
         {"FinaliseCerfaAnnee", "FinaliseCerfaPersonne", "SendSauvegarde", "ContactAssistance"}) {
        registry.RegisterNonDisponible(later);
    }
    RegisterDirectoryServices(registry);
    RegisterSessionServices(registry);
}

} // namespace ardela::server
