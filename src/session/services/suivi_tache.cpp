/*
 * Tracks long tasks as rows of one local database, so that other callers can follow their progress
 * and fetch the file they produce. Ouvre must run first; init then creates a row and returns the
 * ID that the setters and readers take. One mutex guards the store pointer and the accesses made
 * through it. Public methods take that mutex, while the helpers of the unnamed namespace expect it
 * to be held already. A failure to store a file is both written to the row and raised to the
 * caller.
 */
#include "session/services/suivi_tache.h"

#include "data/orm/record_ardela.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"
#include "foundation/files/file_util.h"
#include "foundation/platform/program_folders.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace ardela::session {

ARDELA_DEFINE_PERSISTENT(TSQLSuiviTache)
{
    c.Add("TypeTraitement", &TSQLSuiviTache::TypeTraitement);
    c.Add("Status", &TSQLSuiviTache::Status);
    c.Add("Progress", &TSQLSuiviTache::Progress);
    c.Add("Data", &TSQLSuiviTache::Data);
    c.Add("ErrorMessage", &TSQLSuiviTache::ErrorMessage);
    c.Add("CreatedAt", &TSQLSuiviTache::CreatedAt);
    c.Add("Intitule", &TSQLSuiviTache::Intitule);
    c.Add("NomFichier", &TSQLSuiviTache::NomFichier);
    c.Add("MimeType", &TSQLSuiviTache::MimeType);
    c.Add("SUIDDemandeur", &TSQLSuiviTache::SUIDDemandeur);
    c.Add("SUIDBase", &TSQLSuiviTache::SUIDBase);
    c.Add("Log", &TSQLSuiviTache::Log);
    c.Add("Categorie", &TSQLSuiviTache::Categorie);
    c.Add("SousTache", &TSQLSuiviTache::SousTache);
}

namespace {

// 192 hours are 8 days; Ouvre divides by 24 because it subtracts days from the current date.
constexpr double kHeuresConservees = 192;
constexpr const char* kRedemarrage = "Redemarage du serveur avant finalisation de la tache";

std::mutex& StoreMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<data::TSQLRestLocal>& StorePtr()
{
    static std::unique_ptr<data::TSQLRestLocal> store;
    return store;
}

// The caller must hold StoreMutex for as long as it uses the reference, since Ferme and Ouvre
// destroy or replace the store under that lock. Raises before Ouvre and after Ferme.
data::TSQLRestLocal& Store()
{
    auto& store = StorePtr();
    if (!store) {
        throw foundation::Error("Le suivi des tâches n'est pas ouvert");
    }
    return *store;
}

const std::string& Table()
{
    static const std::string name = data::TSQLRecord::SQLTableNameOf(TSQLSuiviTache::StaticClass());
    return name;
}

// The simple fields of the row, every one but the blob.
std::vector<std::string> ChampsSimples()
{
    // Built from the class's own properties, so a newly mapped field is included without a change
    // here. Passing this list to Update keeps the file's content out of a rewrite that concerns
    // only text fields.
    std::vector<std::string> fields;
    for (const auto& property : TSQLSuiviTache::StaticClass().OwnProperties()) {
        if (property.Name() != "Data") {
            fields.push_back(property.Name());
        }
    }
    return fields;
}

// Expects StoreMutex to be held. The mutex is not recursive, so code already under the lock must
// call this and not setStatus, which would lock it a second time.
void SetStatusLocked(TID ID, TypeSuiviTacheStatus Status)
{
    Store().DB().Execute("UPDATE " + Table() + " SET Status=? WHERE ID=?",
                         {static_cast<std::int64_t>(Status), ID});
    // A finished task shows full progress whatever was last reported: one marked Done at 40 goes
    // to 100. Other statuses leave Progress as it was.
    if (Status == TypeSuiviTacheStatus::Done) {
        Store().DB().Execute("UPDATE " + Table() + " SET Progress=? WHERE ID=?", {std::int64_t{100}, ID});
    }
}

// Expects StoreMutex to be held, like SetStatusLocked; setData and DataToFile use it to record a
// failure in the middle of their work.
void SetErreurLocked(TID ID, const std::string& ErrorMessage)
{
    Store().DB().Execute("UPDATE " + Table() + " SET ErrorMessage=? WHERE ID=?", {ErrorMessage, ID});
    SetStatusLocked(ID, TypeSuiviTacheStatus::Error);
}

} // namespace

