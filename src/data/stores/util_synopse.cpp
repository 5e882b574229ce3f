/*
 * Gathers helpers that sit on the ORM: text checks and HTML, time stamps for rows that lack them,
 * table and index rebuilding in SQLite, conversion of dataset rows to records, and the filter and
 * validation pass on a record. The schema helpers take a TSQLRestLocal because they run SQL
 * directly on its database, then hand the indexes back to CreateIndexes. The stamp helper only
 * queues updates in a batch, so nothing reaches the base until that batch is sent. The helpers
 * hold no state between calls.
 */
#include "data/stores/util_synopse.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/column_text.h"
#include "data/orm/syn_filtre_validation.h"
#include "data/sql/sql_like.h"
#include "data/sql/sql_placeholders.h"
#include "data/sql/sqlite_database.h"
#include "foundation/messages/email.h"
#include "foundation/text/text_case.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace ardela::data {

using foundation::Value;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), foundation::LowerAscii);
    return text;
}

// Lists the columns that both the model and the existing table have, matched without case, with ID
// always first. A model of Nom and Ville over a table of Nom and Age gives "ID,Nom": Age is not
// carried over, and Ville is left to the new table's definition.
std::string ColumnsKept(const TSQLRecordProperties& props, const std::vector<std::string>& existing)
{
    std::string kept = "ID";
    for (const auto& column : props.Columns()) {
        if (std::any_of(existing.begin(), existing.end(),
                        [&](const std::string& e) { return foundation::SameText(e, column.Name()); })) {
            kept += "," + column.Name();
        }
    }
    return kept;
}

} // namespace

