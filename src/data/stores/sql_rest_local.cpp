/*
 * Reads and writes the model's records in an SQLite base opened directly by this process, turning
 * record calls into prepared SQL. CreateMissingTables comes before the first write: it brings the
 * schema up to the model and then reads the highest version number into versionMax_, from which
 * stamped writes and deletion notes take their numbers. A write goes from a record to a Row of
 * column positions and values, is stamped with time and version, bound and stepped; a read goes
 * through Query, then Fill. BatchSend takes the same road but groups similar additions into
 * multi-row INSERTs. Statements come from the connection's cache, so each method resets its
 * statement when done.
 */
#include "data/stores/sql_rest_local.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/json_result_table.h"
#include "data/orm/sql_table_indexes.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/date_time.h"
#include "foundation/text/text_case.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace ardela::data {

using foundation::PropertyType;
using foundation::Value;

namespace {

constexpr std::string_view kTableDeleted = "TableDeleted";

std::vector<SqlValue> SqlValuesOf(const std::vector<Value>& values)
{
    std::vector<SqlValue> out;
    out.reserve(values.size());
    for (const auto& value : values) {
        out.push_back(SqlFromValue(value));
    }
    return out;
}

// Cuts a comma-separated list into names without surrounding spaces; empty parts are dropped, so
// "A, B ,," gives "A" and "B". For a part made of spaces, the first search finds nothing and the
// min() removes the whole part; the second search on the emptied text then wraps round to 0 and
// removes nothing more.
std::vector<std::string> SplitFields(std::string_view fields)
{
    std::vector<std::string> names;
    while (!fields.empty()) {
        const auto comma = fields.find(',');
        std::string_view name = fields.substr(0, comma);
        fields = comma == std::string_view::npos ? std::string_view() : fields.substr(comma + 1);
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        name.remove_suffix(name.size() - (name.find_last_not_of(' ') + 1));
        if (!name.empty()) {
            names.emplace_back(name);
        }
    }
    return names;
}

// An empty condition gives no WHERE at all, so the query then reaches every row of the table.
std::string WhereText(const std::string& where)
{
    return where.empty() ? std::string() : " WHERE " + where;
}

} // namespace

TSQLRestLocal::TSQLRestLocal(const std::string& path, std::shared_ptr<const TSQLModel> model, bool mustExist)
    : TSQLRest(std::move(model)), db_(path, mustExist)
{}

// Tables are compared with the list read before the transaction, without regard to case. An absent
// table that the model says not to create is skipped whole, with its indexes and year columns. For
// an existing table only missing columns are added; nothing is dropped or retyped.
void TSQLRestLocal::CreateMissingTables()
{
    const auto existing = db_.TableNames();
    const auto exists = [&](const std::string& name) {
        return std::any_of(existing.begin(), existing.end(),
                           [&](const std::string& e) { return foundation::SameText(e, name); });
    };
    // The messages about doubles belong to one run: without this, a second call would report the
    // same tables twice.
    enDouble_.clear();
    SqliteTransaction transaction(db_);
    for (std::size_t t = 0; t < Model().TablesCount(); ++t) {
        const auto& props = Model().Props(t);
        if (!exists(props.SQLTableName())) {
            if (Model().NoCreateMissingTable(t)) {
                continue;
            }
            db_.ExecuteScript(props.CreateTableSQL());
        } else {
            const auto columns = db_.ColumnNames(props.SQLTableName());
            for (const auto& column : props.Columns()) {
                if (std::none_of(columns.begin(), columns.end(), [&](const std::string& c) {
                        return foundation::SameText(c, column.Name());
                    })) {
                    db_.ExecuteScript("ALTER TABLE " + props.SQLTableName() + " ADD COLUMN " +
                                      column.SQLDeclaration());
                }
            }
        }
        // Indexes come after the columns, since an index may name a column that was only just
        // added.
        CreateIndexes(t);
        // The year that begins finds its columns, and those of the next one for the receipts
        // made ahead.
        AssureColonnesAnnuelles(props.Table(), foundation::YearOf(foundation::Now()) + 1);
    }
    transaction.Commit();
    // Statements prepared before the schema changed are dropped here, before anything reads the
    // new columns.
    db_.FlushStatementCache();
    // Comes last because the query for the highest version names the version columns, which the
    // loop above may have just added.
    ReadVersionMax();
}

