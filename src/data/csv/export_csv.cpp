/*
 * Turns a dataset into CSV text one line at a time. The three save methods share a single Write,
 * which builds each line in a reused string and hands it to a callback; that callback encodes it
 * to a stream or collects it in memory. Columns are settled once before the header, so the header
 * and the rows follow the same order. Text cells go through an escaping step of their own, while
 * other values are turned into text and then simply quoted.
 */
#include "data/csv/export_csv.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/number_text.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_util.h"
#include "foundation/text/trim.h"

namespace ardela::data {

using foundation::Value;

// Appends to out without clearing it, so a line can be built cell by cell. The text a"b comes out
// as "a""b", and an empty text as a pair of quotes.
void AppendCsvQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

namespace {

// The options' picture comes first; a null format or an empty picture falls through to the default
// form of the type. Any type other than ftDate and ftTime is written with date and time together.
std::string DateText(TFieldType type, foundation::TDateTime value, const TEncodingCSV* format)
{
    const auto& settings = foundation::FrenchFormatSettings();
    const std::string* picture = nullptr;
    if (format) {
        picture = type == TFieldType::ftDate   ? &format->FormatDate
                  : type == TFieldType::ftTime ? &format->FormatTime
                                               : &format->FormatDateTime;
    }
    if (picture && !picture->empty()) {
        return foundation::FormatDateTime(*picture, value, settings);
    }
    switch (type) {
    case TFieldType::ftDate:
        return foundation::DateToStr(value, settings);
    case TFieldType::ftTime:
        return foundation::TimeToStr(value, settings);
    default:
        return foundation::DateTimeToStr(value, settings);
    }
}

template <class Range>
void AppendHex(std::string& out, const Range& bytes)
{
    for (auto b : bytes) {
        // The cast matters for texts, whose char may be signed: a byte E9 would otherwise widen to
        // a negative number instead of giving two digits. The width of 2 keeps leading zeros, so
        // the bytes 10 and 255 give 0AFF.
        out += foundation::IntToHex(static_cast<std::uint8_t>(b), 2);
    }
}

// A blob field may hold a text set by code: its bytes are written, so nothing is lost.
std::string BlobText(const Value& value)
{
    std::string text = "X'";
    if (const auto* bytes = value.Get<foundation::Bytes>()) {
        AppendHex(text, *bytes);
    } else {
        AppendHex(text, value.ToText());
    }
    return text + "'";
}

// AppendCell asks this before it looks at the family, so a type listed here is escaped as text
// whatever FamilyOf says of it. A text-like type left out of the list would end in the exception
// at the bottom of AppendCell.
bool IsTextType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo:
    case TFieldType::ftFixedChar:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftGuid:
    case TFieldType::ftOraClob:
        return true;
    default:
        return false;
    }
}

// Quotes doubled, then the delimiter and the CR LF pairs escaped as the options say.
std::string EscapedText(std::string_view text, char delimitateur, const TEncodingCSV* format)
{
    const bool encodeSP = !format || format->EncodeSP;
    const bool encodeRL = !format || format->EncodeRL;
    // With both escapes on and ";" as delimiter, the text a;b"c becomes "a%SP%b""c". The reserve
    // covers the text and its two outer quotes; escapes make the string grow further.
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            out += "\"\"";
        } else if (encodeSP && c == delimitateur) {
            // Only a CR directly followed by LF is escaped; a lone CR or LF is copied as it
            // stands. The length test keeps a CR at the very end from looking past the text.
            out += "%SP%";
        } else if (encodeRL && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "%RL%";
            // Steps over the LF, which the escape already stands for.
            ++i;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace

// Gives field indexes in the order of FieldList, so the list also sets the column order, and a
// name given twice gives two columns. If no name in a non-empty list is found, the result is empty
// rather than every field.
std::vector<int> TExportCSV::PrepareFields() const
{
    std::vector<int> fields;
    if (FieldList.empty()) {
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            fields.push_back(i);
        }
        return fields;
    }
    std::string_view rest = FieldList;
    for (;;) {
        const std::size_t cut = rest.find(';');
        // When no ";" is left, cut is npos and substr takes the whole remainder. "Nom; ;Age"
        // yields the names Nom, an empty one that is passed over, and Age.
        const std::string name = foundation::Trim(rest.substr(0, cut));
        if (const int field = name.empty() ? -1 : DataSet.FindField(name); field >= 0) {
            fields.push_back(field);
        }
        if (cut == std::string_view::npos) {
            return fields;
        }
        rest.remove_prefix(cut + 1);
    }
}

