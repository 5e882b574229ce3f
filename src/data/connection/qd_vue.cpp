/*
 * Loads the answer of an SQL text into a read-only dataset and gives its columns the types of the
 * model. InternalOpen and InitFieldDefs both go through LoadViewAnswer, the first for rows and the
 * second for the structure only. There a column known to the bound table class is typed by
 * ViewFieldOf, the others keep the type of the answer, and repeated names get a number. ToObjArray
 * and CreateBlobStream then work on the current row.
 */
#include "data/connection/qd_vue.h"

#include "data/connection/orm_connection.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_model.h"
#include "data/stores/util_synopse.h"
#include "foundation/text/text_case.h"

#include <array>
#include <cctype>
#include <sstream>

namespace ardela::data {

using foundation::PropertyType;
using foundation::Value;

namespace {

// The field of an answer column that is a column of a table of the model. Amounts stay exact.
TQDFieldDef ViewFieldOf(const TSQLColumn& orm, const TQDFieldDef& answer)
{
    switch (orm.Type()) {
    case PropertyType::Boolean:
        return {answer.Name, TFieldType::ftBoolean, 0};
    case PropertyType::Enumeration:
    case PropertyType::Set:
        // Shown as text with a fixed size of 64, whatever type and size the answer announces.
        return {answer.Name, TFieldType::ftWideString, 64};
    case PropertyType::Integer:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
    case PropertyType::NullableInteger:
        return {answer.Name, TFieldType::ftLargeint, 0};
    case PropertyType::Float:
        return {answer.Name, TFieldType::ftFloat, 0};
    case PropertyType::Currency:
        return {answer.Name, TFieldType::ftCurrency, 0};
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
    case PropertyType::NullableDateTime:
        return {answer.Name, TFieldType::ftDateTime, 0};
    case PropertyType::Blob:
        return {answer.Name, TFieldType::ftBlob, 0};
    default:
        return {answer.Name, TFieldType::ftWideString, answer.Size};
    }
}

} // namespace

void TQDVue::InternalOpen()
{
    if (PreparedSQL().empty()) {
        throw EUtil_DB_CommunException("Impossible d'ouvrir la table");
    }
    LoadViewAnswer(false);
}

void TQDVue::InitFieldDefs()
{
    // While the dataset is open this does nothing, as opening already went through LoadViewAnswer.
    if (!Active()) {
        LoadViewAnswer(true);
    }
}

void TQDVue::LoadViewAnswer(bool structureOnly)
{
    const auto* table = TableClass();
    const TSQLRecordProperties* props = table ? &TSQLRecordProperties::Of(*table) : nullptr;
    // Names given so far. It lives outside the callback because each column must be compared with
    // those before it.
    std::vector<std::string> names;
    LoadAnswer(
        [&](const TQDFieldDef& column) {
            TQDFieldDef def = column;
            if (const TSQLColumn* orm = props ? props->Find(column.Name) : nullptr) {
                def = ViewFieldOf(*orm, column);
            } else if (def.DataType == TFieldType::ftString) {
                def.DataType = TFieldType::ftWideString;
            }
            // The number is added to the original name, not to the last attempt, and rises until
            // the name is free: Nom, Nom_1, Nom gives Nom, Nom_1, Nom_2, since Nom_1 is already
            // taken for the third column.
            const std::string base = def.Name;
            for (int n = 1; std::find(names.begin(), names.end(), def.Name) != names.end(); ++n) {
                def.Name = base + "_" + std::to_string(n);
            }
            names.push_back(def.Name);
            return def;
        },
        structureOnly);
}

int TQDVue::InheritedRecordCount() const
{
    return Active() ? Rows().RowCount() : -1;
}

std::vector<std::unique_ptr<TSQLRecord>> TQDVue::ToObjArray() const
{
    CheckActive();
    std::vector<std::unique_ptr<TSQLRecord>> records;
    const TSQLModel* model = Orm().TableModel();
    if (CurrentRow() < 0 || !model) {
        return records;
    }
    // One copy of the row serves all the records.
    const TDataRow row = CurrentDataRow();
    for (const std::string& name : TableNamesOfSQL(SQL())) {
        // A name the model does not hold gives a negative index and is skipped, so positions in
        // the result need not match those of the tables in the SQL.
        if (const int index = model->GetTableIndex(name); index >= 0) {
            records.push_back(
                TUtilSynopse::RowToSQLRecord(row, model->Props(static_cast<std::size_t>(index)).Table()));
        }
    }
    return records;
}

std::unique_ptr<std::istream> TQDVue::CreateBlobStream(int field, TBlobStreamMode mode) const
{
    if (mode != TBlobStreamMode::bmRead) {
        throw EUtil_DB_CommunException("TQDVue BLOB should be ReadOnly");
    }
    // An index out of range raises std::out_of_range here; a negative one becomes a huge unsigned
    // number and is refused the same way.
    const TFieldType type = FieldDefs().at(static_cast<std::size_t>(field)).DataType;
    const TFieldFamily family = FamilyOf(type);
    if (family != TFieldFamily::Blob && family != TFieldFamily::Text) {
        throw EUtil_DB_CommunException("TQDVue.CreateBlobStream DataType=" +
                                       std::to_string(static_cast<int>(type)));
    }
    auto stream = std::make_unique<std::istringstream>();
    const Value& cell = Cell(field);
    if (const auto* bytes = cell.Get<foundation::Bytes>()) {
        // Built from a range, not from a C string, so zero bytes inside a blob are kept. The
        // stream holds its own copy of the cell.
        stream->str(std::string(bytes->begin(), bytes->end()));
    } else if (const auto* text = cell.Get<std::string>()) {
        stream->str(*text);
    }
    return stream;
}

void TQDVue::Refresh()
{
    Close();
    Open();
}

} // namespace ardela::data
