/*
 * Holds rows in memory, guards their unique indexes, orders them and writes them out as JSON or
 * CSV, and loads CSV data into such a table, another dataset or a base table. A post passes
 * through InternalPost, which checks its keys against counts kept per unique index, then
 * InternalAfterPost, which brings those counts up to date. The counts are tied to the change
 * number of the rows; a mismatch makes the next post that needs them rebuild them. The CSV loads
 * go through Run, which keeps an error in FError, so the caller must call RaiseException to learn
 * of a failure.
 */
#include "data/connection/qd_memory_table.h"

#include "data/connection/orm_connection.h"
#include "data/connection/qd_connection_custom.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_query.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/json_result_table.h"
#include "data/orm/sql_model.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <bit>

namespace ardela::data {

using foundation::Value;

namespace {

bool IsBlankOrControl(char c)
{
    // Without the cast, a signed char would make the bytes of accented UTF-8 letters negative, and
    // they would be trimmed like blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The parts of a text between the separators, empty ones included.
std::vector<std::string> PartsOf(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    // The rest after the last separator is a part too: "a,,b" gives "a", "" and "b", and an empty
    // text gives one empty part, so callers have to skip empty names themselves.
    parts.push_back(text.substr(start));
    return parts;
}

// "Nom, Prenom desc" as sort fields "Nom;Prenom:D".
std::string SortFieldsOf(const std::string& clause)
{
    std::string fields;
    for (const auto& raw : PartsOf(clause, ',')) {
        const std::string part = Trimmed(raw);
        const std::size_t blank = part.find(' ');
        // When there is no blank, npos makes substr take the whole part.
        const std::string name = part.substr(0, blank);
        if (name.empty()) {
            continue;
        }
        fields += (fields.empty() ? "" : ";") + name;
        // Only DESC, in any case, is carried over: "Prenom desc" becomes "Prenom:D", while "Prenom
        // asc" becomes plain "Prenom". The npos test must come first, since substr throws on a
        // start past the end.
        if (blank != std::string::npos && foundation::SameText(Trimmed(part.substr(blank)), "DESC")) {
            fields += ":D";
        }
    }
    return fields;
}

// Sort fields "Nom;Prenom:D" as the index's order "Nom,Prenom DESC".
std::string IndexOrderOf(const std::string& sortFields)
{
    std::string order;
    for (std::string name : PartsOf(sortFields, ';')) {
        // The length test makes sure that a name stands before the suffix: "Prenom:D" has 8
        // characters and is cut to the 6 of "Prenom".
        const bool desc = name.size() > 2 && foundation::SameText(name.substr(name.size() - 2), ":D");
        if (desc) {
            name.resize(name.size() - 2);
        }
        if (!name.empty()) {
            order += (order.empty() ? "" : ",") + name + (desc ? " DESC" : "");
        }
    }
    return order;
}

} // namespace

// The handler runs while the rows and fields still exist, but the parts of a derived class are
// already gone. It must not let an exception out of the destructor.
TQDMemoryTable::~TQDMemoryTable()
{
    if (OnBeforeDestroy) {
        OnBeforeDestroy(*this);
    }
}

// The old fields and rows are dropped before the source's definitions are read, so the source must
// be another dataset.
void TQDMemoryTable::CreateTableAs(TQDCustomDataSet& source)
{
    Close();
    Rows().TruncateFields(0);
    Rows().Clear();
    for (const auto& field : source.FieldDefs()) {
        AddFieldDef(field.Name, field.DataType, field.Size);
    }
    // The indexes belong to the structure: those of the fields gone would name missing fields.
    const auto* memory = dynamic_cast<const TQDMemoryTable*>(&source);
    // A source that is not a memory table brings no indexes, and those held here are dropped too.
    indexDefs_ = memory ? memory->indexDefs_ : TIndexDefs();
    // The cached keys refer to field positions of the old structure, so they are marked stale
    // whatever the change number of the rows says.
    keysChanges_ = kKeysOutOfDate;
}

// The previous content is gone once the first step is done: if the copy then fails, the table
// keeps the source's structure without rows.
void TQDMemoryTable::LoadFromDataSet(TQDCustomDataSet& source)
{
    CreateTableAs(source);
    LoadDataFromDataSet(source);
}

void TQDMemoryTable::LoadDataFromDataSet(TQDCustomDataSet& source)
{
    Open();
    std::vector<int> map;
    for (const auto& field : FieldDefs()) {
        // The position in the map is the field here, the value is the field of that name in the
        // source, negative when the source has none.
        map.push_back(source.FindField(field.Name));
    }
    const auto shape = CurrentShape();
    {
        const foundation::UpdateGuard<TQDCustomDataSet> update(*this);
        // Declared after the update guard, so it is destroyed first: on an exception the rows are
        // taken back while the update is still open.
        foundation::ScopeGuard restore([&] { RestoreShape(shape); });
        const int count = source.RecordCount();
        for (int r = 0; r < count; ++r) {
            std::vector<Value> cells;
            cells.reserve(map.size());
            for (int f : map) {
                cells.push_back(f < 0 ? Value::Null() : source.CellAt(r, f));
            }
            // The rows are appended directly and not posted, so neither the unique indexes nor
            // OnBeforePostData come into play here.
            Rows().AppendRow(std::move(cells));
        }
        restore.Dismiss();
        Resync(-1);
    }
    First();
}

// Undoes a load by cutting back to the earlier counts. This only removes rows and fields added at
// the end; a value changed in an older row would stay changed. A row still being edited is
// cancelled first.
void TQDMemoryTable::RestoreShape(Shape shape)
{
    Cancel();
    Rows().TruncateRows(shape.rows);
    Rows().TruncateFields(shape.fields);
    Resync(-1);
}

void TQDMemoryTable::LoadFromCSV(const std::string& fichierCSV, bool autoStructure,
                                 const std::string& formatLectureCSVDate, bool effaceDoublonIndex)
{
    // The table is opened first, so that the shape recorded by ExecuteMem for a failed load is
    // that of the open table. The loader gets no connection, as the target is in memory.
    Open();
    TQDLoadFromCSV loader(nullptr);
    loader.ExecuteMem(*this, fichierCSV, autoStructure, formatLectureCSVDate, OnFieldValue, OnBeforePostData,
                      effaceDoublonIndex);
    loader.RaiseException();
}

void TQDMemoryTable::LoadFromString(const std::string& texte, bool effaceDoublonIndex)
{
    Open();
    TQDLoadFromCSV loader(nullptr);
    loader.ExecuteTexte(*this, texte, false, {}, OnFieldValue, OnBeforePostData, effaceDoublonIndex);
    loader.RaiseException();
}

const TIndexDef& TQDMemoryTable::AddIndex(const std::string& iName, const std::string& fields, bool unique)
{
    // Adding an index touches no row, so the change number alone would not show that the keys need
    // rebuilding. Rows already present are not checked for duplicates here.
    keysChanges_ = kKeysOutOfDate;
    return indexDefs_.Add(iName, fields, unique);
}

// Each cell by its kind and exact value, length-prefixed so that no two keys run together.
std::string TQDMemoryTable::KeyOf(const UniqueKeys& keys, foundation::ValueCells row) const
{
    std::string key;
    for (int field : keys.fields) {
        const Value& cell = row[static_cast<std::size_t>(field)];
        std::string part;
        switch (cell.Kind()) {
        case foundation::ValueKind::Unassigned:
        case foundation::ValueKind::Null:
            // An empty key means "not checked" to the callers. An empty text cell does not give
            // one, as its kind and length are still written.
            return {};
        case foundation::ValueKind::Double:
            // The bits keep values apart that a rounded text could merge. They also make 0.0 and
            // -0.0 two different keys.
            part = std::to_string(std::bit_cast<std::uint64_t>(*cell.Get<double>()));
            break;
        case foundation::ValueKind::DateTime:
            part = std::to_string(std::bit_cast<std::uint64_t>(cell.Get<foundation::TDateTime>()->Value()));
            break;
        case foundation::ValueKind::Money:
            part = std::to_string(cell.Get<foundation::Money>()->Raw());
            break;
        case foundation::ValueKind::Blob:
            part.assign(cell.Get<foundation::Bytes>()->begin(), cell.Get<foundation::Bytes>()->end());
            break;
        default:
            part = cell.ToText();
            break;
        }
        // With texts "ab" and "c" the lengths written are 2 and 1, with "a" and "bc" 1 and 2, so
        // the keys differ although the joined texts are the same. The kind keeps a number 1 apart
        // from a text "1".
        key += std::to_string(static_cast<int>(cell.Kind())) + ':' + std::to_string(part.size()) + ':' + part;
    }
    return key;
}

void TQDMemoryTable::BuildUniqueKeys()
{
    uniqueKeys_.clear();
    for (const auto& def : indexDefs_.Items()) {
        if (!def.Unique) {
            continue;
        }
        UniqueKeys keys;
        keys.name = def.Name;
        for (const auto& name : PartsOf(def.Fields, ';')) {
            if (!Trimmed(name).empty()) {
                // Names are trimmed and blank parts skipped, so "A; B;" gives the two fields A and
                // B.
                keys.fields.push_back(FieldIndex(Trimmed(name)));
            }
        }
        for (int r = 0; r < Rows().RowCount(); ++r) {
            if (std::string key = KeyOf(keys, Rows().Row(r)); !key.empty()) {
                // Duplicates already in the rows are counted, not refused: a key held twice stays
                // taken until both rows have given it up.
                ++keys.counts[key];
            }
        }
        uniqueKeys_.push_back(std::move(keys));
    }
    // Set last, so that an exception on the way leaves the old number and the next post builds the
    // keys again.
    keysChanges_ = Rows().Changes();
}

void TQDMemoryTable::InternalPost(bool inserting, std::vector<Value>& row)
{
    TQDCustomDataSet::InternalPost(inserting, row);
    // Cleared before any check, so that a post that is refused, or has no unique index to check,
    // leaves InternalAfterPost nothing to apply.
    pendingChanges_ = kKeysOutOfDate;
    if (std::none_of(indexDefs_.Items().begin(), indexDefs_.Items().end(),
                     [](const TIndexDef& def) { return def.Unique; })) {
        return;
    }
    // Rows appended, removed or changed outside a checked post have moved the change number on,
    // and the counts no longer describe them.
    if (keysChanges_ != Rows().Changes()) {
        BuildUniqueKeys();
    }
    for (auto& keys : uniqueKeys_) {
        // The row still holds its old values at this point, so an edit can work out the key that
        // it is about to give up.
        keys.pendingOld = inserting ? std::string() : KeyOf(keys, Rows().Row(EditRow()));
        keys.pendingNew = KeyOf(keys, row);
        // An edit that keeps its key would otherwise find its own row in the counts and be refused
        // as a duplicate of itself.
        if (keys.pendingNew.empty() || keys.pendingNew == keys.pendingOld) {
            continue;
        }
        if (const auto found = keys.counts.find(keys.pendingNew);
            found != keys.counts.end() && found->second > 0) {
            // Thrown before any count is touched: the pending keys are only applied after the
            // post.
            throw EQDDuplicateKey("Clé en double dans l'index " + keys.name);
        }
    }
    // Reached only when every unique index has accepted the row; it lets InternalAfterPost apply
    // the pending keys.
    pendingChanges_ = Rows().Changes();
}

void TQDMemoryTable::InternalAfterPost(bool inserted)
{
    TQDCustomDataSet::InternalAfterPost(inserted);
    // Only the row of this post changed since the keys were checked: they follow it.
    if (pendingChanges_ == kKeysOutOfDate || Rows().Changes() != pendingChanges_ + 1) {
        // With any other number of changes, keysChanges_ is left as it is and the next post
        // compares it again. For example, from 7 only 8 is accepted; 9 means that something else
        // changed as well.
        return;
    }
    for (auto& keys : uniqueKeys_) {
        if (!keys.pendingOld.empty()) {
            // The entry may drop to 0 and stay in the map, which is why InternalPost tests for a
            // count above 0 and not just for presence.
            --keys.counts[keys.pendingOld];
        }
        if (!keys.pendingNew.empty()) {
            ++keys.counts[keys.pendingNew];
        }
    }
    keysChanges_ = Rows().Changes();
    // The pending keys are used up; a second call without a new post must not count them twice.
    pendingChanges_ = kKeysOutOfDate;
}

void TQDMemoryTable::SaveToCSV(const std::string& fichierCSV, const TEncodingCSV* format)
{
    SaveDataSetToCSV(*this, fichierCSV, format, OnFieldNameWrite);
}

std::string TQDMemoryTable::SaveToString(const std::string& filtre)
{
    if (!filtre.empty()) {
        throw EUtil_DB_CommunException("TQDMemoryTable.SaveToCSV avec filtre non testé !!!");
    }
    TExportCSV exporter(*this, ';');
    exporter.OnFieldNameWrite = OnFieldNameWrite;
    return exporter.SaveToString();
}

std::string TQDMemoryTable::ToJSONManual()
{
    CheckBrowseMode();
    const auto& fields = FieldDefs();
    const auto& settings = foundation::FrenchFormatSettings();
    std::string json = "[";
    const int count = RecordCount();
    for (int r = 0; r < count; ++r) {
        json += r ? ",{" : "{";
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (f) {
                json += ',';
            }
            AppendJsonString(json, fields[f].Name);
            json += ':';
            const Value& value = CellAt(r, static_cast<int>(f));
            // Dates are written in ISO form, and a cell that yields no date gets the text of a
            // default TDateTime. Other values are written as text with French format settings,
            // numbers included.
            if (FamilyOf(fields[f].DataType) == TFieldFamily::DateTime) {
                AppendJsonString(json, foundation::DateTimeToISO8601Text(value.ToDateTimeOr({})));
            } else {
                AppendJsonString(json, value.ToText(settings));
            }
        }
        json += '}';
    }
    // The loop reads cells by row number; the current row is placed on the last one here, and an
    // empty table is left alone.
    if (count > 0) {
        Last();
    }
    return json + "]";
}

std::string TQDMemoryTable::ToTzJsonManual(const std::string& aNomTable)
{
    std::string json = "{\"NomTable\":";
    AppendJsonString(json, aNomTable);
    // The array is already JSON and is inserted as it is; passing it through AppendJsonString
    // would turn it into one long string.
    return json + ",\"Valeur\":" + ToJSONManual() + "}";
}

void TQDMemoryTable::SortOn(const std::string& fieldNames)
{
    SetIndexFieldNames(IndexOrderOf(fieldNames));
}

void TQDMemoryTable::SetOrderClause(const std::string& clause)
{
    // The clause is kept as given for GetOrderClause, while the sort goes through two notations:
    // "Nom, Prenom desc" becomes "Nom;Prenom:D", then "Nom,Prenom DESC".
    FOrderClause = clause;
    SortOn(SortFieldsOf(clause));
}

bool TQDMemoryTable::AllerA(const std::string& champ, const Value& valeur)
{
    return LocateIgnoringCase(champ, valeur);
}

TDBFileProvider& TQDMemoryTable::GetFileProvider() const
{
    if (!FQDConnection) {
        throw EQDConnection("La connexion n'est pas définie");
    }
    return FQDConnection->FileProvider();
}

TQDCustomDataSet* TQDMemoryTable::GetMasterDataSource() const
{
    throw foundation::Error("a faire");
}

void TQDMemoryTable::SetMasterDataSource(TQDCustomDataSet*)
{
    throw foundation::Error("a faire");
}

std::string TQDMemoryTable::GetLinkedFields() const
{
    throw foundation::Error("a faire");
}

void TQDMemoryTable::SetLinkedFields(const std::string&)
{
    throw foundation::Error("a faire");
}

// The importer is reused between runs, so each of these settings is assigned again and none is
// carried over from the last load. The source, file or text, must have been set by the caller.
void TQDLoadFromCSV::Run(TQDCustomDataSet& dataSet, bool effaceDoublonIndex, bool autoStructure,
                         const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                         TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent)
{
    FError = nullptr;
    FImport.DataSet = &dataSet;
    FImport.GereDoublonIndex = effaceDoublonIndex;
    FImport.AutoCreerChamp = autoStructure;
    FImport.FormatLectureCSVDate = formatReadCSVDate;
    FImport.OnFieldValue = std::move(fieldValueEvent);
    FImport.OnBeforePostData = std::move(beforePostDataEvent);
    try {
        FImport.Execute();
    } catch (...) {
        FError = std::current_exception();
    }
}

void TQDLoadFromCSV::RunMem(TQDMemoryTable& memTable, bool effaceDoublonIndex, bool autoStructure,
                            const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                            TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent)
{
    // Taken before the import, which may add fields as well as rows.
    const auto shape = memTable.CurrentShape();
    Run(memTable, effaceDoublonIndex, autoStructure, formatReadCSVDate, std::move(fieldValueEvent),
        std::move(beforePostDataEvent));
    if (FError) {
        memTable.RestoreShape(shape);
    }
}

void TQDLoadFromCSV::ExecuteMem(TQDMemoryTable& memTable, const std::string& fichierCSV, bool autoStructure,
                                const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                                TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent,
                                bool effaceDoublonIndex)
{
    // Set on every call, because an earlier ExecuteTexte on the same loader leaves it true.
    FImport.UseTexte = false;
    FImport.FileName = fichierCSV;
    RunMem(memTable, effaceDoublonIndex, autoStructure, formatReadCSVDate, std::move(fieldValueEvent),
           std::move(beforePostDataEvent));
}

// Unlike the memory table loads, this one takes nothing back: after an error, the dataset is left
// as the import left it.
void TQDLoadFromCSV::ExecuteDataSet(TQDCustomDataSet& dataSet, const std::string& fichierCSV,
                                    bool autoStructure, const std::string& formatReadCSVDate,
                                    TOnFieldValue fieldValueEvent,
                                    TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent,
                                    bool effaceDoublonIndex)
{
    FImport.UseTexte = false;
    FImport.FileName = fichierCSV;
    Run(dataSet, effaceDoublonIndex, autoStructure, formatReadCSVDate, std::move(fieldValueEvent),
        std::move(beforePostDataEvent));
}

void TQDLoadFromCSV::ExecuteTexte(TQDMemoryTable& memTable, const std::string& unTexte, bool autoStructure,
                                  const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                                  TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent,
                                  bool effaceDoublonIndex)
{
    FImport.UseTexte = true;
    FImport.ChargeContenuParTexte = unTexte;
    RunMem(memTable, effaceDoublonIndex, autoStructure, formatReadCSVDate, std::move(fieldValueEvent),
           std::move(beforePostDataEvent));
}

// Transactions do nothing on the HTTP kind: the rows already written are deleted again.
void TQDLoadFromCSV::RemovePostedRows(TQDTable& target)
{
    if (!target.Active()) {
        return;
    }
    if (target.State() != TDataSetState::dsBrowse) {
        // The row being entered when the load failed was never posted, so it is dropped before the
        // IDs are gathered.
        target.Cancel();
    }
    // The dataset was opened without rows, so the ones found in it now are those this load posted.
    // Their IDs are gathered first and deleted in one call.
    std::vector<TID> ids;
    for (target.First(); !target.Eof(); target.Next()) {
        ids.push_back(target.FieldValue("ID").ToInt64());
    }
    DeleteRowsByID(*OrmRoleOf(FImport.Connection), target.TableName(), ids);
}

void TQDLoadFromCSV::ExecuteTable(const std::string& table, const std::string& fichierCSV)
{
    FImport.UseTexte = false;
    FImport.FileName = fichierCSV;
    FImport.TableName = table;
    FError = nullptr;
    try {
        if (!FImport.Connection) {
            throw EImportCSV_SQLException("La connexion n'est pas définie");
        }
        // the name goes into the statements: only a table that the model knows
        const IOrmConnection* orm = OrmRoleOf(FImport.Connection);
        const TSQLModel* model = orm != nullptr ? orm->TableModel() : nullptr;
        const int index = model != nullptr ? model->GetTableIndex(table) : -1;
        // A connection without ORM role, one without model and an unknown table all end up at -1
        // and give the same error.
        if (index < 0) {
            throw EImportCSV_SQLException("La table " + table + " n'existe pas dans la base.");
        }
        TQDTable target;
        target.SetConnection(FImport.Connection);
        target.SetTableName(model->Props(static_cast<std::size_t>(index)).SQLTableName());
        target.SetWhereClause("1=0"); // the structure, no rows
        ConnectionTransaction transaction(*FImport.Connection);
        Run(target, false, false, {}, {}, {});
        if (!FError) {
            transaction.Commit();
            return;
        }
        // The deletion comes before the rollback and is done for every kind of connection. If it
        // throws, its error replaces that of the load.
        RemovePostedRows(target);
        transaction.Rollback();
    } catch (...) {
        FError = std::current_exception();
    }
}

void TQDLoadFromCSV::RaiseException()
{
    // The error is taken out before it is thrown, so a second call does nothing.
    if (auto error = std::exchange(FError, nullptr)) {
        std::rethrow_exception(error);
    }
}

} // namespace ardela::data
