#pragma once

#include "data/connection/qd_connection_custom.h"
#include "data/orm/sql_table.h"
#include "foundation/work/progress.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

// Writes one table as an SQL script: its CREATE text, then its rows as INSERT statements, in
// one file or cut into several (Base_1 for the CREATE text, Base_2 or Base_2_k for the rows).
// The script is UTF-8, so that every character of the base survives. Names are quoted
// identifiers and every value is written by the kind the base held it as, so that replaying the
// script runs its statements and nothing that a value holds.
class TExportSQLSyn {
public:
    TExportSQLSyn() = default;
    ~TExportSQLSyn() = default;
    TExportSQLSyn(const TExportSQLSyn&) = delete;
    TExportSQLSyn& operator=(const TExportSQLSyn&) = delete;

    const TSQLTable* DataSet() const { return FDataSet; }
    // Not owned; the column types are taken again from the rows.
    void SetDataSet(const TSQLTable* Value);
    foundation::TProgressEvent OnProgress;
    std::string TableName;
    std::string CreateSQL;
    TDumpSQL DumpOptions;

    // ftUnknown without rows or for a column the rows lack.
    TSQLDBFieldType GetFieldType(const std::string& FieldName) const;
    void SetFieldType(const std::string& FieldName, TSQLDBFieldType Value);

    void SaveToFile(const std::string& FileName);

private:
    void Progress(int position) const;
    std::string InsertHeader() const;
    std::string Row(std::size_t row) const;
    std::string Value(std::size_t row, std::size_t field) const;
    void WriteCreate(std::ostream& out) const;
    // Rows [first, last) as one INSERT (or several, MaxInsert rows each when `split`).
    void WriteRows(std::ostream& out, std::size_t first, std::size_t last, bool split) const;
    void SaveManyFiles(const std::string& FileName);

    const TSQLTable* FDataSet = nullptr;
    std::vector<TSQLDBFieldType> FFieldType;
};

} // namespace ardela::data