// Prepares the store in a local variable: table, purge, then the tasks cut short by a restart. An
// exception on the way leaves StorePtr as it was.
void TSuiviTache::Ouvre(const std::string& chemin)
{
    std::lock_guard lock(StoreMutex());
    const std::string path =
        chemin.empty() ? foundation::DossierParentUserData() + "SuiviTaches.s3db" : chemin;
    auto model = std::make_shared<data::TSQLModel>(
        std::vector<const data::ClassDescriptor*>{&TSQLSuiviTache::StaticClass()}, "root");
    auto store = std::make_unique<data::TSQLRestLocal>(path, std::move(model));
    try {
        store->CreateMissingTables();
    } catch (const foundation::Error&) {
        // another instance starting at the same moment made the table between the check and
        // the creation: it is there now
        store->CreateMissingTables();
    }
    // If now is day 45000.5, the limit is 44992.5. The date is bound as ISO 8601 text, whose order
    // is also the order of time, so a plain "<" finds the older rows.
    const std::string limite = foundation::DateTimeToISO8601(foundation::Now() - kHeuresConservees / 24.0);
    store->DB().Execute("DELETE FROM " + Table() + " WHERE CreatedAt<?", {limite});
    // Status<2 covers Pending (0) and Runnig (1). The message must be written before the status:
    // once the rows are at Error (3), this condition would no longer find them.
    store->DB().Execute("UPDATE " + Table() + " SET ErrorMessage=? WHERE Status<2",
                        {std::string(kRedemarrage)});
    store->DB().Execute("UPDATE " + Table() + " SET Status=? WHERE Status<2",
                        {static_cast<std::int64_t>(TypeSuiviTacheStatus::Error)});
    // Published last, so the other methods see a store whose table exists and whose old tasks are
    // settled.
    StorePtr() = std::move(store);
}

// Waits for the operation holding the lock to end; later calls that need the store raise until
// Ouvre runs again.
void TSuiviTache::Ferme()
{
    std::lock_guard lock(StoreMutex());
    StorePtr().reset();
}

TID TSuiviTache::init(const std::string& Intitule, const std::string& SUIDDemandeur,
                      const std::string& SUIDBase, bool SousTache, const std::string& Categorie,
                      TSQLSuiviTache::TTypeTraitement TypeTraitement)
{
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    tache.Intitule = Intitule;
    tache.SUIDDemandeur = SUIDDemandeur;
    tache.SUIDBase = SUIDBase;
    tache.CreatedAt = foundation::Now();
    tache.SousTache = SousTache;
    tache.Categorie = Categorie;
    tache.TypeTraitement = TypeTraitement;
    // The row starts as Pending with progress 0, the defaults of the record; the returned ID is
    // the handle for later calls.
    return Store().Add(tache);
}

void TSuiviTache::setStatus(TID ID, TypeSuiviTacheStatus Status)
{
    if (ID == 0) {
        return;
    }
    std::lock_guard lock(StoreMutex());
    SetStatusLocked(ID, Status);
}

void TSuiviTache::setAvancement(TID ID, int Progress)
{
    if (ID == 0) {
        return;
    }
    std::lock_guard lock(StoreMutex());
    // The value is stored as given, without a range check, and the status does not change.
    Store().DB().Execute("UPDATE " + Table() + " SET Progress=? WHERE ID=?", {std::int64_t{Progress}, ID});
}

void TSuiviTache::setErreur(TID ID, const std::string& ErrorMessage)
{
    if (ID == 0) {
        return;
    }
    std::lock_guard lock(StoreMutex());
    SetErreurLocked(ID, ErrorMessage);
}

void TSuiviTache::addLog(TID ID, const std::string& log)
{
    if (ID == 0) {
        return;
    }
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    // The old log is read and written back under the same lock, so two threads adding lines do not
    // lose one. Adding "a" then "b" to an empty log gives "a<br>b<br>"; an unknown ID is ignored.
    if (Store().Retrieve(ID, tache)) {
        tache.Log += log + "<br>";
        Store().Update(tache, ChampsSimples());
    }
}

