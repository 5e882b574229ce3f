#pragma once

#include "data/audit/piste_audit_action.h"
#include "data/audit/piste_audit_record.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_rest.h"
#include "data/signatures/signature_service.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {

// What a GDPR data export records: who exported, which table, its columns, the "ID" of each row
// exported, the purpose given and the file written.
struct TSuiviExport {
    std::string Exporteur;
    std::string SUIDExporteur;
    std::string NomTable;
    std::vector<std::string> NomColonnes;
    std::vector<std::string> IdLignes;
    std::string Finalite;
    std::string NomFichier;
    std::string Extension;
};
// Its exchange JSON ("NomTable" "PistageExportDonnee" and the nine values under "Valeur"), dated
// now, as `DataExportRGPD` takes it: what identifies the export, never the values exported.
std::string JsonSuiviExport(const TSuiviExport& Suivi);

class TQDCustomDataSet;
class TQDMemoryTable;
// The tracking of a dataset written out: the names of all its fields and the `IndexName` value
// of every row, walked from the first (the dataset is left after its last). The other members
// come from `Suivi`. A dataset without that field raises the data layer's error.
std::string GetJsonFromTDataSet(TQDCustomDataSet& DataSet, TSuiviExport Suivi, const std::string& IndexName);
// The tracking of a query's memory table: its fields' names and, when it has an "ID" field, the
// ID of every row. Rows without an ID are named by nothing: the origin recorded beside holds the
// query that gives them again; their values are never copied into the trail.
std::string GetJsonFromTQDMemoryTable(TQDMemoryTable& DataSet, TSuiviExport Suivi);

class TSQLBatch;
class TChangementAudite;

// The e-mail that tells the maker's support of a system error. It names the program, the
// computer and the audit row, never the user nor the data.
struct TCourrielAssistance {
    std::string Sujet;
    std::string Corps;
};

// What a system error report says of its setting, besides the user and the message.
struct TContexteErreurSystem {
    std::string StructureNom;
    std::string StructureSUID;
    std::string BaseTitre;
    std::string BaseSUID;
    std::string BaseVersion;
    // With an accounting context: its user, exercise and sector.
    std::optional<std::string> Utilisateur;
    std::int64_t Exercice = 0;
    std::int64_t Secteur = 0;
};

// The writer of the audit trail: one method per kind of event, one central writer that fills,
// signs and saves a `PisteAudit` row, or queues it in the pending batch.
class TPisteAudit {
public:
    using TClock = std::function<foundation::TDateTime()>;

    struct TOptions {
        std::string CodeDetail;    // empty: the action's
        int Code = -1;             // -1: the action's
        bool Force = false;        // written even when the action says it is not worth it
        std::int64_t Exercice = 0; // 0: the trail's
    };

    // The clock gives the local time of the events (default: the machine's).
    TPisteAudit(TSQLRest& aRest, ISignatureService& aSigner, std::string aUserName, std::int64_t aExercice,
                TClock clock = {});
    TPisteAudit(const TPisteAudit&) = delete;
    TPisteAudit& operator=(const TPisteAudit&) = delete;

    std::string User;
    std::int64_t Exercice;
    // The program and computer that the server actions name.
    foundation::TEnvironnementInfo Environnement;
    // Hands the support e-mail of a system error to whoever sends it (none: not sent).
    std::function<void(const TCourrielAssistance&)> EnvoiAssistance;

    // Rows are queued in the batch (not owned) until SendBatchCustom; none writes at once.
    void SetBatch(TSQLBatch* aBatch);
    TSQLBatch* Batch() const { return batch_; }
    TID LastPisteAuditBatch() const { return lastPisteAuditBatch_; }

    // Writes the event; answers the new row's ID, or 0 when queued or not worth writing.
    TID PostAction(std::unique_ptr<TPisteAuditAction> action, const std::string& description,
                   const TOptions& options);
    TID PostAction(std::unique_ptr<TPisteAuditAction> action, const std::string& description)
    {
        return PostAction(std::move(action), description, TOptions{});
    }

