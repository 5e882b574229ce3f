/*
 * Adds user-defined fields to datasets whose rows keep those fields as members of one JSON
 * document in the Data column. TTableWithPerso reads the definitions from one store and the
 * documents from another, adds a dataset field for each definition it accepts and fills the cells
 * by row ID. The table dataset also writes changed members back, in one transaction with the row,
 * while the view dataset builds its own SELECT and fills the fields for reading. SetTableName must
 * come before opening, since it finds the class on which the rest depends; for a table of another
 * class the datasets behave as plain ones.
 */
#include "data/connection/qd_table_with_perso.h"

#include "data/connection/orm_connection.h"
#include "data/datasets/qd_row_table.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/outside_json.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/date_time.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::data {

using foundation::SameText;
using foundation::Value;

namespace {

// WriteMembers also spells this column out inside its SQL text, so a new name must be changed
// there too.
constexpr const char* kFieldNameData = "Data";
// the size the text zones get
constexpr int kMemoSize = 65000;

bool IsDateType(TFieldType type)
{
    return type == TFieldType::ftDate || type == TFieldType::ftDateTime;
}

// The dataset field of a definition. Text fields take their text whole, in UTF-8: the
// definitions declare no width, and a cut would lose what another screen stored.
TQDFieldDef PersoFieldDef(const TSQLTableFormat& format)
{
    using enum TFieldType;
    const auto type = static_cast<TFieldType>(format.DataType);
    // Text kinds, and fields of unknown type, become ftString: memos and blobs with kMemoSize, the
    // others with size 0, meaning no declared width. Other types are kept as defined.
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
        return {format.FieldName, ftString, kMemoSize};
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftUnknown:
        return {format.FieldName, ftString, 0};
    default:
        return {format.FieldName, type, 0};
    }
}

// A member as the field shows it. A value that does not read as the field's type shows empty:
// one unreadable member must not keep the screen from opening, and it stays stored unchanged
// until the field is given a new value.
Value FieldValueOfMember(const nlohmann::json& member, TFieldType type)
{
    if (member.is_null()) {
        return Value::Null();
    }
    // Dates and times are read from ISO 8601 text alone: the number 45000 shows empty, and so does
    // a text that parses to the no-date value.
    if (IsDateType(type) || type == TFieldType::ftTime) {
        if (!member.is_string()) {
            return Value::Null();
        }
        const auto date = foundation::TryISO8601ToDateTime(member.get<std::string>());
        return date && !date->IsNoDate() ? Value(*date) : Value::Null();
    }
    // A member that is not a string shows its JSON text in a text field: true gives "true", and
    // the array [1,2] gives "[1,2]".
    if (FamilyOf(type) == TFieldFamily::Text) {
        return Value(member.is_string() ? member.get<std::string>() : member.dump());
    }
    // A scratch record holding the member under the name v lends its PersoGetValue conversion; a
    // value that cannot be turned into the field's type raises, and is shown empty.
    TSQLTableWithPerso row;
    row.Data.Document() = nlohmann::json{{"v", member}};
    try {
        return FieldValueOf(type, row.PersoGetValue("v"));
    } catch (const foundation::Error&) {
        return Value::Null();
    }
}

// The members are walked because JSON keys are matched exactly by a direct lookup, while field
// names are compared with SameText. The pointer returned points into the document and lasts no
// longer than it.
const nlohmann::json* FindMember(const nlohmann::json& document, const std::string& name)
{
    if (!document.is_object()) {
        return nullptr;
    }
    for (const auto& item : document.items()) {
        if (SameText(item.key(), name)) {
            return &item.value();
        }
    }
    return nullptr;
}

// A member name as a JSON path of SQLite: between double quotes, which the name may not hold.
std::string MemberPath(const std::string& name)
{
    if (name.empty() || name.find_first_of("\"\\") != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        throw EUtil_DB_SQL_Exception("Nom de champ personnalisé invalide : " + name);
    }
    return "$.\"" + name + "\"";
}

// Gives at least one item, which FilterFieldsList needs for its front(): an empty list gives one
// empty item. "ID, Nom" gives "ID" and "Nom"; a missing comma makes find return npos, which min
// brings back to the end of the text.
std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        items.push_back(foundation::Trim(list.substr(start, end - start)));
        start = end + 1;
    }
    return items;
}

} // namespace