void TExportCSV::AppendCell(std::string& line, int field, const Value& value) const
{
    // Tested before any conversion, so a cell without a value looks the same in the file as an
    // empty text, whatever its field type.
    if (value.HoldsNoValue()) {
        line += "\"\"";
        return;
    }
    const TFieldType type = DataSet.FieldDefs()[static_cast<std::size_t>(field)].DataType;
    if (IsTextType(type)) {
        line += EscapedText(value.ToText(), Delimitateur, EncodingCSV);
        return;
    }
    switch (FamilyOf(type)) {
    case TFieldFamily::Integer:
    case TFieldFamily::Float:
    case TFieldFamily::Currency:
    case TFieldFamily::Variant:
        // Numbers get no %SP% or %RL% escape; the surrounding quotes alone keep a delimiter inside
        // the value from splitting the cell.
        AppendCsvQuoted(line, value.ToText(foundation::FrenchFormatSettings()));
        return;
    case TFieldFamily::Boolean:
        AppendCsvQuoted(line, EncodingCSV ? EncodingCSV->GetBooleanValues(value.ToBoolean())
                                          : value.ToText(foundation::FrenchFormatSettings()));
        return;
    case TFieldFamily::DateTime:
        AppendCsvQuoted(line, DateText(type, value.ToDateTime(), EncodingCSV));
        return;
    case TFieldFamily::Blob:
        AppendCsvQuoted(line, BlobText(value));
        return;
    // Reached only by a type of the text family that IsTextType does not list; it leaves the
    // switch to raise the exception below.
    case TFieldFamily::Text:
        break;
    }
    const auto& marks = DataSet.FieldMarks(field);
    const std::string& name = marks.DisplayLabel.empty()
                                  ? DataSet.FieldDefs()[static_cast<std::size_t>(field)].Name
                                  : marks.DisplayLabel;
    // The message gives the caption when there is one, else the field name, and the type's number
    // in TFieldType. Lines emitted before this cell have already gone to the callback.
    throw EExportCSVException("Attention champ du type de " + name + " (" +
                              std::to_string(static_cast<int>(type)) + ") non géré dans RecordToCSV");
}

void TExportCSV::DoProgress(int position, int maximum) const
{
    if (OnProgress) {
        OnProgress(position, maximum, {});
    }
}

// The callback must use or copy the line before it returns, since the same string is cleared for
// the next row.
void TExportCSV::Write(const std::function<void(const std::string& line)>& emit)
{
    // Comes before the row count and the cells are read, so that both are taken once a pending
    // edit is settled.
    DataSet.CheckBrowseMode();
    const std::vector<int> fields = PrepareFields();
    const int count = DataSet.RecordCount();
    // The header counts as one step: three rows give a maximum of 4, with calls at 0, 1 after the
    // header, 2 to 4 after the rows, and a closing 4 from the guard.
    const int maximum = count + 1;
    // The last call tells a progress window that the work is over, also after a failure.
    foundation::ScopeGuard done([&] { DoProgress(maximum, maximum); });
    DoProgress(0, maximum);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i];
        const auto& marks = DataSet.FieldMarks(field);
        // A copy, so a handler that renames the column changes the header only and leaves the
        // dataset's caption and name alone.
        std::string name = EncodingCSV && EncodingCSV->UseDisplayName && !marks.DisplayLabel.empty()
                               ? marks.DisplayLabel
                               : DataSet.FieldDefs()[static_cast<std::size_t>(field)].Name;
        if (OnFieldNameWrite) {
            OnFieldNameWrite(name);
        }
        if (i > 0) {
            line += Delimitateur;
        }
        AppendCsvQuoted(line, name);
    }
    line += "\r\n";
    emit(line);
    DoProgress(1, maximum);
    for (int r = 0; r < count; ++r) {
        line.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                line += Delimitateur;
            }
            // Reads by row number instead of moving through the records, so the current record
            // stays where it is.
            AppendCell(line, fields[i], DataSet.CellAt(r, fields[i]));
        }
        line += "\r\n";
        emit(line);
        DoProgress(r + 2, maximum);
    }
}

void TExportCSV::SaveToStream(std::ostream& stream)
{
    // The options' encoding replaces DefaultEncoding entirely; the latter counts only when
    // EncodingCSV is null.
    const foundation::TextEncoding encoding = EncodingCSV ? EncodingCSV->Encoding : DefaultEncoding;
    Write([&](const std::string& line) {
        const std::string bytes = foundation::EncodeText(line, encoding);
        // A stream that reports a failure stops the export here, before further rows are built.
        if (!stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            throw EExportCSVException("Erreur d'écriture du fichier CSV");
        }
    });
}

void TExportCSV::SaveToFile(const std::string& fileName)
{
    // The whole export runs inside the callback, on the stream that WriteFileBeside supplies; an
    // error code it returns becomes an exception naming the file.
    const std::error_code error =
        foundation::WriteFileBeside(fileName, [this](std::ostream& out) { SaveToStream(out); });
    if (error) {
        throw EUtil_DB_CommunException("Impossible d'écrire le fichier " + fileName);
    }
}

// Holds the whole export in memory, whereas SaveToStream keeps one line at a time.
std::string TExportCSV::SaveToString()
{
    std::string out;
    Write([&](const std::string& line) { out += line; });
    return out;
}

void SaveDataSetToCSV(TQDCustomDataSet& dataSet, const std::string& fichierCSV, const TEncodingCSV* format,
                      const TOnFieldNameWrite& onFieldNameWrite, char delimitateur)
{
    TExportCSV exporter(dataSet, delimitateur);
    exporter.OnFieldNameWrite = onFieldNameWrite;
    exporter.EncodingCSV = format;
    // Replaces the exporter's Ansi default, but has an effect only when format is null.
    exporter.DefaultEncoding = foundation::TextEncoding::Utf8;
    exporter.SaveToFile(fichierCSV);
}

} // namespace ardela::data
