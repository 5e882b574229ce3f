#pragma once

#include "data/orm/sql_column.h"
#include "data/orm/sql_record.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ardela::data {

// What the ORM knows of one table: its columns in declaration order (root class first) and
// the SQL texts built from them once.
class TSQLRecordProperties {
public:
    explicit TSQLRecordProperties(const ClassDescriptor& table);
    // The properties of a table class, built once per class.
    static const TSQLRecordProperties& Of(const ClassDescriptor& table);

    const ClassDescriptor& Table() const { return *table_; }
    const std::string& SQLTableName() const { return sqlTableName_; }
    const std::vector<TSQLColumn>& Columns() const { return columns_; }
    // Case ignored; none when the table has no such column.
    const TSQLColumn* Find(std::string_view name) const;
    bool IsTimed() const { return timed_; }
    // The stamps of a timed table, none otherwise.
    const TSQLColumn* CreatedColumn() const { return created_; }
    const TSQLColumn* ModifiedColumn() const { return modified_; }
    const TSQLColumn* VersionColumn() const { return version_; }

    std::string CreateTableSQL() const;
    // One statement of the indexes of a table; a unique index has its name and the query that
    // answers the first row of the values it would find twice, none when there are none.
    struct TIndexStatement {
        std::string SQL;
        std::string Name;
        std::string Doublons;
        std::string Columns;
    };
    // The columns held equal to the ID brought in line and their triggers; then the indexes the
    // class declares, one per reference column and one on the version column, each named "NDX" +
    // table + its columns. Raises on a declared column the table lacks.
    std::vector<TIndexStatement> CreateIndexSQL() const;
    // Whether a trigger of that name is one of those CreateIndexSQL makes (case ignored).
    bool IsOwnTrigger(std::string_view name) const;
    // Positions of the named columns ("ID" skipped), or of every column when none is named;
    // raises on a name the table lacks.
    std::vector<std::size_t> ColumnPositions(const std::vector<std::string>& fields, bool withBlobs) const;
    std::size_t PositionOf(const TSQLColumn& column) const
    {
        return static_cast<std::size_t>(&column - columns_.data());
    }
    // The record's SQL values of those columns.
    std::vector<SqlValue> SqlValuesOf(const TSQLRecord& record,
                                      const std::vector<std::size_t>& positions) const;

private:
    std::string TriggerName(const std::string& column, std::string_view when) const;
    TIndexStatement IndexSQL(const std::vector<const TSQLColumn*>& columns, bool unique,
                             const std::string& where = {}) const;

    const ClassDescriptor* table_;
    std::string sqlTableName_;
    std::vector<TSQLColumn> columns_;
    bool timed_ = false;
    const TSQLColumn* version_ = nullptr;
    const TSQLColumn* created_ = nullptr;
    const TSQLColumn* modified_ = nullptr;
    std::vector<std::size_t> allPositions_;
    std::vector<std::size_t> simplePositions_;
    // Column positions by lower-case name: signatures and audit rows look up every column.
    std::unordered_map<std::string, std::size_t> positionsByName_;
};

// The ordered tables of a base and the root under which a server publishes them.
class TSQLModel {
public:
    TSQLModel(const std::vector<const ClassDescriptor*>& tables, std::string root);
    virtual ~TSQLModel() = default;
    TSQLModel(const TSQLModel&) = delete;
    TSQLModel& operator=(const TSQLModel&) = delete;

    const std::string& Root() const { return root_; }
    std::size_t TablesCount() const { return tables_.size(); }
    const TSQLRecordProperties& Props(std::size_t index) const { return *tables_.at(index); }
    const TSQLRecordProperties& Props(const ClassDescriptor& table) const;
    // The table's position in the model (name case ignored), -1 when it is not there.
    int GetTableIndex(std::string_view sqlTableName) const;
    int GetTableIndex(const ClassDescriptor& table) const;

    // A table the ORM must not create when the base lacks it.
    void SetNoCreateMissingTable(std::size_t index, bool noCreate);
    bool NoCreateMissingTable(std::size_t index) const { return noCreate_.at(index); }

    // The columns of other tables whose rows go when a row of this table is deleted.
    struct Cascade {
        std::size_t table;
        const TSQLColumn* column;
    };
    std::vector<Cascade> CascadesOf(std::size_t index) const;

private:
    std::string root_;
    std::vector<const TSQLRecordProperties*> tables_;
    std::vector<bool> noCreate_;
};

} // namespace ardela::data