Value PersoFieldValue(const nlohmann::json& aDocument, const std::string& aFieldName, TFieldType aType)
{
    const nlohmann::json* member = FindMember(aDocument, aFieldName);
    return member != nullptr ? FieldValueOfMember(*member, aType) : Value::Null();
}

TTableWithPerso::TTableWithPerso(TSQLRest& aRestFormat, TSQLRest* aRestData)
    : fSQLRestFormat(aRestFormat), FSQLRestData(aRestData)
{}

TTableWithPerso::~TTableWithPerso() = default;

std::string TTableWithPerso::TableName() const
{
    return FTable != nullptr ? TSQLRecord::SQLTableNameOf(*FTable) : std::string();
}

// The old class and the loaded fields are dropped first, so that an unknown name, a missing store
// or a class without a document leaves FTable null, not pointing at the previous table.
void TTableWithPerso::SetTableName(const std::string& aTableName)
{
    FTable = nullptr;
    ClosePersoJson();
    if (aTableName.empty() || FSQLRestData == nullptr) {
        return;
    }
    const int index = FSQLRestData->Model().GetTableIndex(aTableName);
    if (index < 0) {
        return;
    }
    const ClassDescriptor& table = FSQLRestData->Model().Props(static_cast<std::size_t>(index)).Table();
    if (table.InheritsFrom(TSQLTableWithPerso::StaticClass())) {
        FTable = &table;
    }
}

TSQLRest& TTableWithPerso::RestData() const
{
    if (FSQLRestData == nullptr) {
        throw EQDConnection("La connexion n'est pas définie");
    }
    return *FSQLRestData;
}

// Without a handler a field is accepted, and a handler that leaves allow untouched accepts it too.
bool TTableWithPerso::AllowField(const TSQLTableFormat& aField)
{
    bool allow = true;
    if (OnAllowField) {
        OnAllowField(*this, aField, allow);
    }
    return allow;
}

// Dereferences FTable: callers check it first.
std::vector<std::unique_ptr<TSQLRecord>> TTableWithPerso::Definitions() const
{
    auto rows = TSQLTableWithPerso::GetFieldNameList(fSQLRestFormat, *FTable);
    // that name is never a user field
    std::erase_if(rows, [](const auto& row) {
        return SameText(static_cast<const TSQLTableFormat&>(*row).FieldName, "numero");
    });
    return rows;
}

// Leaves the document column out of the row query, because the documents are loaded separately and
// shown as fields. Columns Nom, Data and Modified give "ID,Nom,Modified". The given list comes
// back unchanged when no class is set, or when it asks for Data itself.
std::string TTableWithPerso::GetFieldsListSQL(const std::string& aDefaultList) const
{
    if (FTable == nullptr || SameText(aDefaultList, kFieldNameData)) {
        return aDefaultList;
    }
    std::string list = "ID";
    for (const auto& column : TSQLRecordProperties::Of(*FTable).Columns()) {
        if (!SameText(column.Name(), kFieldNameData)) {
            list += "," + column.Name();
        }
    }
    return list;
}

// With no handler the list passes through. Otherwise the first item is kept without being asked
// about, and each later one stays if a definition bears its name and the handler accepts it. Here
// allow starts false, so the handler must set it, unlike in AllowField.
std::string TTableWithPerso::FilterFieldsList(const std::string& aList)
{
    if (!OnAllowField || FTable == nullptr) {
        return aList;
    }
    const auto definitions =
        fSQLRestFormat.RetrieveList(TSQLTableFormat::StaticClass(), "NomTable=?", {TableName()});
    std::vector<std::string> items = SplitList(aList);
    std::string kept = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) {
        const auto found = std::find_if(definitions.begin(), definitions.end(), [&](const auto& row) {
            return SameText(static_cast<const TSQLTableFormat&>(*row).FieldName, items[i]);
        });
        if (found == definitions.end()) {
            continue;
        }
        bool allow = false;
        OnAllowField(*this, static_cast<const TSQLTableFormat&>(**found), allow);
        if (allow) {
            kept += "," + items[i];
        }
    }
    return kept;
}

// Clearing loaded_ turns UpdatePersoJson and FillRows into no-ops until the next load.
void TTableWithPerso::ClosePersoJson()
{
    FFieldPersoList.clear();
    FDefault.clear();
    fieldOrder_.clear();
    FPersoData.clear();
    loaded_ = false;
}

