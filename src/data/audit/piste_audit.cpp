/*
 * Writes, signs, blanks and checks the events of the audit trail. The public calls build an action
 * object, and PostAction turns it into a row that is either signed and stored at once or put in
 * the batch given to SetBatch. Batched rows are signed afterwards by SigneLotEnAttente, within the
 * transaction that sends them. TChangementAudite ties the events of one change to its fate, and
 * BatchSendAvecPisteAudit turns a failed batch into an error event and a support mail. Record
 * changes borrow the records they describe, which must live until the call returns.
 */
#include "data/audit/piste_audit.h"

#include "data/audit/piste_audit_record.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_config.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_batch.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/serialisation/xml_serializer.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace ardela::data {

std::string JsonSuiviExport(const TSuiviExport& Suivi)
{
    // {"12", "15"} becomes "12,15": column names and row IDs travel as one text value and not as a
    // JSON array.
    const auto liste = [](const std::vector<std::string>& valeurs) {
        std::string texte;
        for (const auto& valeur : valeurs) {
            texte += (texte.empty() ? "" : ",") + valeur;
        }
        return texte;
    };
    // ordered_json keeps the keys in the order they are set here, where the plain json type would
    // sort them by name.
    nlohmann::ordered_json json;
    json["NomTable"] = "PistageExportDonnee";
    // valeur refers into json, whose keys sit in a vector: adding another key to json itself from
    // here on could leave the reference dangling.
    auto& valeur = json["Valeur"];
    valeur["Exporteur"] = Suivi.Exporteur;
    valeur["SUIDExporteur"] = Suivi.SUIDExporteur;
    // The export is dated by the system clock at the moment the text is built, not by the caller.
    valeur["DateExport"] = foundation::DateTimeToISO8601(foundation::Now());
    valeur["NomTable"] = Suivi.NomTable;
    valeur["NomColonnes"] = liste(Suivi.NomColonnes);
    valeur["IdLignes"] = liste(Suivi.IdLignes);
    valeur["Finalite"] = Suivi.Finalite;
    valeur["NomFichier"] = Suivi.NomFichier;
    valeur["Extension"] = Suivi.Extension;
    return json.dump();
}

namespace {

std::vector<std::string> NomsChamps(const TQDCustomDataSet& DataSet)
{
    std::vector<std::string> noms;
    for (const auto& field : DataSet.FieldDefs()) {
        noms.push_back(field.Name);
    }
    return noms;
}

} // namespace

std::string GetJsonFromTDataSet(TQDCustomDataSet& DataSet, TSuiviExport Suivi, const std::string& IndexName)
{
    const int index = DataSet.FieldIndex(IndexName);
    // Suivi is a copy, so the columns and row IDs filled in here replace what the caller had put
    // there without touching its own object.
    Suivi.NomColonnes = NomsChamps(DataSet);
    Suivi.IdLignes.clear();
    // The walk moves the data set's cursor and leaves it at the end; a caller that needs its
    // position has to restore it.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        Suivi.IdLignes.push_back(DataSet.Cell(index).ToText());
    }
    return JsonSuiviExport(Suivi);
}

std::string GetJsonFromTQDMemoryTable(TQDMemoryTable& DataSet, TSuiviExport Suivi)
{
    // Without an ID column the rows cannot be named: the list stays empty, the cursor does not
    // move, and the export is still described with its columns.
    if (DataSet.FindField("ID") >= 0) {
        return GetJsonFromTDataSet(DataSet, std::move(Suivi), "ID");
    }
    Suivi.NomColonnes = NomsChamps(DataSet);
    Suivi.IdLignes.clear();
    return JsonSuiviExport(Suivi);
}

using foundation::TDateTime;
using foundation::Value;

namespace {

const foundation::TFormatSettings& Settings()
{
    return foundation::CurrentFormatSettings();
}

std::string CodeDetailOf(TArDeLaClientType clientType, bool withDoubleAuthentification)
{
    // The letter ends up in the event's CodeDetail. Double authentication has one only at login:
    // UserLogin passes true and gets "h", UserLogout passes false and gets an empty detail.
    switch (clientType) {
    case TArDeLaClientType::lctDesktop:
        return "a";
    case TArDeLaClientType::lctWeb:
        return "c";
    case TArDeLaClientType::lctServeur:
        return "b";
    case TArDeLaClientType::lctDoubleAuthentification:
        return withDoubleAuthentification ? "h" : "";
    default:
        return {};
    }
}

template <typename Action>
std::unique_ptr<Action> ServerAction(const foundation::TEnvironnementInfo& info)
{
    auto action = std::make_unique<Action>();
    action->InitFromTEnvironnementInfo(info);
    return action;
}

template <typename Action>
std::unique_ptr<Action> DetailAction(const foundation::TEnvironnementInfo& info, const std::string& detail)
{
    auto action = ServerAction<Action>(info);
    action->CodeDetail = detail;
    return action;
}

} // namespace

// An empty clock is replaced by the system's, so the rest of the class calls clock_ without a
// test. The actions are registered here as well as in DemarrePisteAudit, so the registration has
// to bear being repeated.
TPisteAudit::TPisteAudit(TSQLRest& aRest, ISignatureService& aSigner, std::string aUserName,
                         std::int64_t aExercice, TClock clock)
    : User(std::move(aUserName)), Exercice(aExercice), rest_(aRest), signer_(aSigner),
      clock_(clock ? std::move(clock) : TClock(&foundation::Now))
{
    foundation::GetEnvironnementInfo(Environnement);
    RegisterPisteAuditActions();
}

TID TPisteAudit::MaxID()
{
    // MAX over an empty table is null, hence the fall-back to 0, which lies below the first ID and
    // makes SigneLotEnAttente begin with the first row.
    const auto max = rest_.OneFieldValue("SELECT MAX(ID) FROM PisteAudit");
    return max.has_value() ? max->ToInt64Or(0) : 0;
}

void TPisteAudit::SetBatch(TSQLBatch* aBatch)
{
    batch_ = aBatch;
    // Marks where the trail ends before the batch, since SigneLotEnAttente signs what lies above
    // it. The call must therefore come before the batch is sent.
    lastPisteAuditBatch_ = MaxID();
}

