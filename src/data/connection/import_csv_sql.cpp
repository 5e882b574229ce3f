#include "data/connection/import_csv_sql.h"

#include "data/connection/qd_connection_custom.h"
#include "data/connection/qd_statement.h"
#include "data/csv/csv_reader.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ardela::data {

using foundation::Value;

namespace {

// ASCII bytes are valid alone, so only the runs of other bytes need checking.
bool IsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80) {
            ++end;
        }
        if (!foundation::IsValidUtf8(bytes.substr(i, end - i))) {
            return false;
        }
        i = end;
    }
    return true;
}

// The line feeds of a text, to reserve its rows: memchr skips whole lines at once.
int LineCount(std::string_view text)
{
    int count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
        ++at;
        ++count;
    }
    return count;
}

std::string ReadCsvFile(const std::string& fileName)
{
    if (!std::filesystem::exists(fileName)) {
        throw EImportCSV_SQLException("Le fichier " + fileName + " n'existe pas.");
    }
    // Read at once at its size: a file of a million rows is not copied while it grows.
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    std::string raw(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    if (!file) {
        throw EImportCSV_SQLException("Le fichier " + fileName + " ne peut pas être lu.");
    }
    if (foundation::DetectBom(raw) || !IsUtf8(raw)) {
        return foundation::DecodeTextFileBytes(raw);
    }
    return raw;
}

// "%SP%" back to the separator and "%RL%" back to CR LF, in one pass: a text that the writer
// escaped reads as it was.
void DecodeEscapes(std::string& text, char separateur)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && text.compare(i, 4, "%SP%") == 0) {
            out += separateur;
            i += 3;
        } else if (text[i] == '%' && text.compare(i, 4, "%RL%") == 0) {
            out += "\r\n";
            i += 3;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

foundation::Bytes HexBytes(std::string_view hex)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    if (hex.size() % 2 != 0) {
        throw foundation::EConvertError("Hexadécimal incorrect");
    }
    foundation::Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            throw foundation::EConvertError("Hexadécimal incorrect");
        }
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

} // namespace

foundation::Bytes BlobFromHexLiteral(std::string_view text)
{
    if (text.size() < 3 || !text.starts_with("X'") || text.back() != '\'') {
        throw foundation::EConvertError("valeur binaire attendue sous la forme X'…' hexadécimal");
    }
    return HexBytes(text.substr(2, text.size() - 3));
}

std::string ImportCSV_SQL::EncodeFieldName(const std::string& nom) const
{
    return Connection ? Connection->EncodeFieldName(nom, true)
                      : TQDStatement::EncodeFieldName(nom, true, true);
}

namespace {

// A name seen before, case ignored, takes "_" and the first number that makes it new.
void RenameRepeatedNames(std::vector<std::string>& header)
{
    const auto seen = [&](std::size_t before, const std::string& name) {
        return std::any_of(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(before),
                           [&](const std::string& other) { return foundation::SameText(other, name); });
    };
    for (std::size_t i = 1; i < header.size(); ++i) {
        if (header[i].empty() || !seen(i, header[i])) {
            continue;
        }
        for (int n = 0;; ++n) {
            std::string candidate = header[i] + "_" + std::to_string(n);
            if (!seen(i, candidate) && std::none_of(header.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                    header.end(), [&](const std::string& later) {
                                                        return foundation::SameText(later, candidate);
                                                    })) {
                header[i] = std::move(candidate);
                break;
            }
        }
    }
}

} // namespace

std::vector<int> ImportCSV_SQL::MapHeader(std::vector<std::string>& header)
{
    // Fields made from the header each need their own name; into fields that exist, two columns
    // of one name would claim one field and that is refused below.
    if (AutoCreerChamp) {
        RenameRepeatedNames(header);
    }
    std::vector<int> map;
    for (const auto& name : header) {
        // Fields made from the header need names: the values of a nameless column would be lost.
        if (name.empty() && AutoCreerChamp) {
            throw EImportCSV_SQLException("Ligne 1 : colonne " + std::to_string(map.size() + 1) +
                                          " sans nom");
        }
        int field = DataSet->FindField(name);
        if (field < 0 && !name.empty()) {
            field = DataSet->FindField(EncodeFieldName(name));
        }
        if (field < 0 && AutoCreerChamp && !name.empty()) {
            DataSet->AddFieldDef(name, TFieldType::ftString, 255);
            DataSet->FieldMarks(name).DisplayLabel = name;
            field = DataSet->FieldCount() - 1;
        }
        // Two columns into one field would keep only the last value.
        if (field >= 0 && std::find(map.begin(), map.end(), field) != map.end()) {
            throw EImportCSV_SQLException("Ligne 1 : colonne " + name + " en double");
        }
        map.push_back(field);
    }
    return map;
}

