/*
 * Logs rows of datasets in the audit trail. The single-row Record methods end in PostDataSetRow,
 * which builds an action around the dataset and hands it to PostAction. The action reads the row
 * there and then, so the dataset must stand on the right row, in the right state, at the time of
 * the call. Deleting by condition opens its own dataset and repeats the single-row path for each
 * row found.
 */
#include "data/audit/piste_audit_dataset.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/datasets/qd_field.h"
#include "foundation/format/format.h"
#include "foundation/text/text_case.h"

namespace ardela::data {

namespace {

// Runs in the constructor's initializer list, so a closed connection throws before the trail
// exists.
TSQLRest& RestOf(TQDConnection& connection)
{
    if (connection.RestClient() == nullptr) {
        throw foundation::Error("La connexion n'est pas ouverte");
    }
    return *connection.RestClient();
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TPASQLRecordChange)
{
    c.XmlRoot("TPARecordChange");
}

void TPASQLRecordChange::SetDataSet(TQDCustomDataSet* value)
{
    dataSet_ = value;
    UpdateData();
}

void TPASQLRecordChange::SetConnexion(TQDConnection* value)
{
    connexion_ = value;
    UpdateData();
}

// Recomputes the whole change from the dataset's current row. Until the dataset, the connection
// and the table name are all set it returns silently, leaving Values, Data and Id as they were.
void TPASQLRecordChange::UpdateData()
{
    if (dataSet_ == nullptr || connexion_ == nullptr || TableName.empty()) {
        return;
    }
    // Old values are compared below, so an update needs a row in edit; a dataset that browses or
    // inserts is refused. The throw is outside the field loop's catch and reaches the caller.
    if (State == TPisteAuditRecordState::rsUpdate && dataSet_->State() != TDataSetState::dsEdit) {
        throw foundation::Error("TPistAudit.RecordUpdate doit être placé avant le post !");
    }
    std::vector<std::string> cle;
    // Id comes from a single key column: a table with no key, or with two key columns, throws here
    // before the earlier values are cleared.
    connexion_->FindPrimaryKey(TableName, cle);
    if (cle.size() != 1) {
        throw foundation::Error(
            foundation::Format("Clé primaire invalide sur la table %s pour la piste d'audit", {TableName}));
    }
    // Each call starts from empty lists, so setting the dataset or connection again does not list
    // fields twice.
    Values.clear();
    Data.clear();
    const auto& fields = dataSet_->FieldDefs();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TQDFieldDef& field = fields[i];
        if (FamilyOf(field.DataType) == TFieldFamily::Blob) {
            continue;
        }
        const int index = static_cast<int>(i);
        try {
            const foundation::Value& valeur = dataSet_->Cell(index);
            switch (State) {
            case TPisteAuditRecordState::rsAdd:
            case TPisteAuditRecordState::rsDelete:
                Add(field.Name, valeur.ToTextOr(""), {});
                break;
            case TPisteAuditRecordState::rsUpdate: {
                // Only fields that differ are added: one going from "A" to "B" gives Add(name,
                // "A", "B"), one still at "A" gives nothing.
                const foundation::Value ancienne = dataSet_->OldValue(index);
                if (!(ancienne == valeur)) {
                    Add(field.Name, ancienne.ToTextOr(""), valeur.ToTextOr(""));
                }
                break;
            }
            // Other states, rsInfo among them, list no value, yet the key test below still fills
            // Id.
            default:
                break;
            }
            if (foundation::SameText(field.Name, cle.front())) {
                Id = valeur.ToTextOr("");
            }
        } catch (const std::exception& e) {
            // one unreadable field does not keep the others out of the trail
            Data.push_back(e.what());
        }
    }
}

TPisteAuditDataset::TPisteAuditDataset(TQDConnection& aConnection, ISignatureService& aSigner,
                                       std::int64_t aExercice, TClock clock)
    : TPisteAudit(RestOf(aConnection), aSigner, aConnection.User, aExercice, std::move(clock)),
      FConnection(aConnection)
{}

TID TPisteAuditDataset::PostDataSetRow(TPisteAuditRecordState state, const std::string& tableName,
                                       TQDCustomDataSet& dataSet, const std::string& description)
{
    auto action = std::make_unique<TPASQLRecordChange>();
    // Table name and state come first because UpdateData reads them. SetDataSet computes nothing
    // while the connection is null, so the row is read once, in SetConnexion.
    action->TableName = tableName;
    action->State = state;
    action->SetDataSet(&dataSet);
    action->SetConnexion(&FConnection);
    TOptions options;
    options.Force = state == TPisteAuditRecordState::rsInfo;
    return PostAction(std::move(action), description, options);
}

TID TPisteAuditDataset::RecordAdd(const std::string& tableName, TQDCustomDataSet& dataSet,
                                  const std::string& description)
{
    return PostDataSetRow(TPisteAuditRecordState::rsAdd, tableName, dataSet, description);
}

TID TPisteAuditDataset::RecordUpdate(const std::string& tableName, TQDCustomDataSet& dataSet,
                                     const std::string& description)
{
    return PostDataSetRow(TPisteAuditRecordState::rsUpdate, tableName, dataSet, description);
}

TID TPisteAuditDataset::RecordAddOrUpdate(const std::string& tableName, TQDCustomDataSet& dataSet,
                                          const std::string& description)
{
    // A dataset that is only browsing also goes to RecordUpdate, and throws there.
    if (dataSet.State() == TDataSetState::dsInsert) {
        return RecordAdd(tableName, dataSet, description);
    }
    return RecordUpdate(tableName, dataSet, description);
}

TID TPisteAuditDataset::RecordDelete(const std::string& tableName, TQDCustomDataSet& dataSet,
                                     const std::string& description)
{
    return PostDataSetRow(TPisteAuditRecordState::rsDelete, tableName, dataSet, description);
}

void TPisteAuditDataset::RecordDelete(const std::string& tableName, const std::string& where,
                                      const std::vector<foundation::Value>& params,
                                      const std::string& description)
{
    // on a base without transactions the rows already written are taken back on failure
    TChangementAudite changement(*this);
    const auto rows = CreateTable(FConnection, tableName, where, params);
    if (!rows->Active()) {
        rows->Open();
    }
    for (rows->First(); !rows->Eof(); rows->Next()) {
        RecordDelete(tableName, *rows, description);
    }
    // Reached only once every row is logged, since an exception in the loop leaves before it. With
    // no matching row, nothing is logged.
    changement.Valide();
}

TID TPisteAuditDataset::RecordInfo(const std::string& tableName, TQDCustomDataSet& dataSet,
                                   const std::string& description)
{
    return PostDataSetRow(TPisteAuditRecordState::rsInfo, tableName, dataSet, description);
}

} // namespace ardela::data