std::string TPisteAudit::UserSUID(const std::string& user)
{
    // Each name found is queried once in the life of this object; further events of the same user
    // are answered from the map.
    if (const auto found = suids_.find(user); found != suids_.end()) {
        return found->second;
    }
    try {
        const auto suid = rest_.OneFieldValue("SELECT SUID FROM UtilisateurBase WHERE LogonName=" +
                                              SqlPlaceholders::InlineText(user));
        std::string text = suid.has_value() ? suid->ToTextOr("") : std::string();
        // a user not yet known may be added later: only a found SUID is kept
        if (!text.empty()) {
            suids_.emplace(user, text);
        }
        return text;
    } catch (const std::exception&) {
        // the trail is written even when the users cannot be read
        return "nc";
    }
}

// Returns the ID of the stored event, or 0 in two cases: the action reports that it need not be
// recorded and Force is off, or the row went into a batch and has no ID yet. A caller that needs
// the ID cannot work through a batch.
TID TPisteAudit::PostAction(std::unique_ptr<TPisteAuditAction> action, const std::string& description,
                            const TOptions& options)
{
    if (!options.Force && !action->AEnregistrer()) {
        return 0;
    }
    // Asked before the action is moved into the event, after which this pointer is empty.
    const bool sansDonnees = action->InheritsFrom(TPisteAuditActionNoData::StaticClass());
    // The clock is read once, so the date and the fall-back exercise come from the same instant.
    const TDateTime maintenant = clock_();
    // 0 means "not given" at both levels: with options.Exercice and Exercice both 0, an event
    // dated in 2024 goes to exercise 2024.
    const std::int64_t exercice = options.Exercice != 0 ? options.Exercice
                                  : Exercice != 0       ? Exercice
                                                        : foundation::YearOf(maintenant);
    const TPisteAuditRecord event(maintenant, User.empty() ? "System" : User, exercice, std::move(action),
                                  description, options.CodeDetail);

    TSQLPisteAudit row;
    // -1 leaves the code that the event has from its action; any other value replaces it, and the
    // title follows the code that was kept.
    row.Code = options.Code != -1 ? options.Code : event.Code;
    row.IsDataConsultable = true;
    row.Intitule = IntituleCode(row.Code);
    row.CreatedDate = event.CreatedDate;
    row.Exercice.value = event.Exercice;
    row.CreatedUser = event.CreatedUser;
    row.CreatedUserSUID = UserSUID(event.CreatedUser);
    row.Description = event.Description();
    row.Identifiant = event.Identifiant;
    row.CodeDetail = event.CodeDetail;
    row.Action = event.ActionClass;
    // Actions derived from TPisteAuditActionNoData leave Data empty. The others are written whole
    // as XML, so the records they borrow must still be alive at this point.
    if (!sansDonnees) {
        row.Data = foundation::TXmlSerializer::WriteToString(*event.Action());
    }
    // Made from CreatedDate, so that the text stamp and the date column name the same instant.
    row.GDHDate = foundation::FormatDateTime("yyyymmddhhmmss", row.CreatedDate, Settings());

    // A batched row is neither signed here nor known to changement_: its ID comes only with the
    // sending, and SigneLotEnAttente signs it then.
    if (batch_ != nullptr) {
        batch_->Add(row, true);
        return 0;
    }
    const TID id = row.SigneEtSauve(rest_, signer_, true);
    // The innermost open TChangementAudite keeps the ID, so that it can delete the event if the
    // change fails in a store whose transaction does not cover it.
    if (changement_ != nullptr) {
        changement_->rows_.push_back(id);
    }
    return id;
}

template <typename Change>
TID TPisteAudit::PostChange(std::unique_ptr<Change> action, TPisteAuditRecordState state,
                            const std::string& tableName, const std::string& description,
                            const TOptions& options)
{
    action->State = state;
    action->TableName = tableName;
    // The record pointers, the state and the table name are in place before UpdateData runs, and
    // UpdateData runs before PostAction asks AEnregistrer. Keep this order when adding a kind of
    // change.
    action->UpdateData();
    return PostAction(std::move(action), description, options);
}

namespace {

std::unique_ptr<TPASynRecordChange> SynChange(const TSQLRecord* oldRec, const TSQLRecord* newRec)
{
    // Keeps bare pointers to the caller's records and makes no copy. A null old record stands for
    // an addition, a null new one for a deletion or an export.
    auto action = std::make_unique<TPASynRecordChange>();
    action->OldRecord = oldRec;
    action->NewRecord = newRec;
    return action;
}

std::unique_ptr<TPAVarRecordChange> VarChange(const nlohmann::json* oldDoc, const nlohmann::json* newDoc)
{
    // Follows SynChange, for rows held as JSON documents and not as typed records; the same rule
    // on lifetime applies.
    auto action = std::make_unique<TPAVarRecordChange>();
    action->OldDocument = oldDoc;
    action->NewDocument = newDoc;
    return action;
}

TPisteAudit::TOptions CodeOptions(int code, const std::string& codeDetail)
{
    TPisteAudit::TOptions options;
    // A code of -1 passed through here leaves the action's own code in place, as PostAction reads
    // it.
    options.Code = code;
    options.CodeDetail = codeDetail;
    return options;
}

} // namespace

TID TPisteAudit::RecordAdd(const std::string& tableName, const TSQLRecord& aNewRec,
                           const std::string& description)
{
    return PostChange(SynChange(nullptr, &aNewRec), TPisteAuditRecordState::rsAdd, tableName, description,
                      {});
}

TID TPisteAudit::RecordAdd(const std::string& tableName, const nlohmann::json& aNewRec,
                           const std::string& description)
{
    return PostChange(VarChange(nullptr, &aNewRec), TPisteAuditRecordState::rsAdd, tableName, description,
                      {});
}

