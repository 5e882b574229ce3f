#include "data/csv/export_csv.h"

#include "data/errors/qd_exceptions.h"
#include "data/files/export_file.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/number_text.h"

namespace ardela::data {

using foundation::Value;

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

std::string DateText(const TQDFieldDef& field, foundation::TDateTime value, const TEncodingCSV* format)
{
    const auto& settings = foundation::FrenchFormatSettings();
    const std::string* picture = nullptr;
    if (format) {
        picture = field.DataType == TFieldType::ftDate   ? &format->FormatDate
                  : field.DataType == TFieldType::ftTime ? &format->FormatTime
                                                         : &format->FormatDateTime;
    }
    if (picture && !picture->empty()) {
        return foundation::FormatDateTime(*picture, value, settings);
    }
    switch (field.DataType) {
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

} // namespace

void TExportCSV::AppendCell(std::string& line, const TQDFieldDef& field, const Value& value) const
{
    if (value.HoldsNoValue()) {
        line += "\"\"";
        return;
    }
    const auto& settings = foundation::FrenchFormatSettings();
    switch (FamilyOf(field.DataType)) {
    case TFieldFamily::Text: {
        const std::string& text = *value.Get<std::string>();
        if ((!Format || Format->EncodeSP) && text.find(Delimitateur) != std::string::npos) {
            std::string encoded;
            for (char c : text) {
                encoded += c == Delimitateur ? std::string("%SP%") : std::string(1, c);
            }
            AppendCsvQuoted(line, encoded);
        } else {
            AppendCsvQuoted(line, text);
        }
        return;
    }
    case TFieldFamily::Boolean:
        if (Format && !Format->TrueText.empty()) {
            AppendCsvQuoted(line, value.ToBoolean() ? Format->TrueText : Format->FalseText);
            return;
        }
        break;
    case TFieldFamily::DateTime:
        AppendCsvQuoted(line, DateText(field, value.ToDateTime(), Format));
        return;
    case TFieldFamily::Blob:
        AppendCsvQuoted(line, BlobText(value));
        return;
    default:
        break;
    }
    AppendCsvQuoted(line, value.ToText(settings));
}

std::string TExportCSV::SaveToString()
{
    DataSet.CheckBrowseMode();
    const auto& fields = DataSet.FieldDefs();
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name = fields[i].Name;
        if (OnFieldNameWrite) {
            OnFieldNameWrite(name);
        }
        if (i > 0) {
            out += Delimitateur;
        }
        AppendCsvQuoted(out, name);
    }
    out += "\r\n";
    const int count = DataSet.RecordCount();
    for (int r = 0; r < count; ++r) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                out += Delimitateur;
            }
            AppendCell(out, fields[i], DataSet.CellAt(r, static_cast<int>(i)));
        }
        out += "\r\n";
    }
    return out;
}

void TExportCSV::SaveToStream(std::ostream& stream)
{
    stream << SaveToString();
}

void SaveDataSetToCSV(TQDCustomDataSet& dataSet, const std::string& fichierCSV, const TEncodingCSV* format,
                      const TOnFieldNameWrite& onFieldNameWrite, char delimitateur)
{
    TExportCSV exporter(dataSet, delimitateur);
    exporter.OnFieldNameWrite = onFieldNameWrite;
    exporter.Format = format;
    const std::string text = exporter.SaveToString();
    WriteExportFile(fichierCSV, text);
}

} // namespace ardela::data