Value ImportCSV_SQL::ReadValue(const TQDFieldDef& field, std::string&& text) const
{
    switch (FamilyOf(field.DataType)) {
    case TFieldFamily::Text:
        if (text.find('%') != std::string::npos) {
            DecodeEscapes(text, Separateur);
        }
        return Value(std::move(text));
    case TFieldFamily::Boolean:
        if (text.empty()) {
            break;
        }
        // "Oui", "Vrai", "True", "Yes", "1" and their lower-case forms; anything else is false.
        return Value(std::string_view("1OTVYotvy").find(text.front()) != std::string_view::npos);
    case TFieldFamily::DateTime: {
        if (text.empty()) {
            break;
        }
        if (FormatLectureCSVDate.empty()) {
            // Converted as the field would, and a moment that no date can show is refused here
            // rather than when the table is saved.
            const foundation::TDateTime moment = Value(std::move(text)).ToDateTime();
            static_cast<void>(foundation::DecodeDate(moment));
            return Value(moment);
        }
        auto settings = foundation::FrenchFormatSettings();
        settings.ShortDateFormat = FormatLectureCSVDate;
        // The picture's separator is the file's: dates read with it, as the platform reads them.
        const auto separator = FormatLectureCSVDate.find_first_not_of("dmyDMY");
        if (separator != std::string::npos) {
            settings.DateSeparator = FormatLectureCSVDate[separator];
        }
        return Value(foundation::StrToDate(text, settings));
    }
    case TFieldFamily::Blob:
        if (text.empty()) {
            break;
        }
        return Value(BlobFromHexLiteral(text));
    default:
        break;
    }
    return Value(std::move(text));
}

void ImportCSV_SQL::Load(const std::string& text)
{
    if (!DataSet) {
        throw EImportCSV_SQLException("Aucune destination pour l'import CSV");
    }
    CsvReader reader(text, Separateur);
    std::vector<std::string> values;
    if (!reader.Next(values)) {
        return;
    }
    DataSet->Open(); // a query knows its fields once open
    const std::vector<int> map = MapHeader(values);
    const int lines = LineCount(text);
    DataSet->ReserveRows(lines);
    const foundation::UpdateGuard<TQDCustomDataSet> update(*DataSet);
    foundation::ScopeGuard cancel([this] { DataSet->Cancel(); });
    while (reader.Next(values)) {
        if (values.empty()) {
            continue;
        }
        if (values.size() != map.size()) {
            throw EImportCSV_SQLException("Ligne " + std::to_string(reader.Line()) + " : " +
                                          std::to_string(values.size()) + " valeurs au lieu de " +
                                          std::to_string(map.size()));
        }
        DataSet->Append();
        for (std::size_t i = 0; i < map.size(); ++i) {
            if (map[i] < 0) {
                continue;
            }
            const auto& field = DataSet->FieldDefs()[static_cast<std::size_t>(map[i])];
            try {
                Value value = ReadValue(field, std::move(values[i]));
                if (OnFieldValue) {
                    OnFieldValue(*DataSet, TableName, field.Name, field.DataType, value);
                }
                DataSet->SetCell(map[i], std::move(value));
            } catch (const foundation::EConvertError& e) {
                throw EImportCSV_SQLException("Ligne " + std::to_string(reader.Line()) + ", champ " +
                                              field.Name + " : " + e.what());
            }
        }
        if (OnBeforePostData) {
            OnBeforePostData(*DataSet);
        }
        try {
            DataSet->Post();
        } catch (const EQDDuplicateKey& e) {
            if (!GereDoublonIndex) {
                throw EImportCSV_SQLException("Ligne " + std::to_string(reader.Line()) + " : " + e.what());
            }
            DataSet->Cancel();
        }
        if (OnProgress) {
            OnProgress(reader.Line(), lines, FileName);
        }
    }
    cancel.Dismiss();
}

void ImportCSV_SQL::Execute()
{
    if (!UseTexte) {
        Load(ReadCsvFile(FileName));
        return;
    }
    try {
        Load(ChargeContenuParTexte);
    } catch (const foundation::Error& e) {
        throw EImportCSV_SQLException(std::string("En chargeant : Depuis un texte interne (") + e.what() +
                                      ")");
    }
}

} // namespace ardela::data