TID TPisteAudit::RecordUpdate(const std::string& tableName, const TSQLRecord& aOldRec,
                              const TSQLRecord& aNewRec, const std::string& description, int code,
                              const std::string& codeDetail)
{
    return PostChange(SynChange(&aOldRec, &aNewRec), TPisteAuditRecordState::rsUpdate, tableName, description,
                      CodeOptions(code, codeDetail));
}

TID TPisteAudit::RecordUpdate(const std::string& tableName, const nlohmann::json& aOldRec,
                              const nlohmann::json& aNewRec, const std::string& description, int code,
                              const std::string& codeDetail)
{
    return PostChange(VarChange(&aOldRec, &aNewRec), TPisteAuditRecordState::rsUpdate, tableName, description,
                      CodeOptions(code, codeDetail));
}

TID TPisteAudit::RecordDelete(const std::string& tableName, const TSQLRecord& aOldRec,
                              const std::string& description)
{
    return PostChange(SynChange(&aOldRec, nullptr), TPisteAuditRecordState::rsDelete, tableName, description,
                      {});
}

TID TPisteAudit::RecordDelete(const std::string& tableName, const nlohmann::json& aOldRec,
                              const std::string& description)
{
    return PostChange(VarChange(&aOldRec, nullptr), TPisteAuditRecordState::rsDelete, tableName, description,
                      {});
}

TID TPisteAudit::RecordExport(const TSQLRecord& aRec, const std::string& description)
{
    // The exported record is passed as the old side with nothing new beside it, so only the state
    // tells an export from a deletion.
    return PostChange(SynChange(&aRec, nullptr), TPisteAuditRecordState::rsExport, aRec.SQLTableName(),
                      description, {});
}

// Blanks the data of the events filed under identifiant but keeps the rows, so that the IDs stay
// without gaps for TestSequence. The count returned includes events that had already been blanked.
std::size_t TPisteAudit::OublieDonnees(const std::string& identifiant)
{
    auto events = rest_.RetrieveRows<TSQLPisteAudit>("Identifiant=? ORDER BY ID", {Value(identifiant)});
    for (auto& event : events) {
        event.Data.clear();
        event.IsDataConsultable = false;
        // Computed after Data is emptied and the flag lowered, so that it is taken from the row as
        // it will be stored. The update names three columns and rewrites no other.
        event.SignatureOubli = event.SignatureSansDonnees(rest_, signer_);
        rest_.Update(event, {"Data", "IsDataConsultable", "SignatureOubli"});
    }
    return events.size();
}

TID TPisteAudit::RecordAdd(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                           std::int64_t aExercice, const TSQLRecord& aNewRec, const std::string& description)
{
    // This and the other static forms build a trail for the one call. It has no batch, so the
    // event is signed and stored at once, and the table name comes from the record.
    return TPisteAudit(aRest, aSigner, aUserName, aExercice)
        .RecordAdd(aNewRec.SQLTableName(), aNewRec, description);
}

TID TPisteAudit::RecordUpdate(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                              std::int64_t aExercice, const TSQLRecord& aOldRec, const TSQLRecord& aNewRec,
                              const std::string& description, int code, const std::string& codeDetail)
{
    return TPisteAudit(aRest, aSigner, aUserName, aExercice)
        .RecordUpdate(aOldRec.SQLTableName(), aOldRec, aNewRec, description, code, codeDetail);
}

TID TPisteAudit::RecordDelete(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                              std::int64_t aExercice, const TSQLRecord& aRec, const std::string& description)
{
    return TPisteAudit(aRest, aSigner, aUserName, aExercice)
        .RecordDelete(aRec.SQLTableName(), aRec, description);
}

TID TPisteAudit::RecordExport(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                              std::int64_t aExercice, const TSQLRecord& aRec, const std::string& description)
{
    return TPisteAudit(aRest, aSigner, aUserName, aExercice).RecordExport(aRec, description);
}

TID TPisteAudit::RecordChange(TSQLRest& aRest, ISignatureService& aSigner, const std::string& aUserName,
                              std::int64_t aExercice, TPisteAuditRecordState state, const TSQLRecord& aOldRec,
                              const TSQLRecord& aNewRec, const std::string& description, int code,
                              const std::string& codeDetail)
{
    return TPisteAudit(aRest, aSigner, aUserName, aExercice)
        .RecordChange(state, aOldRec, aNewRec, description, code, codeDetail);
}

TID TPisteAudit::RecordChange(TPisteAuditRecordState state, const TSQLRecord& aOldRec,
                              const TSQLRecord& aNewRec, const std::string& description, int code,
                              const std::string& codeDetail)
{
    // Both records are given, as for an update, but the state is the caller's choice. The table
    // name is taken from the old record.
    return PostChange(SynChange(&aOldRec, &aNewRec), state, aOldRec.SQLTableName(), description,
                      CodeOptions(code, codeDetail));
}

// Serves archiving and its reverse with one field's old and new text, the row's number being the
// Id. Both have the state rsUpdate, so it is the class of the action that tells them apart.
TID TPisteAudit::PostValueChange(std::unique_ptr<TPARecordChange> action, const std::string& tableName,
                                 TID numero, const std::string& fieldName, const std::string& oldValue,
                                 const std::string& newValue, const std::string& description)
{
    action->State = TPisteAuditRecordState::rsUpdate;
    action->TableName = tableName;
    action->Id = std::to_string(numero);
    action->Add(fieldName, oldValue, newValue);
    return PostAction(std::move(action), description);
}

TID TPisteAudit::RecordArchived(const std::string& tableName, TID numero, const std::string& fieldName,
                                const std::string& oldValue, const std::string& newValue,
                                const std::string& description)
{
    return PostValueChange(std::make_unique<TPAArchivageChange>(), tableName, numero, fieldName, oldValue,
                           newValue, description);
}

TID TPisteAudit::RecordDesarchived(const std::string& tableName, TID numero, const std::string& fieldName,
                                   const std::string& oldValue, const std::string& newValue,
                                   const std::string& description)
{
    return PostValueChange(std::make_unique<TPADesarchivageChange>(), tableName, numero, fieldName, oldValue,
                           newValue, description);
}

