#pragma once

// The actions of the audit trail: what happened (the class), the event's data (the described
// properties, stored as XML in `Data`), its code, code detail, description and record.

#include "data/orm/sql_record.h"
#include "foundation/descriptors/descriptor.h"
#include "foundation/platform/common_ardela.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

enum class TPisteAuditRecordState { rsAdd, rsUpdate, rsDelete, rsExport, rsOubli, rsInfo };
ARDELA_ENUM_INFO(TPisteAuditRecordState, "rsAdd", "rsUpdate", "rsDelete", "rsExport", "rsOubli", "rsInfo")

enum class TArDeLaClientType { lctUnknown, lctDesktop, lctWeb, lctServeur, lctDoubleAuthentification };
ARDELA_ENUM_INFO(TArDeLaClientType, "lctUnknown", "lctDesktop", "lctWeb", "lctServeur",
                 "lctDoubleAuthentification")

class TPisteAuditRecord;
class TQDCustomDataSet;

class TPisteAuditAction : public foundation::Persistent {
    ARDELA_PERSISTENT(TPisteAuditAction, foundation::Persistent)

public:
    TPisteAuditRecord* FRecord = nullptr; // the audit record that owns the action, if any

    virtual std::string BuildId() const { return {}; }
    virtual std::string GetDescription() const { return {}; }
    virtual bool AEnregistrer() const { return true; }
    virtual int GetCode() const = 0;
    virtual std::string GetCodeDetail() const { return {}; }

    static std::string BuildId(const std::string& tableName, const std::string& id)
    {
        return tableName + "." + id;
    }

    // The action of a stored class name, filled from its XML data (unless its class carries
    // none); none when no action class is registered under that name. A screen entry, stored as
    // a login, comes back as the screen entry its data name. Unreadable data raises the
    // reader's error.
    static std::unique_ptr<TPisteAuditAction> CreateActionFromString(const std::string& actionClass,
                                                                     const std::string& actionData);
    // The same with the text of a field's value (Null: empty).
    static std::unique_ptr<TPisteAuditAction> CreateActionFromField(const foundation::Value& actionClass,
                                                                    const foundation::Value& actionData);
    // The same with the fields "action" and "data" of the dataset's current row.
    static std::unique_ptr<TPisteAuditAction> CreateActionFromField(const TQDCustomDataSet& d);

protected:
    // The code detail of the event: the owning record's, else the action's own.
    std::string Detail() const;
    // The user of the owning record.
    std::string Utilisateur() const;
};

// An action whose class is all there is to say: the writer leaves `Data` empty.
class TPisteAuditActionNoData : public TPisteAuditAction {
    ARDELA_PERSISTENT(TPisteAuditActionNoData, TPisteAuditAction)
};

// An action that names the running program and its computer.
class TPisteAuditAction_Serveur : public TPisteAuditAction {
    ARDELA_PERSISTENT(TPisteAuditAction_Serveur, TPisteAuditAction)

public:
    std::string LogicielNom;
    std::string LogicielVersion;
    std::string Executable;
    std::string OrdinateurNom;
    std::string OrdinateurIP;

    // The address is not recorded.
    void InitFromTEnvironnementInfo(const foundation::TEnvironnementInfo& info);

protected:
    // "(%s : %s sur %s)" with the program, its version and the computer.
    std::string Origine() const;
};

// An action whose code detail its caller gives.
#define ARDELA_PA_GIVEN_DETAIL                                                                               \
public:                                                                                                      \
    std::string CodeDetail;                                                                                  \
    std::string GetCodeDetail() const override                                                               \
    {                                                                                                        \
        return CodeDetail;                                                                                   \
    }

class TPAFonctionEditeur : public TPisteAuditAction {
    ARDELA_PERSISTENT(TPAFonctionEditeur, TPisteAuditAction)

public:
    int GetCode() const override { return 999; }
};

class TPAMessage : public TPisteAuditActionNoData {
    ARDELA_PERSISTENT(TPAMessage, TPisteAuditActionNoData)

public:
    int GetCode() const override { return 999; }
};

class TPAAccesPisteAudit : public TPisteAuditActionNoData {
    ARDELA_PERSISTENT(TPAAccesPisteAudit, TPisteAuditActionNoData)

public:
    int GetCode() const override { return 900; }
    std::string GetDescription() const override;
};

class TPAClotureExercice : public TPisteAuditActionNoData {
    ARDELA_PERSISTENT(TPAClotureExercice, TPisteAuditActionNoData)

public:
    int GetCode() const override { return 60; }
    std::string GetDescription() const override;
};

class TPACloturePeriode : public TPisteAuditAction {
    ARDELA_PERSISTENT(TPACloturePeriode, TPisteAuditAction)

public:
    foundation::TDateTime DateDebut;
    foundation::TDateTime DateFin;
    int GetCode() const override { return 50; }
    std::string GetDescription() const override;