    // Records.
    TID RecordAdd(const std::string& tableName, const TSQLRecord& aNewRec, const std::string& description);
    TID RecordAdd(const std::string& tableName, const nlohmann::json& aNewRec,
                  const std::string& description);
    TID RecordUpdate(const std::string& tableName, const TSQLRecord& aOldRec, const TSQLRecord& aNewRec,
                     const std::string& description, int code = -1, const std::string& codeDetail = {});
    TID RecordUpdate(const std::string& tableName, const nlohmann::json& aOldRec,
                     const nlohmann::json& aNewRec, const std::string& description, int code = -1,
                     const std::string& codeDetail = {});
    TID RecordDelete(const std::string& tableName, const TSQLRecord& aOldRec, const std::string& description);
    TID RecordDelete(const std::string& tableName, const nlohmann::json& aOldRec,
                     const std::string& description);
    TID RecordExport(const TSQLRecord& aRec, const std::string& description);
    // The class-level forms: a trail of the connection, user and exercise for the one event,
    // the table being the record's (the old record's for an update).
    static TID RecordAdd(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                         std::int64_t aExercice, const TSQLRecord& aNewRec, const std::string& description);
    static TID RecordUpdate(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                            std::int64_t aExercice, const TSQLRecord& aOldRec, const TSQLRecord& aNewRec,
                            const std::string& description, int code = -1,
                            const std::string& codeDetail = {});
    static TID RecordDelete(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                            std::int64_t aExercice, const TSQLRecord& aRec, const std::string& description);
    static TID RecordExport(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                            std::int64_t aExercice, const TSQLRecord& aRec, const std::string& description);
    // A change of any state (rsOubli for the right to be forgotten).
    TID RecordChange(TPisteAuditRecordState state, const TSQLRecord& aOldRec, const TSQLRecord& aNewRec,
                     const std::string& description, int code = -1, const std::string& codeDetail = {});
    static TID RecordChange(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                            std::int64_t aExercice, TPisteAuditRecordState state, const TSQLRecord& aOldRec,
                            const TSQLRecord& aNewRec, const std::string& description, int code = -1,
                            const std::string& codeDetail = {});
    // Takes the values out of every event about the row ("Table.ID") and marks them not
    // consultable; each keeps its signature, for the chain, and is sealed as it now stands
    // (`TSQLPisteAudit::SignatureOubli`). The caller holds the transaction. Answers the count.
    std::size_t OublieDonnees(const std::string& identifiant);
    TID RecordArchived(const std::string& tableName, TID numero, const std::string& fieldName,
                       const std::string& oldValue, const std::string& newValue,
                       const std::string& description);
    TID RecordDesarchived(const std::string& tableName, TID numero, const std::string& fieldName,
                          const std::string& oldValue, const std::string& newValue,
                          const std::string& description);
    // Nothing when the three values are null.
    TID PointerChange(const std::string& tableName, TID numero, const foundation::Value& pointer,
                      const foundation::Value& releve, const foundation::Value& dateValeur,
                      const std::string& description);
    // Written although it lists no changed value: the two account numbers are the change.
    TID CompteChange(const std::string& tableName, TID numero, const std::string& cptSrc,
                     const std::string& cptDst, const std::string& description);
    TID PlanCompteChange(TPisteAuditRecordState state, const std::string& tableName,
                         const std::string& numSrc, const std::string& numDst, TID tableID,
                         const std::string& description);
    TID PlanCompteAdd(const std::string& tableName, const std::string& numero, TID tableID,
                      const std::string& description);
    TID PlanCompteDelete(const std::string& tableName, const std::string& numero, TID tableID,
                         const std::string& description);
    TID PlanCompteMove(const std::string& tableName, const std::string& numSrc, const std::string& numDst,
                       TID tableID, const std::string& description);

    // Sessions and screens.
    TID UserLogin(TArDeLaClientType clientType);
    TID UserLogout(TArDeLaClientType clientType, bool isTimeOut, std::int64_t idJetConnexion);
    TID EntreEcran(const std::string& nomEcran, const foundation::TEnvironnementInfo& info);
    TID EntreEcran(const std::string& nomEcran) { return EntreEcran(nomEcran, Environnement); }
    TID TentativeEntreEcranSansDroits(const std::string& nomEcran, char codeSpecial);
    TID AccesPisteAudit(const std::string& description);
    // A change of a user's information or rights, made on the server (the journal's 130 event).
    TID UserChangeDroitServeur(TArDeLaClientType clientType, const std::string& codeDetail,
                               const std::string& version, const std::string& userSUID,
                               const std::string& userName, const std::string& ancienneInfo,
                               const std::string& nouvelleInfo);
    // A change of the structure's identification, made on the server (the journal's 410 event).
    TID UserChangeStructureServeur(TArDeLaClientType clientType, const std::string& codeDetail,
                                   const std::string& version, const std::string& ancienneInfo,
                                   const std::string& nouvelleInfo);