TID TPisteAudit::PointerChange(const std::string& tableName, TID numero, const Value& pointer,
                               const Value& releve, const Value& dateValeur, const std::string& description)
{
    if (pointer.HoldsNoValue() && releve.HoldsNoValue() && dateValeur.HoldsNoValue()) {
        return 0;
    }
    auto action = std::make_unique<TPAPointerChange>();
    action->State = TPisteAuditRecordState::rsUpdate;
    action->TableName = tableName;
    action->Id = std::to_string(numero);
    // The old side of each field is left empty, since the caller hands over only the new values.
    if (!pointer.HoldsNoValue()) {
        action->Add("pointer", {}, pointer.ToText());
    }
    // A Boolean is not taken as a statement and is left out of the event.
    if (!releve.HoldsNoValue() && releve.Kind() != foundation::ValueKind::Boolean) {
        action->Add("releve", {}, releve.ToText());
    }
    // a value date travels apart from the statement it was read with
    if (!dateValeur.HoldsNoValue() && dateValeur.Kind() != releve.Kind()) {
        action->Add("datevaleur", {}, dateValeur.ToText());
    }
    return PostAction(std::move(action), description);
}

TID TPisteAudit::CompteChange(const std::string& tableName, TID numero, const std::string& cptSrc,
                              const std::string& cptDst, const std::string& description)
{
    auto action = std::make_unique<TPACompteChange>();
    action->State = TPisteAuditRecordState::rsUpdate;
    action->TableName = tableName;
    action->Id = std::to_string(numero);
    action->CptSrc = cptSrc;
    action->CptDst = cptDst;
    TOptions options;
    // Force skips the AEnregistrer test in PostAction, so a change of account is recorded without
    // asking the action.
    options.Force = true;
    return PostAction(std::move(action), description, options);
}

