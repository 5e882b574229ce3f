#pragma once

#include "data/connection/qd_protocol.h"
#include "data/connection/qd_statement.h"
#include "data/csv/export_csv.h"
#include "data/datasets/qd_dataset.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/work/progress.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {

class TQDSession;
class TQDMemoryTable;
class TDBFileProvider;

// Options of the SQL dumps.
struct TDumpSQL {
    bool doStructure = true;
    bool doData = true;
    int MaxInsert = 0; // rows per INSERT batch of a dump, 0: no limit
    bool ManyFiles = false;
};

// The abstract connection to one base: SQL, single values, counts and sums, the catalogue.
// The generic operations are written over the few that each kind supplies and over the
// dialect; an operation that a kind does not carry out raises "<name> : Non définie pour ce
// type de connexion".
class TQDConnectionCustom {
public:
    using TOnCreateTable = std::function<std::shared_ptr<IQDTable>(TQDConnectionCustom& sender,
                                                                   const std::string& tableName, bool etat)>;
    using TOnListeTableOrView = std::function<void(TQDConnectionCustom& connection,
                                                   std::vector<std::string>& liste, bool checkAutorisation)>;

    TQDConnectionCustom() = default;
    virtual ~TQDConnectionCustom();
    TQDConnectionCustom(const TQDConnectionCustom&) = delete;
    TQDConnectionCustom& operator=(const TQDConnectionCustom&) = delete;

    // The dialect of the protocol, made on first use.
    TQDStatement& QDStatement();
    TProtocol QDProtocol() const { return protocol_; }
    virtual void SetQDProtocol(TProtocol value) { protocol_ = value; }

    TOnCreateTable OnCreateTable;
    TOnListeTableOrView OnListeTable;
    TOnListeTableOrView OnListeView;
    TDumpSQL DumpSQL;

    // What every kind supplies.
    virtual bool CanDisconnect() = 0;
    virtual bool Connected() = 0;
    virtual bool InTransaction() const = 0;
    virtual bool isLocked() = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Runs a statement whose ":name" placeholders take the values in order.
    virtual bool ExecSQL(const std::string& sql, const std::vector<foundation::Value>& params) = 0;
    // The first column of the first row, false when the query gives no row.
    virtual bool TryValueFromSQL(const std::string& sql, const std::vector<foundation::Value>& params,
                                 foundation::Value& value) = 0;
    virtual void LogMessage(const std::string& msg) = 0;

    // The text of an SQL file on disk, read by the foundation's text-file rule (byte-order mark,
    // else ANSI). Its ":name" placeholders take values; no argument is formatted into it.
    virtual std::string SQLFromFile(const std::string& fileName);
    // The files of the base's file tables.
    virtual TDBFileProvider& FileProvider();
    // What the dataset kinds supply later.
    virtual std::shared_ptr<IQDTable> CreateIQDTable();
    virtual std::shared_ptr<IQDQuery> CreateIQDQuery();
    virtual std::shared_ptr<IQDView> CreateIQDView();
    // Datasets opened when the connection says so; the caller owns them.
    virtual std::shared_ptr<TQDCustomDataSet>
    CreateDatasetTable(const std::string& tableName, const std::string& where,
                       const std::vector<foundation::Value>& params);
    virtual std::unique_ptr<TQDCustomDataSet> CreateDatasetView(const std::string& tableName,
                                                                const std::string& where,
                                                                const std::vector<foundation::Value>& params);
    virtual std::unique_ptr<TQDCustomDataSet>
    CreateDatasetQuery(const std::string& sql, const std::vector<foundation::Value>& params);
    // Memory tables holding the rows of a query or of a table's condition.
    virtual std::unique_ptr<TQDMemoryTable> CreateMemory(const std::string& sql,
                                                         const std::vector<foundation::Value>& params);
    virtual std::unique_ptr<TQDMemoryTable> CreateMemoryTable(const std::string& tableName,
                                                              const std::string& where,
                                                              const std::vector<foundation::Value>& params);
    virtual bool ExecSQLScript(const std::vector<std::string>& script);
    virtual void StringsFromSql(const std::string& sql, const std::vector<foundation::Value>& params,
                                std::vector<std::string>& strings);
    virtual std::string FormatDateTime(foundation::TDateTime date);
    virtual std::string FormatDate(foundation::TDateTime date);
    virtual std::string FormatTime(foundation::TDateTime date);
    virtual std::string Quote(const std::string& value);
    virtual std::string EncodeString(const std::string& value);
    virtual std::string EscapeString(const std::string& value);
    virtual void EmptyTable(const std::string& nomTable, const std::string& whereClause,
                            const std::vector<foundation::Value>& params);
    void EmptyTable(const std::string& nomTable, const std::string& whereClause)
    {
        EmptyTable(nomTable, whereClause, {});
    }
    virtual void ListeFieldTable(const std::string& tableName, std::vector<std::string>& liste);
    virtual void FindPrimaryKey(const std::string& tableName, std::vector<std::string>& liste);
    virtual void FindIndex(const std::string& tableName, std::vector<std::string>& liste);
    virtual void DumpTableToSQL(const std::string& tableName, const std::string& fileName,
                                foundation::TProgress* progress);
    virtual void CopyTable(const std::string& tableFrom, const std::string& tableTo);
    virtual void TronqueTable(const std::string& nom, int nombre, const std::string& texte);