// Finds the latest year among the columns the model declares for the table, then adds one column
// for each later year up to Annee that the base lacks. With a last declared year of 2024 and Annee
// at 2026, it adds 2025 and 2026. A table without year columns, or a year already declared,
// changes nothing.
void TSQLRestLocal::AssureColonnesAnnuelles(const ClassDescriptor& table, int Annee)
{
    const auto& props = Model().Props(table);
    const std::string prefixe = TSQLTableIndexes::AnnuellesOf(table);
    const TSQLColumn* derniere = nullptr;
    int anneeDeclaree = 0;
    for (const auto& column : props.Columns()) {
        if (const int annee = TSQLTableIndexes::AnneeDeColonne(prefixe, column.Name());
            annee > anneeDeclaree) {
            anneeDeclaree = annee;
            derniere = &column;
        }
    }
    if (derniere == nullptr || Annee <= anneeDeclaree) {
        return;
    }
    // The declaration starts with the column's name, so what follows it is the type with its
    // leading space, ready to be put behind the new name. The added years thus have the type of
    // the last declared one.
    const std::string type = derniere->SQLDeclaration().substr(derniere->Name().size());
    const auto columns = db_.ColumnNames(props.SQLTableName());
    SqliteTransaction transaction(db_);
    bool ajout = false;
    for (int annee = anneeDeclaree + 1; annee <= Annee; ++annee) {
        const std::string nom = TSQLTableIndexes::ColonneAnnuelle(prefixe, annee);
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const std::string& c) { return foundation::SameText(c, nom); })) {
            db_.ExecuteScript("ALTER TABLE " + props.SQLTableName() + " ADD COLUMN " + nom + type);
            ajout = true;
        }
    }
    transaction.Commit();
    // The cache is kept when no column was added, the usual case once the year's columns exist.
    if (ajout) {
        db_.FlushStatementCache();
    }
}

// An index with a query for doubles is checked only while sqlite_master does not know its name. If
// a double is found, the message goes to enDouble_ and the index is left out; being still absent,
// it is tried again at the next call and made once the values are corrected.
void TSQLRestLocal::CreateIndexes(std::size_t tableIndex)
{
    const auto& props = Model().Props(tableIndex);
    for (const auto& index : props.CreateIndexSQL()) {
        // A base written before the index may hold a value twice: it stays as it is, and says so.
        if (!index.Doublons.empty() &&
            !db_.ValueOf("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", {index.Name})) {
            if (const auto doublon = db_.ValueOf(index.Doublons)) {
                // A double that is not text still blocks the index; the message then shows empty
                // parentheses.
                const auto* texte = std::get_if<std::string>(&*doublon);
                const std::string valeurs = texte != nullptr ? *texte : std::string();
                enDouble_.push_back(
                    "La table " + props.SQLTableName() + " contient plusieurs fois les mêmes " +
                    index.Columns + " (" + valeurs +
                    ") : rien n'a été modifié, mais ces numéros ne seront protégés contre les "
                    "doublons qu'une fois corrigés.");
                continue;
            }
        }
        db_.ExecuteScript(index.SQL);
    }
}

// Restarts the counter from the base: the largest number among the version columns and the IDs of
// TableDeleted. With 40 in a table and 42 in TableDeleted, the next write gets 43. Leaving out the
// deletions could give the same number twice, and a replica that follows versions would miss a
// change.
void TSQLRestLocal::ReadVersionMax()
{
    versionMax_ = 0;
    const auto tables = db_.TableNames();
    for (std::size_t t = 0; t < Model().TablesCount(); ++t) {
        const auto& props = Model().Props(t);
        const bool present = std::any_of(tables.begin(), tables.end(), [&](const std::string& name) {
            return foundation::SameText(name, props.SQLTableName());
        });
        if (present && (props.VersionColumn() != nullptr || props.SQLTableName() == kTableDeleted)) {
            const std::string column =
                props.VersionColumn() != nullptr ? props.VersionColumn()->Name() : "ID";
            const auto max = db_.ValueOf("SELECT max(" + column + ") FROM " + props.SQLTableName());
            // max() over an empty table is NULL, which is no integer and leaves the counter as it
            // is.
            if (max && std::holds_alternative<std::int64_t>(*max)) {
                versionMax_ = std::max(versionMax_, std::get<std::int64_t>(*max));
            }
        }
    }
}

