/*
 * Derives from a table's class descriptor its columns and the SQL that creates the table, its
 * triggers and its indexes, and groups such tables into an ordered model. The constructor turns
 * the descriptor's properties into columns_ once; name lookups, positions and statement texts
 * start from that vector, which must not change afterwards because pointers into it are kept. Of
 * shares one description per class between models, so a model holds plain pointers. Find and
 * GetTableIndex answer nullptr or -1 for an unknown name, where ColumnPositions, CreateIndexSQL
 * and Props raise EQDConnection.
 */
#include "data/orm/sql_model.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_table_indexes.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace ardela::data {

using foundation::PropertyType;

TSQLRecordProperties::TSQLRecordProperties(const ClassDescriptor& table)
    : table_(&table), sqlTableName_(TSQLRecord::SQLTableNameOf(table)),
      timed_(table.InheritsFrom(TSQLRecordTimed::StaticClass()))
{
    // Root first puts inherited columns before the class's own; a property that is read-only or
    // not of a value type gets no column.
    for (const auto* property : table.Properties(ClassDescriptor::Order::RootFirst)) {
        if (property->IsValueType() && property->IsWritable()) {
            columns_.emplace_back(*property);
        }
    }
    // Pointers into columns_ are taken only once it is full, since growth would move its elements.
    // With several RecordVersion columns the last one is kept.
    for (const auto& column : columns_) {
        if (column.Type() == PropertyType::RecordVersion) {
            version_ = &column;
        }
    }
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        // emplace keeps an existing entry, so of two names that differ only in case, Find answers
        // the earlier column.
        positionsByName_.emplace(foundation::Minuscule(columns_[c].Name()), c);
        allPositions_.push_back(c);
        if (!columns_[c].IsBlob()) {
            simplePositions_.push_back(c);
        }
    }
    // Find reads positionsByName_, so this has to follow the loop that fills it.
    if (timed_) {
        created_ = Find("Created");
        modified_ = Find("Modified");
    }
}

// The lock covers both lookup and construction, so concurrent first calls build one object. The
// unique_ptr keeps its address fixed as the map grows, which lets models store the pointer. If the
// constructor throws, the entry stays null and the next call tries again.
const TSQLRecordProperties& TSQLRecordProperties::Of(const ClassDescriptor& table)
{
    static std::mutex mutex;
    static std::map<const ClassDescriptor*, std::unique_ptr<TSQLRecordProperties>> cache;
    const std::lock_guard lock(mutex);
    auto& props = cache[&table];
    if (!props) {
        props = std::make_unique<TSQLRecordProperties>(table);
    }
    return *props;
}

const TSQLColumn* TSQLRecordProperties::Find(std::string_view name) const
{
    const auto found = positionsByName_.find(foundation::Minuscule(name));
    return found == positionsByName_.end() ? nullptr : &columns_[found->second];
}

std::string TSQLRecordProperties::CreateTableSQL() const
{
    // ID is written here by hand because it is not among columns_; as INTEGER PRIMARY KEY it is
    // SQLite's own row ID.
    std::string sql = "CREATE TABLE " + sqlTableName_ + "(ID INTEGER PRIMARY KEY";
    for (const auto& column : columns_) {
        sql += ", " + column.SQLDeclaration();
    }
    return sql + ")";
}

namespace {
constexpr std::string_view kAjout = "Ajout";
constexpr std::string_view kModif = "Modif";
} // namespace

// For table Client and column Numero, the insert trigger is EGALIDClientNumeroAjout and the update
// trigger EGALIDClientNumeroModif.
std::string TSQLRecordProperties::TriggerName(const std::string& column, std::string_view when) const
{
    return "EGALID" + sqlTableName_ + column + std::string(when);
}