    // Fiscal years.
    TID CloturePeriode(foundation::TDateTime dDebut, foundation::TDateTime dFin,
                       const std::string& description);
    TID ClotureExercice(const std::string& description);
    TID ClotureExerciceAnterieur(const std::string& description);
    TID ChangementDureeExercice(foundation::TDateTime ancDebut, foundation::TDateTime ancFin,
                                foundation::TDateTime newDebut, foundation::TDateTime newFin);

    // Data movements and maintenance.
    TID DataExportRGPD(const std::string& origine, const std::string& infoExport,
                       const std::string& description);
    TID DataImport(const std::string& origine, const std::string& description);
    TID ExportComptable(std::int32_t exercice, const std::string& codeDetail);
    TID Sauvegarde(const std::string& codeDetail, const std::string& erreur);
    TID ArchiveFiscal(const std::string& codeDetail, const std::string& erreur);
    TID Restaure();
    TID InitTypeBase();
    TID Upgrade(const std::string& fromVersion, const std::string& toVersion, const std::string& description);
    TID SendEmail(const std::string& email, bool withBase, const std::string& description);
    TID SendSQL(const std::string& sqlText, const std::string& nomBase, bool injectionReussi,
                const std::string& description);
    TID ReSigneTable(const std::string& nomTable);

    // Special functions and messages.
    TID DebutFonctionSpeciale(const std::string& information);
    TID FinFonctionSpeciale(TID idLogPisteAudit);
    TID PostMessageSystem(const std::string& description);
    // Writes the error; answers the support e-mail to send. `contexte` is what the e-mail may
    // say of the setting (no user, no data).
    TCourrielAssistance PostErreurSystem(const std::string& aTitre, const std::string& aDescription,
                                         const std::string& contexte = {});
    static TCourrielAssistance PostErreurSystem(TSQLRest& aRest, ISignatureService& aSigner,
                                                const std::string& aUserName, std::int64_t aExercice,
                                                const std::string& aTitre, const std::string& aDescription);

    // Reading: the events whose class (its stored name), exercise, user and identifier match
    // the filters given (none, 0 or empty: not filtered), in the order of the base; none when
    // no row matches.
    std::unique_ptr<TPisteAuditRecordList> GetRecords(const foundation::ClassDescriptor* action,
                                                      std::int64_t exercice, const std::string& createdUser,
                                                      const std::string& id);

    // The launch of an integrity or sequence test, under the system user and without exercise;
    // an empty requester is the system user.
    static TID LancementTestIntegrite(TSQLRest& aRest, ISignatureService& aSigner,
                                      const std::string& demandeur);
    static TID LancementTestSequence(TSQLRest& aRest, ISignatureService& aSigner,
                                     const std::string& demandeur);
    // One defect found: a signature that does not match the row ("c" is the launch), a broken
    // sequence ("a") or chronology ("b").
    TID DefautIntegrite(const std::string& nomTable, TID idTable, const std::string& codeDetail);
    TID DefautSequence(const std::string& nomTable, TID idTable, const std::string& codeDetail);
    // The tests themselves, each launch and defect written: the rows of a signed table whose
    // stored signature is not the one recomputed; the audit rows that do not follow the row
    // before them by ID ("a") or by time ("b"). Answer the IDs of the rows found at fault.
    std::vector<TID> TestIntegrite(const foundation::ClassDescriptor& table, const std::string& demandeur);
    std::vector<TID> TestSequence(const std::string& demandeur);

    // Sends the pending batch and signs the rows it queued, chained, in one transaction where
    // the store carries one. A failure is written as a system error; answers false then.
    bool SendBatchCustom(const std::string& description);

    TSQLRest& Rest() { return rest_; }
    ISignatureService& Signer() { return signer_; }

private:
    friend class TChangementAudite;