// Turns the model's negative answer into an exception, so that callers can use the result as an
// index without a test.
std::size_t TSQLRestLocal::TableIndexOf(const ClassDescriptor& table) const
{
    const int index = Model().GetTableIndex(table);
    if (index < 0) {
        throw EQDConnection("La table \"" + TSQLRecord::SQLTableNameOf(table) +
                            "\" n'existe pas dans le modèle");
    }
    return static_cast<std::size_t>(index);
}

// values[i] belongs to columns[i]: the positions are chosen first and the values read in that
// order. Stamp and BindRow rely on this pairing.
TSQLRestLocal::Row TSQLRestLocal::RowOf(const TSQLRecord& record, const TSQLRecordProperties& props,
                                        const std::vector<std::string>& fields, bool withBlobs) const
{
    Row row{props.ColumnPositions(fields, withBlobs), {}};
    row.values = props.SqlValuesOf(record, row.columns);
    return row;
}

std::string TSQLRestLocal::StampText()
{
    return foundation::DateTimeToISO8601Text(ServerTimestamp());
}

// Finds the stamp columns in the list, or appends them, and returns their places in that list, not
// in the table. For an addition with columns {3,4}, where created is 1, modified 2 and version 5,
// the list becomes {3,4,1,2,5} and the places 2, 3 and 4. On an update the created place stays
// unset, so a created column already listed is written with the record's own value.
TSQLRestLocal::StampPlaces TSQLRestLocal::PlaceStamps(const TSQLRecordProperties& props, bool adding,
                                                      std::vector<std::size_t>& columns)
{
    const auto indexOf = [&](const TSQLColumn& column) {
        const auto position = props.PositionOf(column);
        const auto found = std::find(columns.begin(), columns.end(), position);
        if (found != columns.end()) {
            return static_cast<std::size_t>(found - columns.begin());
        }
        columns.push_back(position);
        return columns.size() - 1;
    };
    StampPlaces places;
    if (props.IsTimed()) {
        if (adding) {
            places.created = indexOf(*props.CreatedColumn());
        }
        places.modified = indexOf(*props.ModifiedColumn());
    }
    if (props.VersionColumn() != nullptr) {
        places.version = indexOf(*props.VersionColumn());
    }
    return places;
}

// The time is kept once in row.stamp and not in the values; callers hold `now` in a local through
// the last use of the row. The version takes the next number at once, so a write that fails
// afterwards leaves a gap in the numbering, which does no harm to its order.
void TSQLRestLocal::Stamp(const TSQLRecordProperties& props, bool adding, Row& row, const std::string& now)
{
    const StampPlaces places = PlaceStamps(props, adding, row.columns);
    // Makes an empty slot for each column PlaceStamps appended, so that values and columns keep
    // the same length.
    row.values.resize(row.columns.size());
    row.created = places.created;
    row.modified = places.modified;
    if (props.IsTimed()) {
        row.stamp = now;
    }
    if (places.version != std::string::npos) {
        row.values[places.version] = ++versionMax_;
    }
}

// Gives the record the stamps just written. Without the new version, a second Update of the same
// object would be refused by RefuseCopiePerimee as an outdated copy.
void TSQLRestLocal::CopyStamps(const TSQLRecordProperties& props, const Row& row, TSQLRecord& record) const
{
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        const auto& column = props.Columns()[row.columns[i]];
        if (i == row.created || i == row.modified) {
            column.FromSql(record, std::string(row.stamp));
        } else if (&column == props.VersionColumn()) {
            column.FromSql(record, row.values[i]);
        }
    }
}

// Binds the row's values to consecutive parameters from `position`. The slots of the created and
// modified columns hold nothing useful, so row.stamp is bound in their place.
void TSQLRestLocal::BindRow(SqliteStatement& statement, int position, const Row& row)
{
    for (std::size_t i = 0; i < row.values.size(); ++i, ++position) {
        if (i == row.created || i == row.modified) {
            statement.BindText(position, row.stamp, true);
        } else {
            statement.Bind(position, row.values[i], true);
        }
    }
}