// Works in one pass, so the entities it writes are not escaped again, but text that is already
// escaped is: "&amp;" becomes "&amp;amp;". Apostrophes stay as they are, so an attribute value
// must stand between double quotes, as in InsertHREF.
std::string EscapeHtml(const std::string& text, bool attribute)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// A sign, a space or an empty text is refused. Length is not limited, so a true result does not
// mean that the number fits an integer type.
bool TUtilSynopse::IsInt(const std::string& st)
{
    return !st.empty() &&
           std::all_of(st.begin(), st.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool TUtilSynopse::IsValideEmail(const std::string& mail)
{
    return foundation::IsEmailAddress(mail);
}

void TUtilSynopse::InsertIntoStr(std::string& strFull, const std::string& strToReplace,
                                 const std::string& strToInsert, const std::string& separator)
{
    const std::string pattern = Lower(separator + strToReplace + separator);
    if (pattern.empty()) {
        return;
    }
    std::string out;
    // Lowering changes ASCII letters one for one, so positions found in `lower` are valid in
    // strFull. Both separators go with the match: with "," as separator, replacing "a" by "-" in
    // "x,A,y" gives "x-y".
    const std::string lower = Lower(strFull);
    std::size_t from = 0;
    for (auto at = lower.find(pattern); at != std::string::npos; at = lower.find(pattern, from)) {
        out += strFull.substr(from, at - from) + strToInsert;
        from = at + pattern.size();
    }
    strFull = out + strFull.substr(from);
}

std::string TUtilSynopse::InsertHREF(const std::string& link, const std::string& clic)
{
    return "<a href=\"" + EscapeHtml(link, true) + "\">" + EscapeHtml(clic.empty() ? link : clic, false) +
           "</a>";
}

void TUtilSynopse::InitRecordTimed(TSQLRest& rest, const ClassDescriptor& table)
{
    TSQLBatch batch(rest, table, BatchTransactionParLigne(rest, 5000));
    InitRecordTimed(batch, table);
    rest.BatchSend(batch);
}

void TUtilSynopse::InitRecordTimed(TSQLBatch& batch, const ClassDescriptor& table)
{
    TSQLRest& rest = batch.Rest();
    const auto rows =
        rest.RetrieveList(table, "(Created is null)or(Modified is null)", {}, "ID,Created,Modified");
    // Read once, so the rows stamped by this call share the same time.
    const auto now = rest.ServerTimestamp();
    for (const auto& row : rows) {
        // The cast is unchecked: the table's class must derive from TSQLRecordTimed.
        auto& timed = static_cast<TSQLRecordTimed&>(*row);
        // Modified is settled first because Created copies it: a row with neither gets `now`
        // twice, and a row with only Modified gets that older time as its creation.
        if (timed.Modified.IsNoDate()) {
            timed.Modified = now;
        }
        if (timed.Created.IsNoDate()) {
            timed.Created = timed.Modified;
        }
        batch.Update(timed, {"Created", "Modified"});
    }
}

void TUtilSynopse::RebuildTable(TSQLRestLocal& rest, const ClassDescriptor& table)
{
    const int index = rest.Model().GetTableIndex(table);
    if (index < 0) {
        throw EUtil_DB_SQL_Exception("La table \"" + TSQLRecord::SQLTableNameOf(table) +
                                     "\" n'existe pas dans le modèle");
    }
    RebuildTable(rest, static_cast<std::size_t>(index));
}

void TUtilSynopse::RebuildTable(TSQLRestLocal& rest, std::size_t tableIndex)
{
    auto& db = rest.DB();
    const auto& props = rest.Model().Props(tableIndex);
    const std::string& name = props.SQLTableName();
    db.FlushStatementCache();
    SqliteSavepoint savepoint(db, "RebuildTable");
    // Must be read before the rename, while the table still bears its name.
    const std::string kept = ColumnsKept(props, db.ColumnNames(name));
    db.ExecuteScript("ALTER TABLE " + name + " RENAME TO tmp" + name + ";");
    db.ExecuteScript(props.CreateTableSQL());
    // The same list serves both sides, so values land by name whatever the column order of the two
    // tables.
    db.ExecuteScript("INSERT INTO " + name + " (" + kept + ") SELECT " + kept + " FROM tmp" + name + ";");
    db.ExecuteScript("DROP TABLE tmp" + name + ";");
    // Comes after the drop: SQLite keeps the old indexes, under their names, on the renamed table,
    // and an index name is unique in a database.
    rest.CreateIndexes(tableIndex);
    savepoint.Release();
    db.FlushStatementCache();
}

void TUtilSynopse::DropTmpTable(TSQLRestLocal& rest, const std::string& prefix)
{
    auto& db = rest.DB();
    // Unescaped, the "_" of a prefix such as "tmp_" would match any character. SQLite's LIKE
    // ignores ASCII case by default, and an empty prefix matches all the tables.
    const auto tables =
        db.FirstColumnTexts("SELECT name FROM sqlite_master WHERE (type=?)and(name like ? escape '\\')",
                            {"table", EscapeLikePattern(prefix) + "%"});
    db.FlushStatementCache();
    for (const auto& table : tables) {
        db.ExecuteScript("DROP TABLE " + QuoteSqlIdentifier(table));
    }
}

void TUtilSynopse::UpdateTableIndex(TSQLRestLocal& rest, std::size_t tableIndex)
{
    auto& db = rest.DB();
    // Origin 'c' leaves out the indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints,
    // which it refuses to drop.
    const auto indexes = db.FirstColumnTexts("SELECT name FROM pragma_index_list(?) WHERE origin='c'",
                                             {rest.Model().Props(tableIndex).SQLTableName()});
    db.FlushStatementCache();
    for (const auto& index : indexes) {
        db.ExecuteScript("DROP INDEX " + QuoteSqlIdentifier(index));
    }
    rest.CreateIndexes(tableIndex);
}

bool TUtilSynopse::OneFieldValues(TSQLRest& rest, const std::string& sql, std::vector<std::int64_t>& data)
{
    const auto values = rest.OneFieldValues(sql);
    if (!values) {
        return false;
    }
    data.clear();
    for (const auto& value : *values) {
        // A value that does not read as an integer counts as 0 instead of being skipped, so
        // positions still match the query's rows.
        data.push_back(value.ToInt64Or(0));
    }
    return true;
}

// Columns that the row does not name keep their value in the record, and names unknown to the
// class are ignored, so a row may carry extra fields. For a column that is neither blob nor
// nullable, a missing value or the text "null" in any case is stored as an empty text through
// FromSql; a nullable column receives the value as it comes.
void TUtilSynopse::RowToSQLRecord(const TDataRow& row, TSQLRecord& record)
{
    const auto& props = TSQLRecordProperties::Of(record.ClassType());
    for (const auto& [name, value] : row) {
        if (name == "ID") {
            record.ID = value.ToInt64Or(0);
            continue;
        }
        const auto* column = props.Find(name);
        if (column == nullptr) {
            continue;
        }
        if (column->IsBlob()) {
            column->FromSql(record,
                            SqlBlob{value.IsText() ? *value.Get<std::string>() : FromBytes(BytesOf(value))});
        } else if (column->IsNullable()) {
            column->Property().SetValue(record, value);
        } else if (value.HoldsNoValue() ||
                   (value.IsText() && foundation::SameText(*value.Get<std::string>(), "null"))) {
            column->FromSql(record, std::string());
        } else {
            column->Property().SetValue(record, value);
        }
    }
}

std::unique_ptr<TSQLRecord> TUtilSynopse::RowToSQLRecord(const TDataRow& row, const ClassDescriptor& table)
{
    auto record = TSQLRecord::CreateOf(table);
    RowToSQLRecord(row, *record);
    return record;
}

std::string NouveauSUID()
{
    std::uint32_t random = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1) {
        throw EUtil_DB_SQL_Exception("Générateur d'identifiants indisponible");
    }
    const auto seconds = static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu;
    const std::uint64_t suid = (seconds << 32) | random;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(16, '0');
    // Fills from the last digit back, four bits at a time: i = 15 takes bits 0 to 3 and i = 0
    // takes bits 60 to 63. The seconds thus form the first eight digits, and identifiers sort by
    // the second they were drawn in.
    for (int i = 15, shift = 0; i >= 0; --i, shift += 4) {
        text[static_cast<std::size_t>(i)] = kHex[(suid >> shift) & 0xF];
    }
    return text;
}

// A batch that committed by itself inside the caller's transaction would end it, and the caller
// could no longer roll back the whole.
std::size_t BatchTransactionParLigne(const TSQLRest& rest, std::size_t rowCount)
{
    return rest.InTransaction() ? 0 : rowCount;
}

bool FiltreValideRecord(TSQLRecord& record, bool raiseError, std::string& errorMsg)
{
    errorMsg.clear();
    const auto& props = TSQLRecordProperties::Of(record.ClassType());
    const auto entries = TSynFilterRegistry::Of(record.ClassType());
    // Filters and validators see each value as the ORM stores it; a value that no filter
    // changed is not written back, so no date or number goes through a text round trip.
    const auto text = [&](const TSQLColumn& column) { return ColumnText(column, record).value_or(""); };
    // Filters all run before the first validator, so "a @b.fr" passes an e-mail check once a
    // filter has removed the space. The record keeps the filtered values even when it is then
    // refused.
    for (const auto& entry : entries) {
        const auto* filter = dynamic_cast<const TSynFilter*>(entry.item.get());
        const auto* column = props.Find(entry.field);
        if (filter != nullptr && column != nullptr) {
            const std::string before = text(*column);
            std::string value = before;
            filter->Process(props.PositionOf(*column), value);
            if (value != before) {
                column->FromSql(record, SqlValue(value));
            }
        }
    }
    bool valid = true;
    for (const auto& entry : entries) {
        const auto* validate = dynamic_cast<const TSynValidate*>(entry.item.get());
        const auto* column = props.Find(entry.field);
        // Once a value is refused the remaining validators are skipped, so errorMsg keeps the
        // first refusal.
        if (validate != nullptr && column != nullptr && valid) {
            valid = validate->Process(props.PositionOf(*column), text(*column), errorMsg);
        }
    }
    if (!valid && raiseError) {
        throw EUtil_DB_SQL_Exception(errorMsg);
    }
    return valid;
}

} // namespace ardela::data