// Stores the name and MIME type, then the content. Success does not change the status, so the
// caller still has to set Done. ID 0 returns before any check, even with empty content.
void TSuiviTache::setData(TID ID, const foundation::Bytes& DataStream, const std::string& NomFichier,
                          const std::string& MimeType)
{
    if (ID == 0) {
        return;
    }
    std::lock_guard lock(StoreMutex());
    try {
        TSQLSuiviTache tache;
        if (!Store().Retrieve(ID, tache)) {
            throw foundation::Error("Task ID " + std::to_string(ID) + " not found");
        }
        if (DataStream.empty()) {
            throw foundation::Error("Blob vide après lecture du stream.");
        }
        tache.NomFichier = NomFichier;
        tache.MimeType = MimeType;
        Store().Update(tache, ChampsSimples());
        Store().UpdateBlob(TSQLSuiviTache::StaticClass(), ID, "Data", DataStream);
    } catch (const std::exception& e) {
        // The lock is still held here, hence the Locked helper. The exception goes on to the
        // caller, who learns of the failure as well as the row.
        SetErreurLocked(ID, e.what());
        throw;
    }
}

void TSuiviTache::setData(TID ID, const std::string& FileName, const std::string& NomFichier,
                          const std::string& MimeType)
{
    std::ifstream in(FileName, std::ios::binary);
    const foundation::Bytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so it ends here with the same message.
    if (content.empty()) {
        const std::string message = "Blob vide pour le fichier " + FileName;
        // No lock is held at this point: setErreur and the other setData each take it themselves.
        // With ID 0 nothing is recorded, but the exception is still raised.
        setErreur(ID, message);
        throw foundation::Error(message);
    }
    setData(ID, content, NomFichier, MimeType);
}

// CheminFichier is a plain prefix: "out/" with "a.pdf" gives "out/a.pdf", whereas "out" gives
// "outa.pdf". A folder must therefore come with its final separator.
bool TSuiviTache::DataToFile(TID ID, const std::string& CheminFichier)
{
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    if (!Store().Retrieve(ID, tache)) {
        return false;
    }
    const auto bytes = Store().RetrieveBlob(TSQLSuiviTache::StaticClass(), ID, "Data");
    // An existing task without content is put in error, whereas an unknown ID above just returns
    // false.
    if (bytes.empty()) {
        SetErreurLocked(ID, "Blob invalide (taille nul ou autre)");
        return false;
    }
    // only the name part of the stored name: the file stays in the caller's folder
    const auto file =
        std::filesystem::path(CheminFichier + std::filesystem::path(tache.NomFichier).filename().string());
    // written beside and renamed by the one writer of saves, whose temporaries the purges know
    return !foundation::WriteFileBeside(file.string(), [&](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
}

std::optional<TaskFile> TSuiviTache::FileOf(TID ID)
{
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    if (!Store().Retrieve(ID, tache)) {
        return std::nullopt;
    }
    // An existing task without a file still gives a result, with empty Data; only an unknown ID
    // gives nullopt.
    return TaskFile{Store().RetrieveBlob(TSQLSuiviTache::StaticClass(), ID, "Data"), tache.MimeType};
}

TypeSuiviTacheStatus TSuiviTache::getStatus(TID ID)
{
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    Store().Retrieve(ID, tache);
    return tache.Status;
}

std::string TSuiviTache::getTitre(TID ID)
{
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    Store().Retrieve(ID, tache);
    return tache.Intitule;
}

std::string TSuiviTache::getSuiviObjet(TID ID)
{
    if (ID == 0) {
        return {};
    }
    std::lock_guard lock(StoreMutex());
    TSQLSuiviTache tache;
    if (!Store().Retrieve(ID, tache)) {
        return {};
    }
    const auto& props = data::TSQLRecordProperties::Of(TSQLSuiviTache::StaticClass());
    // The ordered type keeps members in insertion order, so ID comes first, then the columns in
    // mapping order.
    nlohmann::ordered_json json;
    json["ID"] = tache.ID;
    for (const auto& column : props.Columns()) {
        // Columns at their default are left out: a new task has neither Status nor Progress in its
        // JSON, and the reader must take them as Pending and 0. The file's content is never
        // included.
        if (!column.IsBlob() && !column.HoldsDefault(tache)) {
            json[column.Name()] = column.ToJson(tache);
        }
    }
    return json.dump();
}

} // namespace ardela::session