// Keeps the text of the last INSERT, since additions often repeat the same table and columns. With
// an ID and columns A and B it ends in (ID,A,B) VALUES (?,?,?); with neither ID nor columns it
// uses DEFAULT VALUES, as SQLite accepts no empty column list. The reference is to a member that
// the next differing call overwrites.
const std::string& TSQLRestLocal::InsertSQL(std::size_t table, const std::vector<std::size_t>& columns,
                                            bool forcedID)
{
    if (!lastInsert_.sql.empty() && lastInsert_.table == table && lastInsert_.forcedID == forcedID &&
        lastInsert_.columns == columns) {
        return lastInsert_.sql;
    }
    const auto& props = Model().Props(table);
    std::string names = forcedID ? "ID" : "";
    std::string marks = forcedID ? "?" : "";
    for (const std::size_t c : columns) {
        names += (names.empty() ? "" : ",") + props.Columns()[c].Name();
        marks += marks.empty() ? "?" : ",?";
    }
    lastInsert_ = {table, columns, forcedID,
                   names.empty()
                       ? "INSERT INTO " + props.SQLTableName() + " DEFAULT VALUES"
                       : "INSERT INTO " + props.SQLTableName() + " (" + names + ") VALUES (" + marks + ")"};
    return lastInsert_.sql;
}

// A forcedID of 0 lets SQLite choose the ID. Otherwise the ID is parameter 1 and the row's values
// start at 2, in the order InsertSQL writes the names.
TID TSQLRestLocal::Insert(std::size_t table, const Row& row, TID forcedID)
{
    auto& statement = db_.Prepared(InsertSQL(table, row.columns, forcedID != 0));
    if (forcedID != 0) {
        statement.Bind(1, forcedID);
    }
    BindRow(statement, forcedID != 0 ? 2 : 1, row);
    statement.Step();
    statement.Reset();
    return db_.LastInsertRowId();
}

void TSQLRestLocal::UpdateRow(std::size_t table, const Row& row, TID id)
{
    const auto& props = Model().Props(table);
    std::string sets;
    for (const std::size_t c : row.columns) {
        sets += (sets.empty() ? "" : ",") + props.Columns()[c].Name() + "=?";
    }
    auto& statement = db_.Prepared("UPDATE " + props.SQLTableName() + " SET " + sets + " WHERE ID=?");
    BindRow(statement, 1, row);
    statement.Bind(static_cast<int>(row.values.size()) + 1, id);
    statement.Step();
    statement.Reset();
    // SQLite counts a matched row as changed even when its values stay the same, so 0 means that
    // no row has this ID. The count is that of the last write on the connection and must be read
    // before another one.
    if (sqlite3_changes(db_.Handle()) == 0) {
        throw EQDConnection("Enregistrement " + std::to_string(id) + " introuvable dans la table " +
                            props.SQLTableName());
    }
}

// Deletes the row, notes it for replicas if its table is versioned, then deletes the rows that
// refer to it through the model's cascades, to any depth. The row goes before its dependents, so a
// cycle of references ends: coming back to it deletes nothing and returns false.
bool TSQLRestLocal::DeleteRow(std::size_t table, TID id)
{
    const auto& props = Model().Props(table);
    if (db_.Execute("DELETE FROM " + props.SQLTableName() + " WHERE ID=?", {id}) == 0) {
        return false;
    }
    if (props.VersionColumn() != nullptr) {
        NoteDeleted(table, id);
    }
    for (const auto& cascade : Model().CascadesOf(table)) {
        const auto& dependent = Model().Props(cascade.table);
        // The IDs are collected before the first deletion, so no cursor is open on the dependent
        // table while its rows go.
        const auto ids = db_.FirstColumnTexts(
            "SELECT ID FROM " + dependent.SQLTableName() + " WHERE " + cascade.column->Name() + "=?", {id});
        for (const auto& dependentID : ids) {
            DeleteRow(cascade.table, std::stoll(dependentID));
        }
    }
    return true;
}

// A replica learns of deleted rows from TableDeleted: the ID is the version of the deletion,
// `Deleted` the table's position (above bit 58) and the row's ID.
void TSQLRestLocal::NoteDeleted(std::size_t table, TID id)
{
    // A model without TableDeleted keeps no trace of deletions. For table position 2 and row 5,
    // `Deleted` is 2 * 2^58 + 5 = 576460752303423493. The ID comes from the same counter as the
    // row versions, so deletions and writes share one order.
    const int deletedTable = Model().GetTableIndex(kTableDeleted);
    if (deletedTable >= 0) {
        db_.Execute("INSERT INTO TableDeleted (ID, Deleted) VALUES (?,?)",
                    {++versionMax_, static_cast<std::int64_t>((static_cast<std::uint64_t>(table) << 58) |
                                                              static_cast<std::uint64_t>(id))});
    }
}