void TTableWithPerso::LoadPersoJson(TQDRowTable& aRows)
{
    ClosePersoJson();
    if (FTable == nullptr) {
        return;
    }
    for (const auto& row : Definitions()) {
        const auto& format = static_cast<const TSQLTableFormat&>(*row);
        const std::string key = foundation::Majuscule(format.FieldName);
        // A real column wins over a definition of the same name, and the first of two definitions
        // wins over the second, so the dataset never gets two fields with one name.
        if (aRows.FindField(format.FieldName) >= 0 || FFieldPersoList.contains(key) || !AllowField(format)) {
            continue;
        }
        const TQDFieldDef def = PersoFieldDef(format);
        aRows.AddField(def);
        // Stores the type after PersoFieldDef's mapping, because FillRows must convert to what the
        // dataset field holds. The key is upper case for lookups; fieldOrder_ keeps the spelling
        // and order of the definitions.
        FFieldPersoList.emplace(key, def.DataType);
        FDefault.emplace(format.FieldName, TSQLTableWithPerso::PersoDefaultValue(format));
        fieldOrder_.push_back(format.FieldName);
    }
    // Must be set before the two calls below, which do nothing while it is false.
    loaded_ = true;
    UpdatePersoJson();
    FillRows(aRows);
}

// Reads the documents of the whole table again, with no condition, so the map may hold rows that
// the dataset's own filter leaves out. The cells do not change until FillRows runs.
bool TTableWithPerso::UpdatePersoJson()
{
    if (!loaded_) {
        return false;
    }
    FPersoData.clear();
    for (auto& row : RestData().RetrieveList(*FTable, {}, {}, kFieldNameData)) {
        auto& record = static_cast<TSQLTableWithPerso&>(*row);
        FPersoData.emplace(record.ID, std::move(record.Data));
    }
    return true;
}

// Matches rows to documents by ID, so a dataset without an ID field is left as it is. A row with
// no document gets Null in its user-defined cells, which also wipes values from an earlier fill.
void TTableWithPerso::FillRows(TQDRowTable& aRows) const
{
    const int idField = aRows.FindField("ID");
    if (!loaded_ || idField < 0 || fieldOrder_.empty()) {
        return;
    }
    std::vector<std::pair<int, TFieldType>> fields;
    // Positions and types are looked up once, before the loop over the rows.
    for (const auto& name : fieldOrder_) {
        fields.emplace_back(aRows.FindField(name), FFieldPersoList.at(foundation::Majuscule(name)));
    }
    for (int r = 0; r < aRows.RowCount(); ++r) {
        std::vector<Value> cells = aRows.Row(r).ToVector();
        const auto document = FPersoData.find(cells[static_cast<std::size_t>(idField)].ToInt64Or(0));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            cells[static_cast<std::size_t>(fields[i].first)] =
                document != FPersoData.end()
                    ? PersoFieldValue(document->second.Document(), fieldOrder_[i], fields[i].second)
                    : Value::Null();
        }
        aRows.ReplaceRow(r, std::move(cells));
    }
}

// Gives the member in its own type, not converted to the field's type as PersoFieldValue does, and
// reads the loaded documents without asking the store. An unknown ID, an absent member and a JSON
// null all give an empty value.
Value TTableWithPerso::GetFieldValue(const std::string& aFieldName, TID aId) const
{
    const auto document = FPersoData.find(aId);
    if (aId <= 0 || document == FPersoData.end()) {
        return {};
    }
    const nlohmann::json* member = FindMember(document->second.Document(), aFieldName);
    if (member == nullptr || member->is_null()) {
        return {};
    }
    TSQLTableWithPerso row;
    row.Data.Document() = nlohmann::json{{"v", *member}};
    return row.PersoGetValue("v");
}

bool TTableWithPerso::IsPersoField(const std::string& aFieldName) const
{
    return FFieldPersoList.contains(foundation::Majuscule(aFieldName));
}