    // No default for the options: clang 14 rejects one that needs their member initialisers here.
    template <typename Change>
    TID PostChange(std::unique_ptr<Change> action, TPisteAuditRecordState state, const std::string& tableName,
                   const std::string& description, const TOptions& options);
    TID PostValueChange(std::unique_ptr<TPARecordChange> action, const std::string& tableName, TID numero,
                        const std::string& fieldName, const std::string& oldValue,
                        const std::string& newValue, const std::string& description);
    std::string UserSUID(const std::string& user);
    TID MaxID();
    void SigneLotEnAttente();

    TSQLRest& rest_;
    ISignatureService& signer_;
    TClock clock_;
    TSQLBatch* batch_ = nullptr;
    TID lastPisteAuditBatch_ = 0;
    TChangementAudite* changement_ = nullptr;
    // The SUIDs found, by logon name: one read per user, not one per row of the trail.
    std::map<std::string, std::string, std::less<>> suids_;
};

// A change and its audit rows kept together or not at all: on the local kind one transaction
// holds them; where the store carries none, the rows written are deleted when the change fails.
//     TChangementAudite changement(piste);
//     piste.RecordUpdate(...);  rest.Update(row);
//     changement.Valide();
class TChangementAudite {
public:
    explicit TChangementAudite(TPisteAudit& piste);
    ~TChangementAudite();
    TChangementAudite(const TChangementAudite&) = delete;
    TChangementAudite& operator=(const TChangementAudite&) = delete;

    void Valide();

private:
    friend class TPisteAudit;

    TPisteAudit& piste_;
    TChangementAudite* outer_;
    std::unique_ptr<class TScopedTransaction> transaction_;
    std::vector<TID> rows_;
};

// The text of a system error: the time, the structure, the base and, with a context, its
// user, exercise, sector and last error; then the message. Lines end with CR.
std::string TexteErreurSystem(foundation::TDateTime heure, const TContexteErreurSystem& contexte,
                              const std::string& lastMessageError, const std::string& message,
                              bool avecDonneesPersonnelles);

// Sends the batch; `apres` (when given) runs in the same transaction once it is sent. A failure
// undoes both where the store carries transactions, is then written as a system error under the
// system user and handed to `envoi`, and answers false. `ids` receives the IDs of the adds.
bool BatchSendAvecPisteAudit(TSQLRest& rest, ISignatureService& signer, const TContexteErreurSystem& contexte,
                             TSQLBatch& batch, const std::string& what,
                             const std::function<void()>& apres = {}, std::vector<TID>* ids = nullptr,
                             TPisteAudit::TClock clock = {},
                             std::function<void(const TCourrielAssistance&)> envoi = {});

// The start of the units of signed records and of the audit trail, once the log exists: their
// start lines, then the actions registered for re-creation by name.
void DemarrePisteAudit();

// The audit of a create ("C"), delete ("D") or update ("U") made through the generic record
// service for a user: `old` is the row before the change (none when it was not found), `record`
// the record written. Nothing for the trail's own table; a needed record that is missing is
// written as a system error.
void EnregistreDansPisteAudit(TSQLRest& restBase, ISignatureService& signer,
                              const foundation::ClassDescriptor& classe, const TSQLRecord* old,
                              const TSQLRecord& record, const std::string& fonction,
                              const std::string& logonName, std::int64_t exercice);

// The last error of the client for a system error: its message and code (HTTP or the local
// kind), "nc" for a store that is not a REST client.
std::string LastErrorText(TSQLRest& rest, const std::string& message);

// Writes a system message under the system user.
TID PisteAuditPostMessageSystem(TSQLRest& rest, ISignatureService& signer, const std::string& description,
                                std::int64_t exercice, TPisteAudit::TClock clock = {});
// Writes a system error under the system user; answers the support e-mail to send.
TCourrielAssistance PisteAuditPostErreurSystem(TSQLRest& rest, ISignatureService& signer,
                                               const TContexteErreurSystem& contexte,
                                               const std::string& titre, const std::string& lastMessageError,
                                               const std::string& message, TPisteAudit::TClock clock = {},
                                               std::function<void(const TCourrielAssistance&)> envoi = {});

// Installs the writer of changed settings (`TSQLConfig::SetValeur`): an update event of code 410
// under the key. Called by the registration of the data layer.
void RegisterJournalConfig();

} // namespace ardela::data