    // The latest end of the period closings among the events; 0 when there is none.
    static foundation::TDateTime
    GetLastDateFin(const std::vector<std::unique_ptr<TPisteAuditRecord>>& records);
};

class TPAUserLogin : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAUserLogin, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    TArDeLaClientType ClientType = TArDeLaClientType::lctUnknown;
    int GetCode() const override { return 80; }
    std::string GetDescription() const override;
};

class TPAEntreEcran : public TPAUserLogin {
    ARDELA_PERSISTENT(TPAEntreEcran, TPAUserLogin)

public:
    std::string NomEcran;
    std::string GetCodeDetail() const override { return "f"; }
    std::string GetDescription() const override;
};

class TPAEntreEcranNonAutorise : public TPAUserLogin {
    ARDELA_PERSISTENT(TPAEntreEcranNonAutorise, TPAUserLogin)

public:
    std::string NomEcran;
    std::string GetDescription() const override;
};

class TPAUserLogout : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAUserLogout, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    TArDeLaClientType ClientType = TArDeLaClientType::lctUnknown;
    std::string Version;
    std::int64_t IdJetConnexion = 0;
    bool TimeOut = false;
    int GetCode() const override { return 40; }
    std::string GetDescription() const override;
};

class TPAUserServeur : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAUserServeur, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    TArDeLaClientType ClientType = TArDeLaClientType::lctUnknown;
    std::string Version;
    std::string UserSUID;
    std::string UserName;
    std::string AncienneInfo;
    std::string NouvelleInfo;
    int GetCode() const override { return 130; }
    std::string GetDescription() const override;
};

class TPADebutFonctionSpeciale : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPADebutFonctionSpeciale, TPisteAuditAction_Serveur)

public:
    std::string Information;
    int GetCode() const override { return 100; }
    std::string GetDescription() const override;
};

class TPAFinFonctionSpeciale : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAFinFonctionSpeciale, TPisteAuditAction_Serveur)

public:
    TID IdDebut = 0; // the start row; not stored
    int GetCode() const override { return 105; }
    std::string GetDescription() const override;
};

class TPAChangeDureeExercice : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAChangeDureeExercice, TPisteAuditAction_Serveur)

public:
    foundation::TDateTime AncienDebutExercice;
    foundation::TDateTime AncienFinExercice;
    foundation::TDateTime NouveauDebutExercice;
    foundation::TDateTime NouveauFinExercice;
    int GetCode() const override { return 400; }
    std::string GetDescription() const override;
};

class TPASauvegarde : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPASauvegarde, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    std::string TexteErreur;
    int GetCode() const override { return 230; }
    std::string GetDescription() const override;
};

class TPAExportFiscal : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAExportFiscal, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    std::string TexteErreur;
    int GetCode() const override { return 30; }
    std::string GetDescription() const override;
};

class TPARestaure : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPARestaure, TPisteAuditAction_Serveur)

public:
    int GetCode() const override { return 220; }
    std::string GetDescription() const override;
};

class TPAInitBase : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPAInitBase, TPisteAuditAction_Serveur)

public:
    int GetCode() const override { return 260; }
    std::string GetDescription() const override;
};

class TPADataExportCompta : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPADataExportCompta, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    std::int32_t Exercice = 0;
    int GetCode() const override { return 180; }
    std::string GetDescription() const override;
};

class TPADataDefautIntegrite : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPADataDefautIntegrite, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    std::string NomTable;
    TID IDTable = 0;
    std::string Demandeur;
    int GetCode() const override { return 90; }
    std::string GetDescription() const override;
};

class TPADataDefautSequence : public TPisteAuditAction_Serveur {
    ARDELA_PERSISTENT(TPADataDefautSequence, TPisteAuditAction_Serveur)
    ARDELA_PA_GIVEN_DETAIL

public:
    std::string NomTable;
    TID IDTable = 0;
    std::string Demandeur;
    int GetCode() const override { return 95; }
    std::string GetDescription() const override;
};

class TPADataImportExport : public TPisteAuditAction {
    ARDELA_PERSISTENT(TPADataImportExport, TPisteAuditAction)

public:
    std::string Origine;
    std::string ExportInfo; // JSON text
};

class TPADataExport : public TPADataImportExport {
    ARDELA_PERSISTENT(TPADataExport, TPADataImportExport)

public:
    int GetCode() const override { return 110; }
    std::string GetDescription() const override { return "Exportation de données depuis " + Origine; }
};

class TPADataImport : public TPADataImportExport {
    ARDELA_PERSISTENT(TPADataImport, TPADataImportExport)

public:
    int GetCode() const override { return 140; }
    std::string GetDescription() const override { return "Importation de données depuis " + Origine; }
};

class TPAUpgrade : public TPisteAuditAction {
    ARDELA_PERSISTENT(TPAUpgrade, TPisteAuditAction)

public:
    std::string FromVersion;
    std::string ToVersion;
    int GetCode() const override { return 250; }
    std::string GetDescription() const override;
};

