// The handlers of the named services that the server carries out itself, and the names of those
// whose work belongs to engines built later, which answer 501 until then.
#include "server/services/services.h"

#include "data/model/records_config.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/sql_table_indexes.h"
#include "data/signatures/signature_service.h"
#include "data/stores/util_synopse.h"
#include "foundation/files/file_util.h"
#include "server/directory/bases_locales.h"
#include "server/directory/directory_services.h"
#include "server/directory/utilisateurs_locaux.h"
#include "server/dispatch/server_store.h"
#include "server/dispatch/service_registry.h"
#include "server/mailing/traitement_mailing.h"
#include "server/services/assistance.h"
#include "server/services/crud.h"
#include "server/services/finalise_cerfa.h"
#include "server/services/genere_compta.h"
#include "server/services/genere_ecritures.h"
#include "server/services/numero_piece.h"
#include "server/services/oubli_rgpd.h"
#include "server/services/pointer_ecritures.h"
#include "server/services/relais_mail_serveur.h"
#include "server/services/services_session.h"
#include "session/services/record_a_traiter.h"
#include "session/services/suivi_tache.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>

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

// Writes the file whole beside its final place, then moves it there: never half a file, and a
// temporary that a killed server leaves is one the purges know.
void EcritFichier(const std::filesystem::path& file, const std::string& bytes)
{
    if (foundation::WriteFileBeside(file.string(), [&](std::ostream& out) { out << bytes; })) {
        throw foundation::Error("Écriture impossible : " + file.filename().string());
    }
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
    // the folder of the base's own organisation only, as its configuration names it
    if (structure !=
        data::TSQLConfig::GetValue(base, "Structure.SUID", foundation::Value(std::string())).ToText()) {
        return TServiceAnswer::Error(403, "Structure " + structure + " d'une autre base");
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
TServiceAnswer SetATraiter(const TServiceRequest& request, data::TSQLRestLocal& base,
                           const TServeurContexte& contexte)
{
    session::TSQLATraiter job;
    job.FromJson(Objet(request, "ATraiter"));
    if (Texte(request, "SUIDUtilisateur") != request.Utilisateur.SUID) {
        return TServiceAnswer::Error(403, "Traitement demandé pour un autre utilisateur");
    }
    const bool mailing = job.TypeTraitement == session::TTypeTraitement::ttt_MailingArDeLa;
    if (mailing) {
        // the base and the requester are the session's, whatever the client wrote
        job.JSon = PayloadMailingVerifie(job.JSon, base);
        job.Demandeur = request.Utilisateur.LogonName;
    }
    data::TID id = 0;
    if (!session::TSQLATraiter::Add(*OuvreStoreServeur(contexte.Dossier), job.TypeTraitement,
                                    job.PremiereEcheance, job.Demandeur, job.JSon, &id)) {
        return TServiceAnswer::Error(500, "Le traitement n'a pas pu être ajouté");
    }
    if (mailing) {
        LanceTraitementMailing(contexte.Dossier, base.DB().Path(), base.Model().Root(), id);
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
    reponse.SUIDUtilisateur = request.Utilisateur.SUID; // the session's, whoever was named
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

// The kind of a queued job, read before the rights that it needs are known.
session::TTypeTraitement TypeDuTraitement(const TServiceRequest& request)
{
    session::TSQLATraiter job;
    job.FromJson(Objet(request, "ATraiter"));
    if (static_cast<int>(job.TypeTraitement) > static_cast<int>(LastMember(job.TypeTraitement))) {
        throw ERequeteService("Type de traitement inconnu");
    }
    return job.TypeTraitement;
}

// A mailing needs the mailing right, an integrity test the backup right; the other jobs (scripts
// among them) are the developer's.
TDroitsRequis DroitsDuTraitement(const TServiceRequest& request)
{
    TDroitsRequis droits;
    switch (TypeDuTraitement(request)) {
    case session::TTypeTraitement::ttt_MailingArDeLa:
        droits.Fichier = data::TDroitsFichier{data::TDroitFichier::dfMailing};
        break;
    case session::TTypeTraitement::ttt_TestIntegrite:
        droits.Admin = data::TDroitsAdmin{data::TDroitAdmin::daSauvegarde};
        break;
    default:
        droits.Specifique = data::TDroitsSpecifique{data::TDroitSpecifique::dsDeveloppeur};
        break;
    }
    return droits;
}

TAutorisation
Compta(data::TDroitsCompta droits, bool unSeul,
       std::function<std::vector<data::TID>(const TServiceRequest&, data::TSQLRestLocal&)> secteurs)
{
    TAutorisation autorisation;
    autorisation.Droits.Compta = droits;
    autorisation.Droits.UnSeul = unSeul;
    autorisation.Secteurs = std::move(secteurs);
    return autorisation;
}

// The first request that a server process serves on a base is its start for that base: the
// generation requests whose workers died with an earlier process end in error there.
void TermineGenerationsAuPremierService(data::TSQLRestLocal& base, const TServeurContexte& contexte)
{
    static std::mutex mutex;
    static std::set<std::string> vues;
    {
        const std::lock_guard lock(mutex);
        if (!vues.insert(base.DB().Path()).second) {
            return;
        }
    }
    TermineGenerationsInterrompues(base, contexte);
}

} // namespace

void RegisterServices(TServiceRegistry& registry)
{
    data::TSQLTableIndexes::Add(TSQLProprietaireMail::StaticClass(), {"Racine", "NomTable", "IDLigne"}, true);
    data::TSQLTableIndexes::Add(TSQLStatEnvoiMailing::StaticClass(), {"Envoye"});
    using data::TDroitAdmin;
    using data::TDroitCompta;
    // a session of a member base is one of its users (the login checks it): every writer signs
    registry.Register("SignatureFromSignatureChaine", SignatureFromSignatureChaine, TAutorisation::Session());
    registry.Register("SignFile", SignFile, TAutorisation::Admin(TDroitAdmin::daExportData));
    TAutorisation traitement;
    traitement.DroitsSelon = DroitsDuTraitement;
    registry.Register("SetATraiter", SetATraiter, traitement);
    registry.Register("RebuildTable", RebuildTable,
                      TAutorisation::Specifique(data::TDroitSpecifique::dsDeveloppeur));
    registry.Register("UpdateChampsPersos", UpdateChampsPersos,
                      TAutorisation::Admin(TDroitAdmin::daGestionChampPerso));
    registry.Register("SetQuestionnaire", SetQuestionnaire, TAutorisation::Utilisateur());
    registry.Register("SetLastLogMajArDeLa", SetLastLogMajArDeLa, TAutorisation::Utilisateur());
    registry.Register("GetLastLogMajArDeLa", GetLastLogMajArDeLa, TAutorisation::Utilisateur());
    registry.Register("version", Version, TAutorisation::Session());
    registry.Register("getDataObjet", getDataObjet, TAutorisation::Utilisateur());
    // the lines follow an entry that was added or changed
    registry.Register("GenereEcritures", GenereEcritures,
                      Compta({TDroitCompta::dcAjout, TDroitCompta::dcEdition}, true, SecteursDesSaisies));
    registry.Register("PointerEcritures", PointerEcritures,
                      Compta({TDroitCompta::dcEdition}, false, SecteursDesLignes));
    registry.Register("GenereCompta", GenereCompta,
                      Compta({TDroitCompta::dcLecture}, false, SecteursDeLaDemande));
    // a piece number is asked for by a user who writes an entry or a document
    registry.Register("NumeroPieceCreer", NumeroPieceCreer, TAutorisation::Utilisateur());
    TAutorisation recus;
    recus.Droits.Fichier = data::TDroitsFichier{data::TDroitFichier::dfEdition};
    registry.Register("FinaliseCerfaAnnee", FinaliseCerfaAnnee, recus);
    // and the person's own sector: no client names a donor another user's rights keep from him
    TAutorisation recusDuDonateur = recus;
    recusDuDonateur.Secteurs = SecteursDuDonateur;
    registry.Register("FinaliseCerfaPersonne", FinaliseCerfaPersonne, recusDuDonateur);
    TAutorisation recuChoisi = recus;
    recuChoisi.Secteurs = SecteursDuRecu;
    registry.Register("FinaliseCerfaSynthese", FinaliseCerfaSynthese, recuChoisi);
    // the manager of personal data, who may also change the rows of every sector forgetting touches
    TAutorisation oubli;
    oubli.Droits.Admin = data::TDroitsAdmin{TDroitAdmin::daGestionUtilisateur};
    oubli.Droits.Fichier = data::TDroitsFichier{data::TDroitFichier::dfEdition};
    oubli.Secteurs = SecteursDuSujet;
    registry.Register("RGPD_DroitOubli", RGPD_DroitOubli, oubli);
    registry.RegisterNonDisponible("SendSauvegarde", TAutorisation::Admin(TDroitAdmin::daSauvegarde));
    registry.RegisterNonDisponible("ContactAssistance", TAutorisation::Utilisateur());
    RegisterCRUD(registry);
    RegisterAssistance(registry);
    RegisterDirectoryServices(registry);
    RegisterUtilisateursLocaux(registry);
    RegisterBasesLocales(registry);
    RegisterSessionServices(registry);
    registry.SetAvantService(TermineGenerationsAuPremierService);
}

} // namespace ardela::server