    // Generic operations.
    std::shared_ptr<IQDTable> CreateIQDTable(const std::string& tableName);
    std::shared_ptr<IQDTable> CreateIQDTableEtat(const std::string& tableName);
    // Hands the text unchanged to the dialect.
    bool ExecSQL(const std::string& sql);
    // Both run every statement of the file, in one transaction; a failure raises naming the
    // statement. ExecSQLFile binds the values to the placeholders of the whole file.
    bool ExecSQLFileDirect(const std::string& nomFichier);
    // The file's text run or read with the values bound to its placeholders.
    virtual bool ExecSQLFile(const std::string& nomFichier,
                             const std::vector<foundation::Value>& params = {});
    foundation::Value ValueFromFile(const std::string& fileName,
                                    const std::vector<foundation::Value>& params = {},
                                    const foundation::Value& def = foundation::Value::Null());
    virtual int Count(const std::string& fieldName, const std::string& tableName, const std::string& where,
                      const std::vector<foundation::Value>& params);
    int Count(const std::string& fieldName, const std::string& tableName)
    {
        return Count(fieldName, tableName, {}, {});
    }
    // The number of rows that the query gives.
    int CountSQL(const std::string& sql, const std::vector<foundation::Value>& params = {});
    int TableRecordCount(const std::string& tableName, const std::string& whereClause,
                         const std::vector<foundation::Value>& params = {});

    std::string EncodeTableName(const std::string& value);
    std::string QuoteTableName(const std::string& value);
    std::string EncodeFieldName(const std::string& value, bool checkReserved);
    std::string QuoteFieldName(const std::string& value, bool checkReserved);
    std::string BoolToStr(bool value);

    void DropTable(const std::string& nomTable, bool checkExist, bool isTemp = false);
    void DropView(const std::string& nomView, bool checkExist);
    void DeleteFromTable(const std::string& nomTable, const std::string& whereClause,
                         const std::vector<foundation::Value>& params);
    void ListeTable(std::vector<std::string>& liste, bool checkAutorisation);
    void ListeView(std::vector<std::string>& liste, bool checkAutorisation);
    void ListeTableAndView(std::vector<std::string>& liste, bool checkAutorisation);
    bool TableExist(const std::string& tableName);
    bool ViewExist(const std::string& viewName);
    int TableFieldCount(const std::string& tableName);

    // One line ",L.name as name" per field, each ended by CR LF; "numero" left out when asked.
    static std::string SQLVueFromTable(const TQDCustomDataSet& table, const std::string& lettre,
                                       bool exclureNumero);