// One changed (or listed) column of a record change.
class TValue : public foundation::Persistent {
    ARDELA_PERSISTENT(TValue, foundation::Persistent)

public:
    std::string FieldName;
    std::string OldValue;
    std::string NewValue;
};

// A change of one record. For rsUpdate each value is a changed column (old, new); for rsAdd,
// rsDelete and rsExport each value is a column with its value as OldValue.
class TPARecordChange : public TPAFonctionEditeur {
    ARDELA_PERSISTENT(TPARecordChange, TPAFonctionEditeur)

public:
    std::string Id;
    std::string TableName;
    TPisteAuditRecordState State = TPisteAuditRecordState::rsInfo;
    foundation::StringList Data; // the older form of the values, read from old rows
    foundation::Collection<TValue> Values;

    void Add(const std::string& fieldName, const std::string& oldValue, const std::string& newValue);
    std::string BuildId() const override { return TPisteAuditAction::BuildId(TableName, Id); }
    bool AEnregistrer() const override { return !Values.empty(); }
    std::string GetDescription() const override;
    // Fills `Id` and `Values` from what the subclass holds.
    virtual void UpdateData() {}
    // Turns each line "name=old=>new" (or "name=old") of the older form into one more value;
    // lines without a name are skipped. The reader calls it once `Data` is read.
    void ChargeAncienneForme();
    // Appends the values to show into a dataset of three fields (name, old value, new value),
    // the name being the display name that `alias` ("name=display" lines) gives. An added
    // record shows each value that is not empty as its new value; any other change shows the
    // values whose old and new texts differ.
    void CopyToDataset(TQDCustomDataSet& d, const foundation::StringList& alias) const;
};

// A change between two records of the ORM (not owned).
class TPASynRecordChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPASynRecordChange, TPARecordChange)

public:
    const TSQLRecord* OldRecord = nullptr;
    const TSQLRecord* NewRecord = nullptr;
    void UpdateData() override;
};

// A change between two JSON documents (not owned).
class TPAVarRecordChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPAVarRecordChange, TPARecordChange)

public:
    const nlohmann::json* OldDocument = nullptr;
    const nlohmann::json* NewDocument = nullptr;
    void UpdateData() override;
};

class TPAPointerChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPAPointerChange, TPARecordChange)

public:
    std::string GetDescription() const override;
};

class TPAArchivageChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPAArchivageChange, TPARecordChange)

public:
    std::string GetDescription() const override;
};

class TPADesarchivageChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPADesarchivageChange, TPARecordChange)

public:
    std::string GetDescription() const override;
};

class TPACompteChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPACompteChange, TPARecordChange)

public:
    std::string CptSrc;
    std::string CptDst;
};

class TPAPlanChange : public TPAFonctionEditeur {
    ARDELA_PERSISTENT(TPAPlanChange, TPAFonctionEditeur)

public:
    std::string TableName;
    TID TableID = 0;
    std::string Compte;
    std::string CompteDst;
    TPisteAuditRecordState Action = TPisteAuditRecordState::rsInfo;
    int GetCode() const override { return 901; }
    std::string BuildId() const override;
    std::string GetDescription() const override;
};

class TPASendMail : public TPAFonctionEditeur {
    ARDELA_PERSISTENT(TPASendMail, TPAFonctionEditeur)

public:
    std::string email;
    bool WithBase = false;
    int GetCode() const override { return 903; }
    std::string GetDescription() const override { return "Envoi d'un courriel à " + email; }
};

class TPAResigne : public TPAFonctionEditeur {
    ARDELA_PERSISTENT(TPAResigne, TPAFonctionEditeur)

public:
    std::string NomTable;
    int GetCode() const override { return 902; }
    std::string GetDescription() const override;
};

class TPASendSQL : public TPAFonctionEditeur {
    ARDELA_PERSISTENT(TPASendSQL, TPAFonctionEditeur)

public:
    std::string SQLText;
    std::string NomBase;
    bool InjectionReussi = false;
    int GetCode() const override { return 904; }
    std::string GetDescription() const override { return "Execution d'une requette SQL par l'assistance"; }
};

class TPABatch : public TPAFonctionEditeur {
    ARDELA_PERSISTENT(TPABatch, TPAFonctionEditeur)

public:
    bool isStart = false;
    std::string Origine;
    int GetCode() const override { return 905; }
    std::string GetDescription() const override;
};

#undef ARDELA_PA_GIVEN_DETAIL

// The official title of an event code, or the generic text for a code without one.
std::string IntituleCode(int code);

// Registers the action classes that the trail re-creates by name (once; later calls do nothing).
void RegisterPisteAuditActions();
// The class name stored in `Action`: the action's class when registered, else its nearest
// registered ancestor, else empty.
std::string ActionClassName(const TPisteAuditAction& action);
std::string ActionClassName(const foundation::ClassDescriptor& actionClass);

} // namespace ardela::data