void TTableWithPerso::WriteMembers(TID aId, const std::vector<std::pair<std::string, Value>>& aMembers)
{
    if (FTable == nullptr || aMembers.empty()) {
        return;
    }
    TSQLRest& rest = RestData();
    // The stored document gives the members' names as it spells them, and must be an object.
    const auto stored = rest.RetrieveList(*FTable, "ID=?", {aId}, kFieldNameData);
    if (stored.empty()) {
        throw EUtil_DB_SQL_Exception("L'enregistrement " + std::to_string(aId) + " de " + TableName() +
                                     " n'existe plus");
    }
    const nlohmann::json& document = static_cast<const TSQLTableWithPerso&>(*stored.front()).Data.Document();
    // An array or a plain value cannot take named members, so the write stops before touching it.
    // A null document is accepted: the statement starts it as {}.
    if (!document.is_null() && !document.is_object()) {
        throw EUtil_DB_SQL_Exception("Les champs personnalisés de l'enregistrement " + std::to_string(aId) +
                                     " de " + TableName() + " sont illisibles");
    }
    // One statement sets the members: a change that another user makes meanwhile to another
    // member of the row is kept. Its values travel bound.
    std::string sql = "UPDATE " + TableName() + " SET " + kFieldNameData +
                      "=json_set(CASE WHEN Data IS NULL OR Data IN ('','null') THEN '{}' ELSE Data END";
    for (const auto& [name, value] : aMembers) {
        // SQLite matches JSON keys exactly: writing Poids where the document has poids would add a
        // second member. The stored spelling is therefore reused, and the given name serves for a
        // member that is new.
        std::string spelt = name;
        if (document.is_object()) {
            for (const auto& item : document.items()) {
                if (SameText(item.key(), name)) {
                    spelt = item.key();
                }
            }
        }
        // dump refuses text that is not valid UTF-8; the error is turned into one that names the
        // field.
        std::string text;
        try {
            text = TSQLTableWithPerso::PersoJsonOf(value).dump();
        } catch (const nlohmann::json::exception&) {
            throw EUtil_DB_SQL_Exception("Le texte du champ " + name + " n'est pas de l'UTF-8 valide");
        }
        // For a member poids whose value dumps as 12, the pair added is the path $."poids" and
        // json of 12. Without json() SQLite would store the text "12" and not the number.
        sql += "," + SqlPlaceholders::InlineText(MemberPath(spelt)) + ",json(" +
               SqlPlaceholders::InlineText(text) + ")";
    }
    sql += ") WHERE ID=:(" + std::to_string(aId) + "):";
    rest.Execute(sql);
    // the stamps and the version of the row, that replicas follow
    auto stamp = TSQLRecord::CreateOf(*FTable);
    // The record is blank but for its ID; naming Modified alone keeps its other empty fields out
    // of the update.
    stamp->ID = aId;
    rest.Update(*stamp, {"Modified"});
}

// The data client is taken here, at construction. If the connection has none yet, FPersoTable
// holds null and SetTableName finds no class.
TQDTableWithPerso::TQDTableWithPerso(TQDConnectionCustom& aConnection, TSQLRest& aRestFormat)
    : FPersoTable(aRestFormat, OrmRoleOf(&aConnection)->RestClient())
{
    SetConnection(&aConnection);
}

void TQDTableWithPerso::SetTableName(const std::string& name)
{
    // Comes first so that a field list asked for while the base class takes the name already fits
    // the new table.
    FPersoTable.SetTableName(name);
    TQDTable::SetTableName(name);
}

std::string TQDTableWithPerso::GetChampsSQL() const
{
    // The cast is needed because the filter hands the object to a handler as non-const.
    return const_cast<TTableWithPerso&>(FPersoTable)
        .FilterFieldsList(FPersoTable.GetFieldsListSQL(TQDTable::GetChampsSQL()));
}

// The fields of the previous opening are forgotten first, and the new ones are added after the
// base has filled Rows(), since loading checks the columns present and then fills the rows.
void TQDTableWithPerso::InternalOpen()
{
    FPersoTable.ClosePersoJson();
    TQDTable::InternalOpen();
    FPersoTable.LoadPersoJson(Rows());
}

void TQDTableWithPerso::InternalChangeBegun()
{
    TQDTable::InternalChangeBegun();
    if (State() != TDataSetState::dsInsert) {
        return;
    }
    // Defaults go into new rows and not into edited ones. Being set as field values, they reach
    // InternalPost like typed ones and are stored with the row.
    for (const auto& [name, value] : FPersoTable.Defaults()) {
        if (!value.HoldsNoValue()) {
            SetFieldValue(name, value);
        }
    }
}