// Without sendData the row holds only its stamps, and the record's fields are neither computed nor
// written. With forceID the record's ID is used, unless it is 0, in which case SQLite chooses.
// Blobs are written here, unlike in Update.
TID TSQLRestLocal::Add(TSQLRecord& record, bool sendData, bool forceID)
{
    const std::size_t table = TableIndexOf(record.ClassType());
    const auto& props = Model().Props(table);
    if (sendData) {
        record.ComputeFieldsBeforeWrite(*this);
    }
    Row row = sendData ? RowOf(record, props, {}, true) : Row{};
    const std::string now = StampText();
    Stamp(props, true, row, now);
    record.ID = Insert(table, row, forceID ? record.ID : 0);
    CopyStamps(props, row, record);
    return record.ID;
}

// Compares the version in the record with the one in the base. A copy read at 12 when the base
// holds 15 is refused; an equal version passes, and so does a copy at 0 or without a number. A
// NULL in the base counts as 0. Tables without a version column are not checked.
void TSQLRestLocal::RefuseCopiePerimee(const TSQLRecordProperties& props, const TSQLRecord& record)
{
    const auto* version = props.VersionColumn();
    if (version == nullptr) {
        return;
    }
    const auto stocke = db_.ValueOf(
        "SELECT " + version->Name() + " FROM " + props.SQLTableName() + " WHERE ID=?", {record.ID});
    if (!stocke) {
        return; // the update itself reports the missing row
    }
    const auto* courant = std::get_if<std::int64_t>(&*stocke);
    const std::int64_t enBase = courant != nullptr ? *courant : 0;
    // another connection may have numbered further than this one knows
    versionMax_ = std::max(versionMax_, enBase);
    const auto lu = version->ToSql(record);
    const auto* copie = std::get_if<std::int64_t>(&lu);
    if (copie != nullptr && *copie > 0 && *copie != enBase) {
        throw EQDConnection("L'enregistrement " + std::to_string(record.ID) + " de la table " +
                                props.SQLTableName() +
                                " a été modifié par un autre utilisateur depuis que vous l'avez lu : "
                                "rechargez-le avant de l'enregistrer",
                            kCodeCopiePerimee);
    }
}

void TSQLRestLocal::Update(TSQLRecord& record, const std::vector<std::string>& fields)
{
    const std::size_t table = TableIndexOf(record.ClassType());
    const auto& props = Model().Props(table);
    // A copy read before another save of the row would undo that save without a word, whether
    // it writes the whole row or some of its columns (over HTTP the copy's version travels with
    // them); a row built by the program, without a version, is written as it is.
    SqliteTransaction transaction(db_);
    // The check and the write share one transaction, so that they act on the same state of the
    // row.
    RefuseCopiePerimee(props, record);
    record.ComputeFieldsBeforeWrite(*this);
    // Blob columns are left out: an update of the record does not touch them, and UpdateBlob
    // writes them.
    Row row = RowOf(record, props, fields, false);
    const std::string now = StampText();
    Stamp(props, false, row, now);
    UpdateRow(table, row, record.ID);
    transaction.Commit();
    // Done after the commit, so a write that fails leaves the record with its old version.
    CopyStamps(props, row, record);
}

// The transaction covers the row, its dependents and their notes in TableDeleted, so that they are
// stored together. A missing row gives false and no exception.
bool TSQLRestLocal::Delete(const ClassDescriptor& table, TID id)
{
    const std::size_t index = TableIndexOf(table);
    SqliteTransaction transaction(db_);
    const bool deleted = DeleteRow(index, id);
    transaction.Commit();
    return deleted;
}

std::vector<const TSQLColumn*> TSQLRestLocal::SelectedColumns(const TSQLRecordProperties& props,
                                                              const std::string& fields) const
{
    std::vector<const TSQLColumn*> columns;
    for (const std::size_t p : props.ColumnPositions(SplitFields(fields), false)) {
        columns.push_back(&props.Columns()[p]);
    }
    return columns;
}