// Rebuilds the possible names through TriggerName, so a change of naming there is followed here. A
// declared field without a column is passed over, where CreateIndexSQL raises.
bool TSQLRecordProperties::IsOwnTrigger(std::string_view name) const
{
    for (const auto& field : TSQLTableIndexes::EgalIDOf(*table_)) {
        const auto* column = Find(field);
        for (const auto when : {kAjout, kModif}) {
            if (column != nullptr && foundation::SameText(TriggerName(column->Name(), when), name)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<TSQLRecordProperties::TIndexStatement> TSQLRecordProperties::CreateIndexSQL() const
{
    // Declared indexes first: one that covers a reference column under the same name keeps
    // its uniqueness.
    std::vector<TIndexStatement> statements;
    // Columns held equal to the ID come before the indexes, so that a unique index is built on
    // values already corrected.
    for (const auto& field : TSQLTableIndexes::EgalIDOf(*table_)) {
        const auto* column = Find(field);
        if (column == nullptr) {
            throw EQDConnection("Colonne " + field + " inconnue dans la table " + sqlTableName_);
        }
        const std::string& c = column->Name();
        const std::string fix = "UPDATE " + sqlTableName_ + " SET " + c + "=NEW.ID WHERE ID=NEW.ID; END";
        // IS NOT also catches NULL: with <> the comparison would yield NULL and the row would be
        // left as it is.
        statements.push_back(
            {"UPDATE " + sqlTableName_ + " SET " + c + "=ID WHERE " + c + " IS NOT ID", {}, {}, {}});
        statements.push_back({"CREATE TRIGGER IF NOT EXISTS " + TriggerName(c, kAjout) + " AFTER INSERT ON " +
                                  sqlTableName_ + " WHEN NEW." + c + " IS NOT NEW.ID BEGIN " + fix,
                              {},
                              {},
                              {}});
        // The UPDATE inside either trigger sets the column to the ID, so the WHEN condition is
        // false for that second write and the correction does not set itself off again.
        statements.push_back({"CREATE TRIGGER IF NOT EXISTS " + TriggerName(c, kModif) + " AFTER UPDATE ON " +
                                  sqlTableName_ + " WHEN NEW." + c + " IS NOT NEW.ID BEGIN " + fix,
                              {},
                              {},
                              {}});
    }
    for (const auto& index : TSQLTableIndexes::Of(*table_)) {
        std::vector<const TSQLColumn*> columns;
        for (const auto& field : index.fields) {
            const auto* column = Find(field);
            if (column == nullptr) {
                throw EQDConnection("Colonne " + field + " inconnue dans la table " + sqlTableName_);
            }
            columns.push_back(column);
        }
        statements.push_back(IndexSQL(columns, index.unique, index.where));
    }
    // When a declared index already covers just this column, the name is the same and IF NOT
    // EXISTS turns this statement into a no-op.
    for (const auto& column : columns_) {
        if (column.IsReference()) {
            statements.push_back(IndexSQL({&column}, false));
        }
    }
    if (version_ != nullptr) {
        statements.push_back(IndexSQL({version_}, false));
    }
    return statements;
}

// Builds name, column list and duplicate query in one pass. For columns A and B of table T the
// name is NDXTAB and the list A,B. Neither uniqueness nor condition enters the name, so of two
// indexes over the same columns only the first one run is created.
TSQLRecordProperties::TIndexStatement
TSQLRecordProperties::IndexSQL(const std::vector<const TSQLColumn*>& columns, bool unique,
                               const std::string& where) const
{
    std::string name = "NDX" + sqlTableName_;
    std::string list;
    std::string valeurs; // the values of the columns, as one text
    for (const auto* column : columns) {
        name += column->Name();
        // Must precede the line that extends list, because an empty list is what marks the first
        // column. ifnull is needed since one NULL would make the whole concatenation NULL.
        valeurs += (list.empty() ? "" : "||', '||") + ("ifnull(" + column->Name() + ",'')");
        list += (list.empty() ? "" : ",") + column->Name();
    }
    const std::string condition = where.empty() ? std::string() : " WHERE " + where;
    TIndexStatement statement{std::string(unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") +
                                  " IF NOT EXISTS " + name + " ON " + sqlTableName_ + "(" + list + ")" +
                                  condition,
                              name,
                              {},
                              list};
    if (unique) {
        // Uses the index's own condition, so rows outside a partial index are not counted as
        // duplicates.
        statement.Doublons = "SELECT " + valeurs + " FROM " + sqlTableName_ + condition + " GROUP BY " +
                             list + " HAVING count(*)>1 LIMIT 1";
    }
    return statement;
}

// Positions follow the order of the names given, repeats included. withBlobs counts only when no
// name is given: a blob named explicitly is kept either way.
std::vector<std::size_t> TSQLRecordProperties::ColumnPositions(const std::vector<std::string>& fields,
                                                               bool withBlobs) const
{
    if (fields.empty()) {
        return withBlobs ? allPositions_ : simplePositions_;
    }
    std::vector<std::size_t> positions;
    for (const auto& name : fields) {
        // ID has no position in columns_. A list holding only ID therefore gives no positions,
        // which differs from an empty list.
        if (foundation::SameText(name, "ID")) {
            continue;
        }
        const auto* column = Find(name);
        if (column == nullptr) {
            throw EQDConnection("Colonne " + name + " inconnue dans la table " + sqlTableName_);
        }
        positions.push_back(PositionOf(*column));
    }
    return positions;
}

// The values come in the order of positions, which must stem from this same object: columns_[p] is
// not range-checked. The class check keeps a property from being read on a record of an unrelated
// class.
std::vector<SqlValue> TSQLRecordProperties::SqlValuesOf(const TSQLRecord& record,
                                                        const std::vector<std::size_t>& positions) const
{
    if (!record.InheritsFrom(*table_)) {
        throw EQDConnection(record.ClassName() + " n'est pas de la table " + sqlTableName_);
    }
    std::vector<SqlValue> values;
    values.reserve(positions.size());
    for (const std::size_t p : positions) {
        values.push_back(columns_[p].ToSql(record));
    }
    return values;
}

// Each table is checked against those already added, by SQL name and not by class, so two classes
// that map to one table name are refused as well.
TSQLModel::TSQLModel(const std::vector<const ClassDescriptor*>& tables, std::string root)
    : root_(std::move(root))
{
    for (const auto* table : tables) {
        if (GetTableIndex(TSQLRecord::SQLTableNameOf(*table)) >= 0) {
            throw EQDConnection("La table " + TSQLRecord::SQLTableNameOf(*table) +
                                " figure deux fois dans le modèle");
        }
        tables_.push_back(&TSQLRecordProperties::Of(*table));
    }
    // Sized after the loop so that both vectors share their indexes; by default a missing table
    // may be created.
    noCreate_.assign(tables_.size(), false);
}

const TSQLRecordProperties& TSQLModel::Props(const ClassDescriptor& table) const
{
    const int index = GetTableIndex(table);
    if (index < 0) {
        throw EQDConnection("La table \"" + TSQLRecord::SQLTableNameOf(table) +
                            "\" n'existe pas dans le modèle");
    }
    return *tables_[static_cast<std::size_t>(index)];
}

int TSQLModel::GetTableIndex(std::string_view sqlTableName) const
{
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        if (foundation::SameText(tables_[i]->SQLTableName(), sqlTableName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Compares descriptor addresses: a class derived from a table of the model is not found through
// its parent.
int TSQLModel::GetTableIndex(const ClassDescriptor& table) const
{
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        if (&tables_[i]->Table() == &table) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TSQLModel::SetNoCreateMissingTable(std::size_t index, bool noCreate)
{
    noCreate_.at(index) = noCreate;
}

// Scans the whole model, the table itself included, so a self-referencing CascadeId column is
// listed too. The reference must name exactly this class. The column pointers lead into the shared
// descriptions and outlive the returned vector.
std::vector<TSQLModel::Cascade> TSQLModel::CascadesOf(std::size_t index) const
{
    std::vector<Cascade> cascades;
    const ClassDescriptor& deleted = tables_.at(index)->Table();
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        for (const auto& column : tables_[t]->Columns()) {
            if (column.Type() == PropertyType::CascadeId && column.Property().ReferencedClass() == &deleted) {
                cascades.push_back({t, &column});
            }
        }
    }
    return cascades;
}

} // namespace ardela::data