// Collects the members to write, then saves row and document together. An insert takes the fields
// that hold a value; an edit takes those that differ from their old value, so emptying a field is
// written as well. With no such member the plain post is enough and no transaction is opened here.
void TQDTableWithPerso::InternalPost(bool inserting, std::vector<Value>& row)
{
    std::vector<std::pair<std::string, Value>> members;
    for (const auto& name : FPersoTable.PersoFieldNames()) {
        const int field = FieldIndex(name);
        const Value& value = row[static_cast<std::size_t>(field)];
        if (inserting ? !value.HoldsNoValue() : !(value == OldValue(field))) {
            members.emplace_back(name, value);
        }
    }
    if (members.empty()) {
        TQDTable::InternalPost(inserting, row);
        return;
    }
    // A function and not a stored number, because on an insert the ID is in the row only after the
    // base class has posted it.
    const auto id = [&] { return row[static_cast<std::size_t>(FieldIndex("ID"))].ToInt64Or(0); };
    TScopedTransaction transaction(*Orm().RestClient());
    if (!inserting) {
        FPersoTable.WriteMembers(id(), members);
    }
    TQDTable::InternalPost(inserting, row);
    if (inserting) {
        // the row exists now: its document goes to its new ID
        try {
            FPersoTable.WriteMembers(id(), members);
        } catch (const foundation::Error&) {
            // A store without transactions keeps the new row: it goes again, so that the
            // dataset, still inserting, adds it anew at the next post.
            if (!transaction.Covered()) {
                Orm().RestClient()->Delete(*TableClass(), id());
                row[static_cast<std::size_t>(FieldIndex("ID"))] = Value::Null();
            }
            throw;
        }
    }
    // The documents are read again after the commit, so the map holds what was stored. The cells
    // wait for InternalAfterPost, which refill_ triggers.
    transaction.Commit();
    FPersoTable.UpdatePersoJson();
    refill_ = true;
}

// The refill waits until the base class has finished with the posted row, and Resync then shows
// the new cells without leaving the current row. Clearing refill_ first makes it run once per
// post.
void TQDTableWithPerso::InternalAfterPost(bool inserted)
{
    TQDTable::InternalAfterPost(inserted);
    if (refill_) {
        refill_ = false;
        FPersoTable.FillRows(Rows());
        Resync(CurrentRow());
    }
}

TQDVueWithPerso::TQDVueWithPerso(TQDConnectionCustom& aConnection, TSQLRest& aRestFormat)
    : FPersoTable(aRestFormat, OrmRoleOf(&aConnection)->RestClient())
{
    SetConnection(&aConnection);
}

// An unchanged name returns early, as in the clause setters, so the SQL is not set again for
// nothing. FPersoTable must have the name before MakeSQL asks it for the columns.
void TQDVueWithPerso::SetTableName(const std::string& name)
{
    if (name == FTableName) {
        return;
    }
    FTableName = name;
    FPersoTable.SetTableName(name);
    MakeSQL();
}

void TQDVueWithPerso::SetWhereClause(const std::string& value)
{
    if (value == FWhereClause) {
        return;
    }
    FWhereClause = value;
    MakeSQL();
}

void TQDVueWithPerso::SetOrderClause(const std::string& clause)
{
    if (clause == FOrderClause) {
        return;
    }
    FOrderClause = clause;
    MakeSQL();
}

// Clauses are given without their keyword and skipped when blank. Table T with the columns Nom and
// Data, where clause Nom='A' and order clause Nom give "SELECT ID,Nom FROM T WHERE Nom='A' ORDER
// BY Nom". A table without user-defined fields is read with *, and an empty name empties the SQL.
void TQDVueWithPerso::MakeSQL()
{
    if (FTableName.empty()) {
        SetSQL({});
        return;
    }
    std::string sql = "SELECT " + FPersoTable.GetFieldsListSQL("*") + " FROM " + FTableName;
    if (!IsTrimmedEmpty(FWhereClause)) {
        sql += " WHERE " + FWhereClause;
    }
    if (!IsTrimmedEmpty(FOrderClause)) {
        sql += " ORDER BY " + FOrderClause;
    }
    SetSQL(sql);
}

// Keeps the same order as the table dataset: forget, open, then load into the rows just read.
void TQDVueWithPerso::InternalOpen()
{
    FPersoTable.ClosePersoJson();
    TQDVue::InternalOpen();
    FPersoTable.LoadPersoJson(Rows());
}

} // namespace ardela::data
