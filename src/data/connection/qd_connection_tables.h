#pragma once

#include "data/datasets/qd_field.h"
#include "data/orm/sql_record.h"
#include "data/orm/sql_table.h"
#include "foundation/core/value.h"
#include "foundation/work/progress.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

class TQDConnection;
class TQDCustomDataSet;
class TQDMemoryTable;
class TSQLRecordProperties;

// The INSERT of a table with one ":name" parameter per column, and the names in their order.
struct TInsertTable {
    std::string SQL;
    std::vector<std::string> Names;
};

// One column of a table as the base declares it.
struct TSQLiteTableInfo {
    std::string Name;
    TSQLDBFieldType FieldType = TSQLDBFieldType::ftUnknown;
};
using TDynTSQLiteTableInfo = std::vector<TSQLiteTableInfo>;

// The whole-table operations of an ORM connection: columns and keys, copies between tables
// and SQL dumps. Only tables of the connection's model are named in SQL.
class TQDConnectionTables {
public:
    // The model's table of that name (case ignored), none when the model lacks it.
    static const TSQLRecordProperties* ModelTable(const TQDConnection& connection,
                                                  const std::string& tableName);

    // The columns as the base declares them ("PRAGMA table_info"), by the first letter of their
    // type: B blob, F double, I 64-bit integer, T text, anything else unknown. False for a
    // table outside the model or one the base lacks.
    static bool GetTableInfo(TQDConnection& connection, const std::string& tableName,
                             TDynTSQLiteTableInfo& list);
    // The column names of the model's class, in order; empty for a table outside the model.
    static void ListeFieldTable(const TQDConnection& connection, const std::string& tableName,
                                std::vector<std::string>& liste);
    // One definition per column of the model's class, by the ORM's mapping, size 0.
    static void ListeFieldTable(const TQDConnection& connection, const std::string& tableName,
                                std::vector<TQDFieldDef>& fieldDefs);
    // Every table of the ORM has the key "ID" and no other.
    static void FindPrimaryKey(const TQDConnection& connection, const std::string& tableName,
                               std::vector<std::string>& liste);
    [[noreturn]] static void FindIndex(const std::string& tableName, std::vector<std::string>& liste);

    // Inserts the rows of tableFrom into tableTo, for the columns (ID included) that both
    // have, each cast to the target's type where the declared types differ. The dialect's answer.
    static bool CopyTable(TQDConnection& connection, const std::string& tableFrom,
                          const std::string& tableTo);
    // The table as an SQL script after the connection's DumpSQL options.
    static void DumpTableToSQL(TQDConnection& connection, const std::string& tableName,
                               const std::string& fileName, foundation::TProgress* progress = nullptr);

    // The INSERT of the model's columns; with `limitField`, only those it has a field for.
    static TInsertTable CreateInsertTable(TQDConnection& connection, const std::string& tableName,
                                          const TQDCustomDataSet* limitField = nullptr);
    // Adds every row of the source to the table (a column the source lacks or leaves null stays
    // null). On the local kind one transaction: a refused row leaves the table as it was. On
    // the HTTP kind, whose transactions do nothing, the rows go as one batch.
    static void LoadTableFromDataSet(TQDConnection& connection, TQDCustomDataSet& src,
                                     const std::string& nomTable);
    // Above `nombre` rows, tells the person `texte` and deletes the rows after the first
    // `nombre` (in ID order) one by one through a table dataset.
    static void TronqueTable(TQDConnection& connection, const std::string& nom, int nombre,
                             const std::string& texte);

    // A memory table bound to the connection holding the fields and rows of the source.
    static std::unique_ptr<TQDMemoryTable> CreateMemoryTable(TQDConnection& connection,
                                                             TQDCustomDataSet& source);
    // A memory table bound to the connection holding the table's rows of the where-clause,
    // whose ":name" parameters take the values in order.
    static std::unique_ptr<TQDMemoryTable>
    CreateMemoryTable(TQDConnection& connection, const std::string& tableName, const std::string& where,
                      const std::vector<foundation::Value>& params = {});
    // The same for the rows of a query, run as a view.
    static std::unique_ptr<TQDMemoryTable> CreateMemory(TQDConnection& connection, const std::string& sql,
                                                        const std::vector<foundation::Value>& params = {});
    // A memory table without connection whose fields are those of the record class (ID
    // first); not opened.
    static std::unique_ptr<TQDMemoryTable> CreateMemoryTable_Structure(const ClassDescriptor& aTable);
    // A memory table bound to the connection with the table's writable fields (all but ID),
    // filled from the CSV file.
    static std::unique_ptr<TQDMemoryTable> CreateMemoryTable_CSV(TQDConnection& connection,
                                                                 const std::string& tableName,
                                                                 const std::string& fichierCSV);

    // The SQLite type name that a cast to a column of that kind uses.
    static const char* CastTypeName(TSQLDBFieldType type);
};

} // namespace ardela::data