// Column 0 is the ID and columns[c] is result column c + 1, the order SelectText writes. The list
// given here must be the one the SELECT was built from, or values would land in the wrong fields.
void TSQLRestLocal::Fill(const SqliteStatement& statement, const std::vector<const TSQLColumn*>& columns,
                         TSQLRecord& record) const
{
    record.ID = statement.ColumnInt64(0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c]->FromSql(record, statement.Column(static_cast<int>(c) + 1));
    }
}

// Returns a bound statement, not yet stepped, that belongs to the connection's cache. The caller
// must reset it after reading: a SELECT left half read keeps its read lock on the base.
SqliteStatement& TSQLRestLocal::Query(const std::string& sql, const std::vector<Value>& values)
{
    const auto bound = SqlPlaceholders::ToBound(sql, SqlValuesOf(values));
    auto& statement = db_.Prepared(bound.sql);
    statement.BindAll(bound.values);
    return statement;
}

bool TSQLRestLocal::Retrieve(TID id, TSQLRecord& record)
{
    return Retrieve("ID=?", {Value(id)}, record);
}

std::string TSQLRestLocal::SelectText(const TSQLRecordProperties& props,
                                      const std::vector<const TSQLColumn*>& columns)
{
    std::string select = "SELECT ID";
    for (const auto* column : columns) {
        select += ',';
        select += column->Name();
    }
    return select + " FROM " + props.SQLTableName();
}

// Keeps for each table the default column list and its SELECT text, built at the first use. They
// are rebuilt when the number of the model's columns changes, since the stored pointers and text
// describe the earlier list.
const TSQLRestLocal::Reading& TSQLRestLocal::ReadingOf(std::size_t table)
{
    if (readings_.size() <= table) {
        readings_.resize(Model().TablesCount());
    }
    const auto& props = Model().Props(table);
    auto& reading = readings_[table];
    if (reading.select.empty() || reading.known != props.Columns().size()) {
        reading.known = props.Columns().size();
        reading.columns = SelectedColumns(props, {});
        reading.select = SelectText(props, reading.columns);
    }
    return reading;
}

// The LIMIT follows the caller's text, so `where` may end with an ORDER BY that decides which row
// comes first. When nothing matches, the record is left untouched.
bool TSQLRestLocal::Retrieve(const std::string& where, const std::vector<Value>& values, TSQLRecord& record)
{
    const auto& reading = ReadingOf(TableIndexOf(record.ClassType()));
    auto& statement = Query(reading.select + WhereText(where) + " LIMIT 1", values);
    const bool found = statement.Step();
    if (found) {
        Fill(statement, reading.columns, record);
    }
    statement.Reset();
    return found;
}

std::vector<std::unique_ptr<TSQLRecord>> TSQLRestLocal::RetrieveList(const ClassDescriptor& table,
                                                                     const std::string& where,
                                                                     const std::vector<Value>& values,
                                                                     const std::string& fields)
{
    const std::size_t index = TableIndexOf(table);
    const auto& props = Model().Props(index);
    const auto columns = fields.empty() ? ReadingOf(index).columns : SelectedColumns(props, fields);
    auto& statement = Query(SelectText(props, columns) + WhereText(where), values);
    std::vector<std::unique_ptr<TSQLRecord>> records;
    while (statement.Step()) {
        auto record = TSQLRecord::CreateOf(table);
        Fill(statement, columns, *record);
        records.push_back(std::move(record));
    }
    statement.Reset();
    return records;
}

// Refuses a name the table does not have as well as a column that is not a blob. The SQL is then
// built with the column's own name and not with the caller's text.
const TSQLColumn& TSQLRestLocal::BlobColumn(const TSQLRecordProperties& props, const std::string& field) const
{
    const auto* column = props.Find(field);
    if (column == nullptr || !column->IsBlob()) {
        throw EQDConnection("Colonne blob " + field + " inconnue dans la table " + props.SQLTableName());
    }
    return *column;
}

foundation::Bytes TSQLRestLocal::RetrieveBlob(const ClassDescriptor& table, TID id, const std::string& field)
{
    const auto& props = Model().Props(TableIndexOf(table));
    const auto& column = BlobColumn(props, field);
    const auto value =
        db_.ValueOf("SELECT " + column.Name() + " FROM " + props.SQLTableName() + " WHERE ID=?", {id});
    if (!value) {
        throw EQDConnection("Enregistrement " + std::to_string(id) + " introuvable dans la table " +
                            props.SQLTableName());
    }
    // A row whose column is NULL gives empty bytes; only a missing row raises the exception above.
    const auto* blob = std::get_if<SqlBlob>(&*value);
    return blob != nullptr ? ToBytes(blob->bytes) : foundation::Bytes();
}

