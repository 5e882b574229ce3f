/*
 * Turns the rows of a TSQLTable into INSERT statements and writes them, after the optional CREATE
 * text, to one script or to several numbered ones. SaveToFile picks the layout from DumpOptions;
 * either way WriteScript handles the file while WriteRows streams into it, building each line
 * through Row and Value. The column types copied by SetDataSet decide how numbers are written, so
 * a type override has to come after SetDataSet.
 */
#include "data/connection/export_sql_syn.h"

#include "data/sql/sql_placeholders.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_errors.h"
#include "foundation/files/file_util.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace ardela::data {

namespace {

constexpr const char* kLineEnd = "\r\n";
// 8 MiB, or 8 388 608 bytes. WriteRows tests it after a row is written, so a statement can pass it
// by about the length of its last row.
constexpr std::size_t kTailleInstruction = 8u << 20;

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "x'";
    for (const char c : bytes) {
        // Where char is signed, the byte 0xE9 would be negative and index before the table; as 233
        // it gives 'E' then '9'.
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out + "'";
}

// One script file, written beside and renamed: a failed export leaves no half script behind.
void WriteScript(const std::string& fileName, const std::function<void(std::ostream&)>& write)
{
    const std::error_code error = foundation::WriteFileBeside(fileName, write);
    if (error) {
        foundation::RaiseOSError("Écriture du fichier", fileName, error);
    }
}

} // namespace

void TExportSQLSyn::SetDataSet(const TSQLTable* Value)
{
    FDataSet = Value;
    // FFieldType runs parallel to the table's columns, so refilling it drops whatever SetFieldType
    // had put there.
    FFieldType.clear();
    if (Value != nullptr) {
        for (std::size_t c = 0; c < Value->FieldCount(); ++c) {
            FFieldType.push_back(Value->FieldType(c));
        }
    }
}

TSQLDBFieldType TExportSQLSyn::GetFieldType(const std::string& FieldName) const
{
    const int index = FDataSet != nullptr ? FDataSet->FieldIndex(FieldName) : -1;
    return index < 0 ? TSQLDBFieldType::ftUnknown : FFieldType[static_cast<std::size_t>(index)];
}

void TExportSQLSyn::SetFieldType(const std::string& FieldName, TSQLDBFieldType Value)
{
    const int index = FDataSet != nullptr ? FDataSet->FieldIndex(FieldName) : -1;
    // A column that the table lacks is ignored without an error.
    if (index >= 0) {
        FFieldType[static_cast<std::size_t>(index)] = Value;
    }
}

void TExportSQLSyn::Progress(int position) const
{
    if (OnProgress) {
        // Reads FDataSet unchecked: the save methods test for a table before the first report.
        OnProgress(position, static_cast<int>(FDataSet->RowCount()), std::string());
    }
}

std::string TExportSQLSyn::InsertHeader() const
{
    std::string header = "INSERT INTO " + QuoteSqlIdentifier(TableName) + " (";
    const auto& names = FDataSet->FieldNames();
    for (std::size_t c = 0; c < names.size(); ++c) {
        header += (c == 0 ? "" : ",") + QuoteSqlIdentifier(names[c]);
    }
    return header + ") VALUES " + kLineEnd;
}

std::string TExportSQLSyn::Value(std::size_t row, std::size_t field) const
{
    // By the kind the base held the value as first: a text held in a numeric column is still a
    // text, and only a number is ever written bare (quoted in a text column).
    const auto& cell = FDataSet->Get(row, field);
    switch (cell.type) {
    case TSQLDBFieldType::ftNull:
        return "null";
    case TSQLDBFieldType::ftBlob:
        return Hex(cell.text);
    case TSQLDBFieldType::ftInt64:
    case TSQLDBFieldType::ftDouble:
        // The only place where the column type counts; nulls, blobs and texts are written without
        // looking at it.
        if (FFieldType[field] != TSQLDBFieldType::ftUTF8 && FFieldType[field] != TSQLDBFieldType::ftDate) {
            return cell.NumberText();
        }
        return QuoteSqlText(cell.NumberText());
    default:
        break;
    }
    return QuoteSqlText(cell.text);
}