// Additions and deletions leave numDst empty, and a move is an update from numSrc to numDst. The
// state goes into the action's Action field, not into State as in the record changes.
TID TPisteAudit::PlanCompteChange(TPisteAuditRecordState state, const std::string& tableName,
                                  const std::string& numSrc, const std::string& numDst, TID tableID,
                                  const std::string& description)
{
    auto action = std::make_unique<TPAPlanChange>();
    action->Action = state;
    action->TableName = tableName;
    action->TableID = tableID;
    action->Compte = numSrc;
    action->CompteDst = numDst;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::PlanCompteAdd(const std::string& tableName, const std::string& numero, TID tableID,
                               const std::string& description)
{
    return PlanCompteChange(TPisteAuditRecordState::rsAdd, tableName, numero, {}, tableID, description);
}

TID TPisteAudit::PlanCompteDelete(const std::string& tableName, const std::string& numero, TID tableID,
                                  const std::string& description)
{
    return PlanCompteChange(TPisteAuditRecordState::rsDelete, tableName, numero, {}, tableID, description);
}

TID TPisteAudit::PlanCompteMove(const std::string& tableName, const std::string& numSrc,
                                const std::string& numDst, TID tableID, const std::string& description)
{
    return PlanCompteChange(TPisteAuditRecordState::rsUpdate, tableName, numSrc, numDst, tableID,
                            description);
}

TID TPisteAudit::UserLogin(TArDeLaClientType clientType)
{
    auto action = DetailAction<TPAUserLogin>(Environnement, CodeDetailOf(clientType, true));
    action->ClientType = clientType;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::UserLogout(TArDeLaClientType clientType, bool isTimeOut, std::int64_t idJetConnexion)
{
    auto action = DetailAction<TPAUserLogout>(Environnement, CodeDetailOf(clientType, false));
    action->ClientType = clientType;
    action->TimeOut = isTimeOut;
    action->IdJetConnexion = idJetConnexion;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::EntreEcran(const std::string& nomEcran, const foundation::TEnvironnementInfo& info)
{
    // Uses the environment handed in and not the trail's own, so the event carries the details
    // that the caller supplies.
    auto action = ServerAction<TPAEntreEcran>(info);
    action->NomEcran = nomEcran;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::TentativeEntreEcranSansDroits(const std::string& nomEcran, char codeSpecial)
{
    // The character becomes a detail one letter long, in the same field as the letters of
    // CodeDetailOf.
    auto action = DetailAction<TPAEntreEcranNonAutorise>(Environnement, std::string(1, codeSpecial));
    action->NomEcran = nomEcran;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::AccesPisteAudit(const std::string& description)
{
    return PostAction(std::make_unique<TPAAccesPisteAudit>(), description);
}

TID TPisteAudit::UserChangeDroitServeur(TArDeLaClientType clientType, const std::string& codeDetail,
                                        const std::string& version, const std::string& userSUID,
                                        const std::string& userName, const std::string& ancienneInfo,
                                        const std::string& nouvelleInfo)
{
    auto action = DetailAction<TPAUserServeur>(Environnement, codeDetail);
    action->ClientType = clientType;
    action->Version = version;
    action->UserSUID = userSUID;
    action->UserName = userName;
    action->AncienneInfo = ancienneInfo;
    action->NouvelleInfo = nouvelleInfo;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::UserChangeStructureServeur(TArDeLaClientType clientType, const std::string& codeDetail,
                                            const std::string& version, const std::string& ancienneInfo,
                                            const std::string& nouvelleInfo)
{
    // A change of structure concerns no user, so the two user fields go out empty. The action
    // class is the one used for rights, and codeDetail has to make the difference.
    return UserChangeDroitServeur(clientType, codeDetail, version, {}, {}, ancienneInfo, nouvelleInfo);
}

TID TPisteAudit::CloturePeriode(TDateTime dDebut, TDateTime dFin, const std::string& description)
{
    auto action = std::make_unique<TPACloturePeriode>();
    action->DateDebut = dDebut;
    action->DateFin = dFin;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::ClotureExercice(const std::string& description)
{
    return PostAction(std::make_unique<TPAClotureExercice>(), description);
}

TID TPisteAudit::ClotureExerciceAnterieur(const std::string& description)
{
    TOptions options;
    // With Exercice 2024 the event goes to 2023. Exercice must be set on the trail: the fall-back
    // to the calendar year is not reached, because the subtraction turns 0 into -1.
    options.Exercice = Exercice - 1;
    return PostAction(std::make_unique<TPAClotureExercice>(), description, options);
}

TID TPisteAudit::ChangementDureeExercice(TDateTime ancDebut, TDateTime ancFin, TDateTime newDebut,
                                         TDateTime newFin)
{
    auto action = ServerAction<TPAChangeDureeExercice>(Environnement);
    action->AncienDebutExercice = ancDebut;
    action->AncienFinExercice = ancFin;
    action->NouveauDebutExercice = newDebut;
    action->NouveauFinExercice = newFin;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::DataExportRGPD(const std::string& origine, const std::string& infoExport,
                                const std::string& description)
{
    auto action = std::make_unique<TPADataExport>();
    action->Origine = origine;
    action->ExportInfo = infoExport;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::DataImport(const std::string& origine, const std::string& description)
{
    auto action = std::make_unique<TPADataImport>();
    action->Origine = origine;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::ExportComptable(std::int32_t exercice, const std::string& codeDetail)
{
    auto action = DetailAction<TPADataExportCompta>(Environnement, codeDetail);
    // This is the exercise that was exported, kept inside the action; the event itself is filed
    // under the exercise that PostAction chooses.
    action->Exercice = exercice;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::Sauvegarde(const std::string& codeDetail, const std::string& erreur)
{
    auto action = DetailAction<TPASauvegarde>(Environnement, codeDetail);
    // Success and failure give the same kind of event, and the error text, empty or not, is what
    // this call adds to tell them apart.
    action->TexteErreur = erreur;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::ArchiveFiscal(const std::string& codeDetail, const std::string& erreur)
{
    auto action = DetailAction<TPAExportFiscal>(Environnement, codeDetail);
    action->TexteErreur = erreur;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::Restaure()
{
    return PostAction(ServerAction<TPARestaure>(Environnement), {});
}

TID TPisteAudit::InitTypeBase()
{
    return PostAction(ServerAction<TPAInitBase>(Environnement), {});
}

TID TPisteAudit::Upgrade(const std::string& fromVersion, const std::string& toVersion,
                         const std::string& description)
{
    auto action = std::make_unique<TPAUpgrade>();
    action->FromVersion = fromVersion;
    action->ToVersion = toVersion;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::SendEmail(const std::string& email, bool withBase, const std::string& description)
{
    auto action = std::make_unique<TPASendMail>();
    action->email = email;
    action->WithBase = withBase;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::SendSQL(const std::string& sqlText, const std::string& nomBase, bool injectionReussi,
                         const std::string& description)
{
    auto action = std::make_unique<TPASendSQL>();
    action->SQLText = sqlText;
    action->NomBase = nomBase;
    action->InjectionReussi = injectionReussi;
    return PostAction(std::move(action), description);
}

TID TPisteAudit::ReSigneTable(const std::string& nomTable)
{
    auto action = std::make_unique<TPAResigne>();
    action->NomTable = nomTable;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::DebutFonctionSpeciale(const std::string& information)
{
    auto action = ServerAction<TPADebutFonctionSpeciale>(Environnement);
    action->Information = information;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::FinFonctionSpeciale(TID idLogPisteAudit)
{
    auto action = ServerAction<TPAFinFonctionSpeciale>(Environnement);
    // idLogPisteAudit is meant to be what DebutFonctionSpeciale returned, so that the end points
    // to its beginning. Through a batch that value would be 0, as no ID exists yet.
    action->IdDebut = idLogPisteAudit;
    return PostAction(std::move(action), {});
}

TID TPisteAudit::PostMessageSystem(const std::string& description)
{
    return PostAction(std::make_unique<TPAMessage>(), description);
}

TCourrielAssistance TPisteAudit::PostErreurSystem(const std::string& aTitre, const std::string& aDescription,
                                                  const std::string& contexte)
{
    // The event goes first because the mail quotes its ID. aDescription stays in the trail, while
    // the mail carries contexte, which lets a caller send a shorter text than it records.
    const TID id = PostAction(std::make_unique<TPAMessage>(), aDescription);
    TCourrielAssistance courriel;
    courriel.Sujet = "ARDELA WEB : " + aTitre;
    courriel.Corps = "Serveur  : " + foundation::DescriptionEnvironnementServeur() + "\r";
    if (!contexte.empty()) {
        courriel.Corps += contexte + "\r";
    }
    courriel.Corps += "Piste d'audit ID=" + std::to_string(id);
    // Sending is optional. The mail is returned in both cases, so a caller without a sender still
    // has its text.
    if (EnvoiAssistance) {
        EnvoiAssistance(courriel);
    }
    return courriel;
}

TCourrielAssistance TPisteAudit::PostErreurSystem(TSQLRest& aRest, ISignatureService& aSigner,
                                                  const std::string& aUserName, std::int64_t aExercice,
                                                  const std::string& aTitre, const std::string& aDescription)
{
    return TPisteAudit(aRest, aSigner, aUserName, aExercice).PostErreurSystem(aTitre, aDescription);
}

// Criteria left null, 0 or empty do not filter, and the others must all hold. No match gives a
// null pointer and not an empty list, so the caller has to test the result before walking it.
std::unique_ptr<TPisteAuditRecordList> TPisteAudit::GetRecords(const foundation::ClassDescriptor* action,
                                                               std::int64_t exercice,
                                                               const std::string& createdUser,
                                                               const std::string& id)
{
    std::string where;
    std::vector<Value> values;
    // An action and an exercise together give "(Action like ?)and(Exercice = ?)". The values are
    // pushed in the same step as their question marks, which keeps the two in the same order.
    const auto filtre = [&](const char* column, const char* op, Value value) {
        if (!where.empty()) {
            where += "and";
        }
        where += std::string("(") + column + " " + op + " ?)";
        values.push_back(std::move(value));
    };
    if (action != nullptr) {
        filtre("Action", "like", Value(ActionClassName(*action)));
    }
    if (exercice != 0) {
        filtre("Exercice", "=", Value(exercice));
    }
    if (!createdUser.empty()) {
        // The comparison is a like, so % and _ in the user name act as wildcards; the same holds
        // for the identifier below.
        filtre("CreatedUser", "like", Value(createdUser));
    }
    if (!id.empty()) {
        filtre("Identifiant", "like", Value(id));
    }
    auto rows = rest_.RetrieveList(TSQLPisteAudit::StaticClass(), where, values);
    if (rows.empty()) {
        return nullptr;
    }
    auto list = std::make_unique<TPisteAuditRecordList>();
    for (const auto& row : rows) {
        auto& record = *list->emplace_back(std::make_unique<TPisteAuditRecord>());
        // The list was asked for with the descriptor of TSQLPisteAudit, which is what allows the
        // cast.
        record.LoadFromSQL(static_cast<const TSQLPisteAudit&>(*row));
    }
    return list;
}

namespace {

// The launch is kept in the base's configuration, for the whole base, under `cle`.
template <typename Action>
TID LancementTest(TSQLRest& aRest, ISignatureService& aSigner, const std::string& demandeur,
                  const std::string& cle)
{
    const std::string requester = demandeur.empty() ? kUtilisateurSysteme : demandeur;
    TSQLConfig::SetValeur(aRest, aSigner, cle, 0, 0, std::string(), requester,
                          Value(foundation::DateTimeToISO8601(foundation::Now())));
    // The event belongs to the system user and, with exercise 0, to the current calendar year;
    // whoever asked for the test is named in Demandeur.
    TPisteAudit piste(aRest, aSigner, kUtilisateurSysteme, 0);
    // "c" marks a launch. The defects found by the test use the same action class with "a" or "b",
    // and name a table and a row where the launch names a requester.
    auto action = DetailAction<Action>(piste.Environnement, "c");
    action->Demandeur = requester;
    return piste.PostAction(std::move(action), {});
}

template <typename Action>
std::unique_ptr<Action> Defaut(const foundation::TEnvironnementInfo& info, const std::string& nomTable,
                               TID idTable, const std::string& codeDetail)
{
    auto action = DetailAction<Action>(info, codeDetail);
    action->NomTable = nomTable;
    action->IDTable = idTable;
    return action;
}

} // namespace

TID TPisteAudit::LancementTestIntegrite(TSQLRest& aRest, ISignatureService& aSigner,
                                        const std::string& demandeur)
{
    return LancementTest<TPADataDefautIntegrite>(aRest, aSigner, demandeur, "Base.DernierTestIntegrite");
}

TID TPisteAudit::LancementTestSequence(TSQLRest& aRest, ISignatureService& aSigner,
                                       const std::string& demandeur)
{
    return LancementTest<TPADataDefautSequence>(aRest, aSigner, demandeur,
                                                "Base.DernierTestSequenceContinue");
}

TID TPisteAudit::DefautIntegrite(const std::string& nomTable, TID idTable, const std::string& codeDetail)
{
    return PostAction(Defaut<TPADataDefautIntegrite>(Environnement, nomTable, idTable, codeDetail), {});
}

TID TPisteAudit::DefautSequence(const std::string& nomTable, TID idTable, const std::string& codeDetail)
{
    return PostAction(Defaut<TPADataDefautSequence>(Environnement, nomTable, idTable, codeDetail), {});
}

std::vector<TID> TPisteAudit::TestIntegrite(const foundation::ClassDescriptor& table,
                                            const std::string& demandeur)
{
    // The cast of the rows further down relies on this test. A class without signatures is refused
    // before a launch is recorded for it.
    if (!table.InheritsFrom(TSQLSignedRecord::StaticClass())) {
        throw foundation::Error("La table " + TSQLRecord::SQLTableNameOf(table) + " n'est pas signée");
    }
    // Recorded through a trail of its own, so it is stored at once even when this object collects
    // into a batch. When the table tested is the audit trail itself, the launch is therefore among
    // the rows walked.
    LancementTestIntegrite(rest_, signer_, demandeur);
    const std::string nomTable = TSQLRecord::SQLTableNameOf(table);
    std::vector<TID> defauts;
    // the rows as they stand now: the defects written below are not part of the walk
    for (const auto& row : rest_.RetrieveList(table, "ID>0 ORDER BY ID", {})) {
        if (!static_cast<const TSQLSignedRecord&>(*row).SignatureCorrecte(rest_, signer_)) {
            DefautIntegrite(nomTable, row->ID, "a");
            defauts.push_back(row->ID);
        }
    }
    return defauts;
}

std::vector<TID> TPisteAudit::TestSequence(const std::string& demandeur)
{
    LancementTestSequence(rest_, signer_, demandeur);
    const std::string nomTable = TSQLRecord::SQLTableNameOf(TSQLPisteAudit::StaticClass());
    std::vector<TID> defauts;
    // Starting from 0 asks for a first ID of 1. With IDs 1, 2, 5 and 6, row 5 is a break since 3
    // was due, and 6 is in order again, so a gap is reported once however wide it is.
    TID precedent = 0;
    TDateTime datePrecedente;
    for (const auto& row : rest_.RetrieveList(TSQLPisteAudit::StaticClass(), "ID>0 ORDER BY ID", {})) {
        const auto& event = static_cast<const TSQLPisteAudit&>(*row);
        const bool rupture = event.ID != precedent + 1;
        // Equal dates pass; only a date earlier than that of the row just before counts as a
        // defect.
        const bool chronologie = event.CreatedDate < datePrecedente;
        if (rupture) {
            DefautSequence(nomTable, event.ID, "a");
        }
        if (chronologie) {
            DefautSequence(nomTable, event.ID, "b");
        }
        // A row with both defects gets two events, "a" and "b", but a single place in the result.
        if (rupture || chronologie) {
            defauts.push_back(event.ID);
        }
        precedent = event.ID;
        datePrecedente = event.CreatedDate;
    }
    return defauts;
}

void TPisteAudit::SigneLotEnAttente()
{
    TID signedUpTo = lastPisteAuditBatch_;
    // The end of the table is asked for again after each pass, until nothing lies above
    // signedUpTo. With the mark at 10 and rows 11 to 13 sent, one pass signs the three, moves the
    // mark to 13 and the loop ends.
    for (TID max = MaxID(); max > signedUpTo; max = MaxID()) {
        for (auto& row :
             rest_.RetrieveList(TSQLPisteAudit::StaticClass(), "ID>? ORDER BY ID", {signedUpTo})) {
            static_cast<TSQLPisteAudit&>(*row).SigneEtSauve(rest_, signer_);
        }
        signedUpTo = max;
    }
}

bool TPisteAudit::SendBatchCustom(const std::string& description)
{
    if (batch_ == nullptr) {
        throw foundation::Error(
            "la function interne  TPisteAudit.SendBatchCustom est reservé à l'usage avec batch");
    }
    // The batch is detached before it is sent, whatever the outcome: events posted later are
    // stored directly until SetBatch is called again, and a second call without it throws.
    TSQLBatch& batch = *std::exchange(batch_, nullptr);
    // Signing is handed over as the follow-up step, so that it runs after the rows have their IDs
    // and before the commit. An error while signing thus makes the whole batch fail.
    return BatchSendAvecPisteAudit(
        rest_, signer_, {}, batch, description, [this] { SigneLotEnAttente(); }, nullptr, clock_,
        EnvoiAssistance);
}

// Changes can nest: the one already open is kept in outer_ and put back by the destructor, so they
// must end in the reverse order of their start. changement_ is set last, once the transaction is
// open, and so stays untouched if opening it throws.
TChangementAudite::TChangementAudite(TPisteAudit& piste)
    : piste_(piste), outer_(piste.changement_),
      transaction_(std::make_unique<TScopedTransaction>(piste.rest_))
{
    piste_.changement_ = this;
}

TChangementAudite::~TChangementAudite()
{
    piste_.changement_ = outer_;
    if (transaction_ == nullptr || transaction_->Covered()) {
        return; // committed, or the rollback of the transaction takes the rows away
    }
    // Reached while the change's error unwinds: that error is the one the caller must see.
    for (const TID id : rows_) {
        // The error is caught for each row, so that the remaining IDs are still tried. Letting it
        // out of a destructor that runs during unwinding would end the program.
        try {
            piste_.rest_.Delete(TSQLPisteAudit::StaticClass(), id);
        } catch (...) {
        }
    }
}

void TChangementAudite::Valide()
{
    transaction_->Commit();
    // The empty pointer is how the destructor knows that the change was kept.
    transaction_.reset();
    // An inner change that succeeded still depends on the outer one, whose destructor must be able
    // to delete these events too. Events posted after this point do not reach outer_, so Valide
    // belongs at the very end of a change.
    if (outer_ != nullptr) {
        outer_->rows_.insert(outer_->rows_.end(), rows_.begin(), rows_.end());
    }
}

// Lines are parted by a carriage return. The exercise, the sector and the last error appear only
// when the context has a user; the user's name needs avecDonneesPersonnelles as well, and the
// message depends on that flag alone.
std::string TexteErreurSystem(TDateTime heure, const TContexteErreurSystem& contexte,
                              const std::string& lastMessageError, const std::string& message,
                              bool avecDonneesPersonnelles)
{
    std::string texte =
        "HEURE : " + foundation::FormatDateTime("ddd d of mmm yyyy  hh:nn:ss:zzz", heure, Settings());
    texte += "\rSTRUCTURE : " + contexte.StructureNom + " (SUID=" + contexte.StructureSUID + ")";
    texte += "\rBASE : " + contexte.BaseTitre + " (SUID=" + contexte.BaseSUID + ") " + " en version " +
             contexte.BaseVersion;
    if (contexte.Utilisateur.has_value()) {
        if (avecDonneesPersonnelles) {
            texte += "\rUTILISATEUR : " + *contexte.Utilisateur;
        }
        texte += "\rEXERCICE : " + std::to_string(contexte.Exercice);
        texte += "\rSECTEUR : " + std::to_string(contexte.Secteur);
        texte += "\rLastMessageError : " + lastMessageError;
    }
    if (avecDonneesPersonnelles) {
        texte += "\rMessage : " + message;
    }
    return texte;
}

// Sends the batch, runs apres and commits as one unit. A std::exception from any of these steps
// becomes false with an error event; an exception of another type goes through to the caller. ids
// is written on success only, so after a failure it still holds what the caller had in it.
bool BatchSendAvecPisteAudit(TSQLRest& rest, ISignatureService& signer, const TContexteErreurSystem& contexte,
                             TSQLBatch& batch, const std::string& what, const std::function<void()>& apres,
                             std::vector<TID>* ids, TPisteAudit::TClock clock,
                             std::function<void(const TCourrielAssistance&)> envoi)
{
    std::string erreur;
    {
        // The inner block closes the transaction before the error is reported: posted inside it,
        // the error event would be rolled back along with the batch.
        TScopedTransaction transaction(rest);
        try {
            std::vector<TID> added = rest.BatchSend(batch);
            if (apres) {
                apres();
            }
            transaction.Commit();
            if (ids != nullptr) {
                *ids = std::move(added);
            }
            return true;
        } catch (const std::exception& e) {
            erreur = e.what();
        }
    }
    const std::string titre =
        "Erreur lors de la réalisation d'un BatchSend " + what + " Exception générée : " + erreur;
    PisteAuditPostErreurSystem(rest, signer, contexte, titre, LastErrorText(rest, erreur), erreur,
                               std::move(clock), std::move(envoi));
    return false;
}

std::string LastErrorText(TSQLRest& rest, const std::string& message)
{
    // A message "refus" from a remote client whose last code is 403 gives "refus(403)". A store
    // that is neither remote nor local gives "nc", and the message is dropped.
    if (const auto* client = dynamic_cast<const TSQLRestHttp*>(&rest)) {
        return message + "(" + std::to_string(client->LastErrorCode()) + ")";
    }
    // the in-process client of the local kind answers a failed request as a server error
    if (dynamic_cast<const TSQLRestLocal*>(&rest) != nullptr) {
        constexpr int kErreurServeur = 500;
        return message + "(" + std::to_string(kErreurServeur) + ")";
    }
    return "nc";
}

void EnregistreDansPisteAudit(TSQLRest& restBase, ISignatureService& signer,
                              const foundation::ClassDescriptor& classe, const TSQLRecord* old,
                              const TSQLRecord& record, const std::string& fonction,
                              const std::string& logonName, std::int64_t exercice)
{
    const std::string table = TSQLRecord::SQLTableNameOf(classe);
    // Changes of the audit table itself are left out, since each event would otherwise call for
    // another. The test for an empty fonction also protects the reading of its first letter below.
    if (foundation::SameText(table, TSQLRecord::SQLTableNameOf(TSQLPisteAudit::StaticClass())) ||
        fonction.empty()) {
        return;
    }
    const auto erreur = [&](const std::string& description) {
        TPisteAudit::PostErreurSystem(
            restBase, signer, logonName, exercice,
            "Erreur lors de l'écriture dans la piste d'audit (TSQLArDeLaRecord.EnregistreDansPisteAudit)",
            description);
    };
    // Reads the row back from the store by its ID; null when record has no ID or the row is not
    // there.
    const auto relu = [&]() -> std::unique_ptr<TSQLRecord> {
        auto row = foundation::CheckedOwnerCast<TSQLRecord>(classe.Create());
        if (record.ID > 0 && restBase.Retrieve(record.ID, *row)) {
            return row;
        }
        return nullptr;
    };
    const bool ancien = old != nullptr && old->ID > 0;
    // Only the first letter counts, whatever its case: "update" and "U" lead to the same branch. A
    // letter other than C, D or U records nothing.
    switch (foundation::Majuscule(fonction.substr(0, 1))[0]) {
    case 'C':
        if (record.ID <= 0) {
            erreur("Creation d'enregistrement sur la table " + table);
        } else if (const auto cree = relu()) {
            // The event describes the row as the store holds it, not as the caller passed it. When
            // the row cannot be read back there is no event.
            TPisteAudit::RecordAdd(restBase, signer, logonName, exercice, *cree,
                                   "TSQLArDeLaRecord.EnregistreDansPisteAudit Create");
        }
        break;
    case 'D':
        // Once deleted, the row can be described only from the old record; without it an error
        // event takes the place of the deletion.
        if (!ancien) {
            erreur("Effacement d'un enregistrement sur la table " + table);
        } else {
            TPisteAudit::RecordDelete(restBase, signer, logonName, exercice, *old,
                                      "TSQLArDeLaRecord.EnregistreDansPisteAudit Delete");
        }
        break;
    case 'U':
        if (!ancien) {
            erreur("Modification d'enregistrement sur la table " + table +
                   "ancien enregistrement non trouvé");
        } else if (record.ID <= 0) {
            erreur("Modification d'enregistrement sur la table " + table +
                   "nouveau enregistrement non trouvé");
        } else if (relu() != nullptr) {
            // The reread only confirms that the row exists; the new side of the event is record as
            // the caller passed it.
            TPisteAudit::RecordUpdate(restBase, signer, logonName, exercice, *old, record,
                                      "TSQLArDeLaRecord.EnregistreDansPisteAudit Update");
        }
        break;
    default:
        break;
    }
}

void DemarrePisteAudit()
{
    // These names go to the log, so the log has to be created before this call, as the program's
    // start-up does.
    for (const char* unite : {"recordSignedRecord", "recordTablePerso", "recordPisteAudit", "pisteaudit"}) {
        foundation::LogInitialisationUnite(unite);
    }
    RegisterPisteAuditActions();
}

TID PisteAuditPostMessageSystem(TSQLRest& rest, ISignatureService& signer, const std::string& description,
                                std::int64_t exercice, TPisteAudit::TClock clock)
{
    // An exercice of 0 is allowed: PostAction then files the message under the year that the clock
    // gives.
    TPisteAudit piste(rest, signer, kUtilisateurSysteme, exercice, std::move(clock));
    return piste.PostMessageSystem(description);
}

TCourrielAssistance PisteAuditPostErreurSystem(TSQLRest& rest, ISignatureService& signer,
                                               const TContexteErreurSystem& contexte,
                                               const std::string& titre, const std::string& lastMessageError,
                                               const std::string& message, TPisteAudit::TClock clock,
                                               std::function<void(const TCourrielAssistance&)> envoi)
{
    // Read before clock is moved into the trail, as it may not be relied on afterwards. Both texts
    // below thus show the same time.
    const TDateTime heure = clock ? clock() : foundation::Now();
    TPisteAudit piste(rest, signer, kUtilisateurSysteme, 0, std::move(clock));
    // without a context the exercise is the calendar year, which PostAction takes for 0
    piste.Exercice = contexte.Utilisateur.has_value() ? contexte.Exercice : 0;
    piste.EnvoiAssistance = std::move(envoi);
    // The full text, with the user's name and the message, becomes the event's description; the
    // reduced one is the context that goes into the mail.
    return piste.PostErreurSystem(titre, TexteErreurSystem(heure, contexte, lastMessageError, message, true),
                                  TexteErreurSystem(heure, contexte, lastMessageError, message, false));
}

void RegisterJournalConfig()
{
    // configuration changes in the audit trail
    constexpr int kCodeModificationConfig = 410;
    // The hook builds a trail under the requester's name for each change it is told of, with the
    // configuration key as the description. It captures nothing, so it can go on being called
    // after this function has returned.
    SetJournalConfig([](TSQLRest& rest, ISignatureService& signer, const std::string& demandeur,
                        std::int64_t exercice, const std::string& cle, const TSQLConfig& avant,
                        const TSQLConfig& apres) {
        TPisteAudit(rest, signer, demandeur, exercice)
            .RecordUpdate(TSQLRecord::SQLTableNameOf(TSQLConfig::StaticClass()), avant, apres, cle,
                          kCodeModificationConfig, "b");
    });
}

} // namespace ardela::data