// Stamp adds the modification time and the version to the single blob column. On a versioned
// table, a record read before this call is therefore outdated for Update and must be read again.
void TSQLRestLocal::UpdateBlob(const ClassDescriptor& table, TID id, const std::string& field,
                               const foundation::Bytes& bytes)
{
    const std::size_t index = TableIndexOf(table);
    const auto& props = Model().Props(index);
    const auto& column = BlobColumn(props, field);
    Row row{{props.PositionOf(column)}, {SqlBlob{FromBytes(bytes)}}};
    const std::string now = StampText();
    Stamp(props, false, row, now);
    UpdateRow(index, row, id);
}

void TSQLRestLocal::Execute(const std::string& sql)
{
    auto& statement = Query(sql);
    // Rows the statement may return are dropped; stepping to the end makes sure it has run
    // completely.
    while (statement.Step()) {
    }
    statement.Reset();
}

std::string TSQLRestLocal::ExecuteJson(const std::string& sql, bool expanded)
{
    auto& statement = Query(sql);
    std::string json = JsonResultTable::Write(statement, expanded);
    statement.Reset();
    return json;
}

// No value means that the query gave no row; a row whose first column is NULL still gives a value.
std::optional<Value> TSQLRestLocal::OneFieldValue(const std::string& sql)
{
    auto& statement = Query(sql);
    std::optional<Value> value;
    if (statement.Step()) {
        value = ValueFromSql(statement.Column(0));
    }
    statement.Reset();
    return value;
}

// A query with more than one column is not stepped at all and gives the same answer as one without
// rows: no list.
std::optional<std::vector<Value>> TSQLRestLocal::OneFieldValues(const std::string& sql)
{
    auto& statement = Query(sql);
    std::vector<Value> values;
    if (statement.ColumnCount() == 1) {
        while (statement.Step()) {
            values.push_back(ValueFromSql(statement.Column(0)));
        }
    }
    statement.Reset();
    return values.empty() ? std::nullopt : std::optional<std::vector<Value>>(std::move(values));
}

namespace {

// Rows an INSERT of a batch carries at most; the rest of a run goes by halves, so that a few
// statement texts serve every length.
constexpr std::size_t kRowsPerInsert = 256;

// Tells whether an addition can share the INSERT of the first one: no ID of its own, the same
// table, and the same columns in the same order, since the values are bound by place.
bool AddsLike(const TSQLBatch::Operation& operation, const TSQLBatch::Operation& first)
{
    return operation.kind == TSQLBatch::Kind::Add && operation.id == 0 && operation.table == first.table &&
           operation.columns == first.columns;
}

} // namespace