std::string TExportSQLSyn::Row(std::size_t row) const
{
    std::string text = " (";
    for (std::size_t c = 0; c < FDataSet->FieldCount(); ++c) {
        text += (c == 0 ? "" : ",") + Value(row, c);
    }
    return text + ")";
}

void TExportSQLSyn::WriteCreate(std::ostream& out) const
{
    if (!CreateSQL.empty()) {
        out << CreateSQL << kLineEnd;
    }
}

void TExportSQLSyn::WriteRows(std::ostream& out, std::size_t first, std::size_t last, bool split) const
{
    std::string header = InsertHeader();
    out << header;
    std::size_t taille = header.size();
    Progress(1);
    // Clamped before the cast, since a negative MaxInsert would become a huge size_t. Zero means
    // no cut by row count.
    const auto perInsert = static_cast<std::size_t>(std::max(DumpOptions.MaxInsert, 0));
    for (std::size_t i = first; i < last; ++i) {
        const std::string row = Row(i);
        out << row;
        // The 3 counts the comma and CR LF that separate two rows.
        taille += row.size() + 3;
        Progress(static_cast<int>(i + 1));
        // False on the last row, so a cut there cannot open an INSERT without rows. With split,
        // MaxInsert 2 and rows 0 to 4, the cuts fall after rows 1 and 3, giving statements of 2, 2
        // and 1 rows.
        const bool more = i + 1 < last;
        // A statement stays far below what a restore reads, whatever its rows hold.
        if (more && ((split && perInsert >= 1 && (i + 1) % perInsert == 0) || taille >= kTailleInstruction)) {
            out << std::string(";") + kLineEnd << header;
            taille = header.size();
        } else if (more) {
            out << std::string(",") + kLineEnd;
        }
    }
    out << ";";
}

void TExportSQLSyn::SaveToFile(const std::string& FileName)
{
    if (DumpOptions.ManyFiles) {
        SaveManyFiles(FileName);
        return;
    }
    WriteScript(FileName, [&](std::ostream& out) {
        WriteCreate(out);
        if (FDataSet != nullptr && FDataSet->RowCount() > 0) {
            const std::size_t rows = FDataSet->RowCount();
            // Runs when the lambda is left, even by an exception, so the listener still gets the
            // final position.
            const foundation::ScopeGuard done([&] { Progress(static_cast<int>(rows)); });
            Progress(0);
            WriteRows(out, 0, rows, true);
        }
    });
}

void TExportSQLSyn::SaveManyFiles(const std::string& FileName)
{
    const std::filesystem::path path(FileName);
    const std::string ext = path.extension().string();
    // Only the extension is cut, so the folder stays: "out/t.sql" gives "out/t" and ".sql".
    const std::string base = FileName.substr(0, FileName.size() - ext.size());
    if (!CreateSQL.empty()) {
        WriteScript(base + "_1" + ext, [&](std::ostream& out) { WriteCreate(out); });
    }
    if (FDataSet == nullptr || FDataSet->RowCount() == 0) {
        return;
    }
    const std::size_t rows = FDataSet->RowCount();
    const foundation::ScopeGuard done([&] { Progress(static_cast<int>(rows)); });
    Progress(0);
    if (DumpOptions.MaxInsert <= 0) {
        // With MaxInsert at 0 or less, split has no row count to cut by and only the size limit
        // ends a statement.
        WriteScript(base + "_2" + ext, [&](std::ostream& out) { WriteRows(out, 0, rows, true); });
        return;
    }
    const auto perFile = static_cast<std::size_t>(DumpOptions.MaxInsert);
    // Rounded up: 25 rows at 10 per file give (25 + 9) / 10 = 3 files, holding [0, 10), [10, 20)
    // and [20, 25).
    const std::size_t files = (rows + perFile - 1) / perFile;
    const std::size_t digits = std::to_string(files).size();
    for (std::size_t k = 1; k <= files; ++k) {
        std::string number = std::to_string(k);
        // Leading zeros keep the files in order when sorted by name: of 12 files, the first is
        // _2_01 and the last _2_12.
        number.insert(0, digits - number.size(), '0');
        WriteScript(base + "_2_" + number + ext, [&](std::ostream& out) {
            WriteRows(out, (k - 1) * perFile, std::min(k * perFile, rows), false);
        });
    }
}

} // namespace ardela::data