    // The memory table of the SQL file's text with the values bound to its placeholders.
    std::unique_ptr<TQDMemoryTable> CreateMemoryFile(const std::string& fileName,
                                                     const std::vector<foundation::Value>& params = {});
    // Appends the rows of the query into the fields of the same names of the table.
    void LoadMemorySQL(TQDMemoryTable& table, const std::string& sql,
                       const std::vector<foundation::Value>& params);
    void LoadMemoryTable(TQDMemoryTable& table, const std::string& tableName);
    // Refused by both kinds: their rows are written through their records.
    void SaveMemoryTable(TQDMemoryTable& table, const std::string& tableName);
    // The rows of the table's condition as a CSV file.
    void SaveTableToCSV(const std::string& nomFichier, const std::string& nomTable,
                        const std::string& clauseWhere);
    // The CSV file into the base table in one go; its error is raised.
    void LoadTableFromCSV(const std::string& nomCsv, const std::string& nomtable);

    // The dataset as CSV through the CSV writer.
    static void DataSetToStream(TQDCustomDataSet& dataSet, std::ostream& f, char delimitateur,
                                const TOnFieldNameWrite& onFieldNameWrite, const TEncodingCSV* recordFormat);
    static void DataSetToCSV(TQDCustomDataSet& dataSet, const std::string& fileName, char delimitateur,
                             const TOnFieldNameWrite& onFieldNameWrite, const TEncodingCSV* format);
    static std::string DataSetToString(TQDCustomDataSet& dataSet, char delimitateur,
                                       const TOnFieldNameWrite& onFieldNameWrite);

    // Dumps of the base as SQL scripts, one file per table or view in the folder.
    void DumpViewToSQL(const std::string& viewName, const std::string& fileName);
    void DumpAllTableToSQL(const std::string& folder, foundation::TProgress* progress);
    void DumpAllViewToSQL(const std::string& folder, foundation::TProgress* progress);
    void DumpAllToSQL(const std::string& folder, foundation::TProgress* progress);

    // Copies the values into the parameters by position; Booleans become the dialect's literal.
    void LoadParams(const std::vector<foundation::Value>& src, TQDParams& dst);

    // A value read from a base in the type of the caller's default.
    static foundation::Value DefaultValue(const foundation::Value& value, const foundation::Value& def);
    foundation::Value ValueFromSQL(const std::string& sql, const std::vector<foundation::Value>& params = {},
                                   const foundation::Value& def = foundation::Value::Null());
    std::int64_t MaxValue(const std::string& tableName, const std::string& fieldName,
                          const std::string& where = {}, const std::vector<foundation::Value>& params = {},
                          std::int64_t def = -1);
    std::int64_t MinValue(const std::string& tableName, const std::string& fieldName, std::int64_t def = -1);
    // The sum of an amount column, added up exactly in ten-thousandths.
    foundation::Money SUM(const std::string& champ, const std::string& table, const std::string& where = {},
                          const std::vector<foundation::Value>& params = {});

private:
    TProtocol protocol_ = TProtocol::SynopseLocal;
    std::unique_ptr<TQDStatement> statement_;
};

// Raises "Le champ %s est obligatoire" for the first required field (not named in `exclusion`)
// that is Null, blank text or a zero date.
void VerifieChampsObligatoires(const TQDCustomDataSet& dataSet, const std::string& exclusion);

// A transaction of the connection for one block: started here, rolled back when the block is
// left without Commit or Rollback. The connection counts the nested ones.
class ConnectionTransaction {
public:
    explicit ConnectionTransaction(TQDConnectionCustom& connection);
    ~ConnectionTransaction();
    ConnectionTransaction(const ConnectionTransaction&) = delete;
    ConnectionTransaction& operator=(const ConnectionTransaction&) = delete;

    void Commit();
    // Rolling back is the outcome sought, not the undo of an error: its failure raises.
    void Rollback();

private:
    TQDConnectionCustom& connection_;
    bool open_ = true;
};

} // namespace ardela::data