// Inserts operations first to last - 1, which must all satisfy AddsLike with the first, and
// appends their IDs in order. With 41 as the largest ID, three rows get 42, 43 and 44; an empty
// table starts at 1. BatchSend calls it inside its transaction, so the largest ID read here still
// holds when the rows go in.
void TSQLRestLocal::InsertRun(std::vector<TSQLBatch::Operation>& operations, std::size_t first,
                              std::size_t last, const std::string& now, std::vector<TID>& added)
{
    const std::size_t table = operations[first].table;
    const auto& props = Model().Props(table);
    // The IDs SQLite would give, one above the largest in use, given here so that each row's is
    // known; near the largest ID SQLite picks them at random, one row at a time.
    const auto count = static_cast<std::int64_t>(last - first);
    const auto largest =
        count > 1 ? db_.ValueOf("SELECT max(ID) FROM " + props.SQLTableName()) : std::optional<SqlValue>();
    const auto* value = largest ? std::get_if<std::int64_t>(&*largest) : nullptr;
    // A single row gains nothing from grouping, so it skips the query for the largest ID. The
    // subtraction keeps the comparison itself from overflowing.
    if (count < 2 || (value != nullptr && *value > std::numeric_limits<std::int64_t>::max() - count)) {
        for (std::size_t i = first; i < last; ++i) {
            Row row{std::move(operations[i].columns), std::move(operations[i].values)};
            Stamp(props, true, row, now);
            added.push_back(Insert(table, row, 0));
        }
        return;
    }
    TID id = value != nullptr ? *value + 1 : 1;
    std::vector<std::size_t> columns = operations[first].columns;
    const StampPlaces places = PlaceStamps(props, true, columns);
    // One parameter more than the columns, for the ID.
    const std::size_t width = columns.size() + 1;
    const auto variables =
        static_cast<std::size_t>(sqlite3_limit(db_.Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    // SQLite limits the parameters of a statement; the -1 above reads that limit without changing
    // it. With 11 parameters per row and a limit of 999, a statement takes 90 rows.
    std::size_t rows = std::max<std::size_t>(1, std::min(kRowsPerInsert, variables / width));
    const std::string one = InsertSQL(table, columns, true);
    // Cuts the "(?,?,...)" group out of the one-row text, to repeat it for each further row.
    // Asking for the form with an ID rules out DEFAULT VALUES, which has no such group.
    const std::string group = one.substr(one.rfind(" VALUES ") + 8);
    for (std::size_t i = first; i < last;) {
        // From 256, a run of 300 goes as 256, 32, 8 and 4 rows. At least one row is left here, so
        // the halving stops at 1 or above.
        while (rows > last - i) {
            rows /= 2;
        }
        std::string sql = one;
        sql.reserve(one.size() + (rows - 1) * (group.size() + 1));
        for (std::size_t r = 1; r < rows; ++r) {
            sql += ',';
            sql += group;
        }
        auto& statement = db_.Prepared(sql);
        int position = 1;
        for (std::size_t r = 0; r < rows; ++r, ++i) {
            const auto& values = operations[i].values;
            added.push_back(id);
            statement.Bind(position++, id++);
            for (std::size_t c = 0; c < columns.size(); ++c, ++position) {
                // The stamps are tested before the values, because the batch may itself name a
                // stamp column and its value must not win. Columns beyond the given values were
                // appended by PlaceStamps.
                if (c == places.created || c == places.modified) {
                    statement.BindText(position, now, true);
                } else if (c == places.version) {
                    statement.Bind(position, ++versionMax_);
                } else if (c < values.size()) {
                    statement.Bind(position, values[c], true);
                } else {
                    statement.Bind(position, nullptr);
                }
            }
        }
        statement.Step();
        statement.Reset();
    }
}

// Runs the operations in their order under a single time stamp and returns the IDs of the
// additions; updates and deletions add nothing to the list. When AutomaticTransactionPerRow is
// set, groups already committed stay in the base if a later operation fails; at 0 the whole batch
// is one transaction.
std::vector<TID> TSQLRestLocal::BatchSend(TSQLBatch& batch)
{
    const std::string now = StampText();
    std::vector<TID> added;
    SqliteTransaction transaction(db_);
    std::size_t done = 0;
    const std::size_t perRow = batch.AutomaticTransactionPerRow();
    auto operations = batch.TakeOperations();
    for (std::size_t i = 0; i < operations.size();) {
        auto& operation = operations[i];
        std::size_t next = i + 1;
        if (operation.kind == TSQLBatch::Kind::Add && operation.id == 0) {
            // a run of additions stops where the batch commits
            const std::size_t end =
                perRow > 0 ? std::min(operations.size(), i + perRow - done % perRow) : operations.size();
            while (next < end && AddsLike(operations[next], operation)) {
                ++next;
            }
            InsertRun(operations, i, next, now, added);
        } else {
            const auto& props = Model().Props(operation.table);
            Row row{std::move(operation.columns), std::move(operation.values)};
            switch (operation.kind) {
            // An addition that brings its own ID goes alone, since InsertRun numbers its rows
            // itself.
            case TSQLBatch::Kind::Add:
                Stamp(props, true, row, now);
                added.push_back(Insert(operation.table, row, operation.id));
                break;
            case TSQLBatch::Kind::Update:
                Stamp(props, false, row, now);
                UpdateRow(operation.table, row, operation.id);
                break;
            case TSQLBatch::Kind::Delete:
                DeleteRow(operation.table, operation.id);
                break;
            }
        }
        done += next - i;
        i = next;
        if (perRow > 0 && done % perRow == 0) {
            transaction.CommitAndBegin();
        }
    }
    transaction.Commit();
    return added;
}

// The base is opened by this process, so this machine's clock is the reference, with no offset to
// apply.
foundation::TDateTime TSQLRestLocal::ServerTimestamp()
{
    return foundation::Now();
}

} // namespace ardela::data
