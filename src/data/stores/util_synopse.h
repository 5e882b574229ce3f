#pragma once

#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"

#include <string>
#include <utility>
#include <vector>

namespace ardela::data {

// One row of a dataset: its fields by name, in field order.
using TDataRow = std::vector<std::pair<std::string, foundation::Value>>;

// Small services over the ORM.
class TUtilSynopse {
public:
    // One or more decimal digits and nothing else.
    static bool IsInt(const std::string& st);
    // Whether the whole text is one e-mail address, by foundation::IsEmailAddress.
    static bool IsValideEmail(const std::string& mail);
    // Each Separator + strToReplace + Separator (case ignored) becomes strToInsert.
    static void InsertIntoStr(std::string& strFull, const std::string& strToReplace,
                              const std::string& strToInsert, const std::string& separator);
    // An HTML link; the link and the text are escaped.
    static std::string InsertHREF(const std::string& link, const std::string& clic);

    // Gives a creation and a modification time to the rows that lack one.
    static void InitRecordTimed(TSQLRest& rest, const ClassDescriptor& table);
    static void InitRecordTimed(TSQLBatch& batch, const ClassDescriptor& table);

    // Re-creates the table with the model's definition, keeping its rows and re-creating its
    // indexes, in one transaction (a savepoint inside the caller's) that always cleans up.
    static void RebuildTable(TSQLRestLocal& rest, const ClassDescriptor& table);
    static void RebuildTable(TSQLRestLocal& rest, std::size_t tableIndex);
    // Drops the tables whose name starts with the prefix (the prefix taken literally).
    static void DropTmpTable(TSQLRestLocal& rest, const std::string& prefix);
    // Drops the table's CREATE INDEX indexes and creates those its class declares.
    static void UpdateTableIndex(TSQLRestLocal& rest, std::size_t tableIndex);

    // The query's values when it gives one column and at least one row; `data` is kept otherwise.
    static bool OneFieldValues(TSQLRest& rest, const std::string& sql, std::vector<std::int64_t>& data);

    // Fills the record from the row: "ID", then each field that names a column.
    static void RowToSQLRecord(const TDataRow& row, TSQLRecord& record);
    static std::unique_ptr<TSQLRecord> RowToSQLRecord(const TDataRow& row, const ClassDescriptor& table);
};

// The text with & < > (and " in an attribute value) written as HTML entities.
std::string EscapeHtml(const std::string& text, bool attribute);

// A new identifier of 16 hexadecimal digits: the time in seconds, then 32 random bits, so that
// two clients do not draw the same one.
std::string NouveauSUID();

// The batch's automatic transaction size: none inside the caller's transaction.
std::size_t BatchTransactionParLigne(const TSQLRest& rest, std::size_t rowCount);

// Runs the filters then the validators of the record's class; false (or EUtil_DB_SQL_Exception
// when asked) with the validators' message when a value is refused.
bool FiltreValideRecord(TSQLRecord& record, bool raiseError, std::string& errorMsg);

} // namespace ardela::data
