/*
 * Keeps a row's user-defined fields as members of one JSON document and ties them to the table
 * formats that define them. Reads go through a case-insensitive member search and a conversion
 * from JSON; writes go through the reverse conversion and change the record in memory only. The
 * methods that treat a whole table adjust its rows in memory, then sign the changed ones again
 * before writing them, because the signature travels with the data. Anonymisation relies on one
 * list of kept columns, both for the record's own columns and for the yearly columns added in the
 * base.
 */
#include "data/model/sql_table_with_perso.h"

#include "data/datasets/qd_custom_dataset.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/orm/colonnes_annuelles.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "data/orm/sql_table_indexes.h"
#include "foundation/core/number_text.h"
#include "foundation/format/amount_text.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

namespace ardela::data {

using foundation::SameText;
using foundation::Value;

namespace {

// A member holding this text, in any case, counts as not yet filled in: PersoAddField replaces it
// with the default value.
constexpr const char* kDefaultStandard = "EDefaultValueStandart";

Value ValueOfJson(const nlohmann::json& member)
{
    if (member.is_null()) {
        return Value::Null();
    }
    if (member.is_boolean()) {
        return Value(member.get<bool>());
    }
    // Integers are tested before numbers in general, because is_number() is true for them too and
    // they would come back as doubles, losing digits beyond 53 bits.
    if (member.is_number_integer()) {
        return Value(member.get<std::int64_t>());
    }
    if (member.is_number()) {
        return Value(member.get<double>());
    }
    if (member.is_string()) {
        return Value(member.get<std::string>());
    }
    // Objects and arrays have no simple counterpart and stay JSON inside the value.
    return Value(member);
}

// Reverse of ValueOfJson, though not for every kind: a date is written as ISO 8601 text and so
// reads back as text, and an amount is written as a double and reads back as a number.
nlohmann::json JsonOfValue(const Value& value)
{
    switch (value.Kind()) {
    case foundation::ValueKind::Unassigned:
    case foundation::ValueKind::Null:
        return nullptr;
    case foundation::ValueKind::Boolean:
        return value.ToBoolean();
    case foundation::ValueKind::Int64:
        return value.ToInt64();
    case foundation::ValueKind::Double:
    case foundation::ValueKind::Money:
        return value.ToDouble();
    case foundation::ValueKind::DateTime:
        return foundation::DateTimeToISO8601Text(value.ToDateTime());
    case foundation::ValueKind::Json:
        return *value.Get<nlohmann::json>();
    default:
        return value.ToText();
    }
}

// Reduces the field types to a few families, so that callers need one case for each: ftMemo and
// ftWideString both become ftString, ftWord and ftLargeint both become ftInteger. A number that
// matches no listed type gives ftUnknown.
TFieldType NormalisedType(int dataType)
{
    using enum TFieldType;
    switch (static_cast<TFieldType>(dataType)) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
        return ftString;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return ftInteger;
    case ftBoolean:
        return ftBoolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftBytes:
    case ftVarBytes:
        return ftFloat;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ftDateTime;
    case ftBlob:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

} // namespace

Value TSQLTableWithPerso::PersoDefaultValue(const TSQLTableFormat& format)
{
    const Value expression(format.DefaultExpression);
    // The empty expression is settled before the type is looked at, so a numeric or date field
    // without a default gets null and no conversion is tried on an empty text.
    if (format.DefaultExpression.empty()) {
        return Value::Null();
    }
    switch (NormalisedType(format.DataType)) {
    case TFieldType::ftInteger:
        return Value(expression.ToInt64());
    case TFieldType::ftBoolean:
        return Value(expression.ToBoolean());
    case TFieldType::ftFloat:
        return Value(expression.ToDouble());
    case TFieldType::ftDateTime:
        return Value(expression.ToDateTime());
    // Text, blob and unknown types keep the expression as the text it was written in.
    default:
        return expression;
    }
}

nlohmann::json TSQLTableWithPerso::PersoJsonOf(const Value& aValue)
{
    return JsonOfValue(aValue);
}

namespace {

// The pointers are borrowed from the rows, which must outlive the returned vector. The cast is
// unchecked: the rows must have been loaded from TSQLTableFormat.
std::vector<const TSQLTableFormat*> Formats(const std::vector<std::unique_ptr<TSQLRecord>>& rows)
{
    std::vector<const TSQLTableFormat*> formats;
    for (const auto& row : rows) {
        formats.push_back(static_cast<const TSQLTableFormat*>(row.get()));
    }
    return formats;
}

std::unique_ptr<TSQLTableWithPerso> LoadRow(TSQLRest& aRest, const ClassDescriptor& aTable, TID aId)
{
    // Only the Data column is asked for, so the row serves to read user fields and must not be
    // used for its other columns.
    auto rows = aRest.RetrieveList(aTable, "ID=?", {aId}, "Data");
    if (rows.empty()) {
        return nullptr;
    }
    // Ownership passes from the list to the caller, with the type checked on the way.
    return foundation::CheckedOwnerCast<TSQLTableWithPerso>(std::move(rows.front()));
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLTableWithPerso)
{
    using C = TSQLTableWithPerso;
    c.Add("Data", &C::Data);
    c.Add("Datecreation", &C::Datecreation);
    c.Add("Datecreationfiche", &C::Datecreationfiche);
    c.Add("Datemodification", &C::Datemodification);
    c.Add("EnvoiCerfaByMail", &C::EnvoiCerfaByMail);
    c.Add("AutoriseMailing", &C::AutoriseMailing);
    c.Add("AutoriseSMS", &C::AutoriseSMS);
    c.Add("StatusErreur", &C::StatusErreur);
    c.Add("DateFinConservation", &C::DateFinConservation);
    c.Add("DroitOubli", &C::DroitOubli);
    c.Add("Fusionne", &C::Fusionne);
    c.Add("IDSynchroExterne", &C::IDSynchroExterne);
}

std::string TSQLTableWithPerso::GetChampNonAnonymisable() const
{
    return "Id;Created;Modified;DateCreation;DateCreationFiche;DateModification;Version";
}

nlohmann::json* TSQLTableWithPerso::FindMember(const std::string& aFieldName)
{
    // The const overload does the search for both. Casting the const away is sound because this
    // overload runs on an object that is not const.
    return const_cast<nlohmann::json*>(std::as_const(*this).FindMember(aFieldName));
}

// Scans the members one by one, since the document's own lookup distinguishes case: "fp_Age" must
// be found when "FP_AGE" is asked for. If two names differ only by case, the first in document
// order wins. The pointer leads into Data and must not be used after that member is erased or the
// document replaced.
const nlohmann::json* TSQLTableWithPerso::FindMember(const std::string& aFieldName) const
{
    if (!Data.Document().is_object()) {
        return nullptr;
    }
    for (const auto& [name, value] : Data.Document().items()) {
        if (SameText(name, aFieldName)) {
            return &value;
        }
    }
    return nullptr;
}

Value TSQLTableWithPerso::PersoGetValue(const std::string& aFieldName) const
{
    const nlohmann::json* member = FindMember(aFieldName);
    // A member that is present but null gives Null, while an absent one gives Unassigned, so a
    // caller can tell the two apart.
    return member != nullptr ? ValueOfJson(*member) : Value();
}

Value TSQLTableWithPerso::PersoGetValue(TSQLRest& aRest, const ClassDescriptor& aTable, TID aId,
                                        const std::string& aFieldName)
{
    const auto row = LoadRow(aRest, aTable, aId);
    // A row that does not exist answers like a row without the member: Unassigned.
    return row != nullptr ? row->PersoGetValue(aFieldName) : Value();
}

std::string TSQLTableWithPerso::PersoGetAsString(const std::string& aFieldName,
                                                 const std::string& aNULLValue) const
{
    return PersoGetValue(aFieldName).ToTextOr(aNULLValue);
}

std::int64_t TSQLTableWithPerso::PersoGetAsInteger(const std::string& aFieldName,
                                                   std::int64_t aDefaultValue) const
{
    // A text that does not convert gives the default as well, so a badly filled field does not
    // stop the caller.
    try {
        return PersoGetValue(aFieldName).ToInt64Or(aDefaultValue);
    } catch (const foundation::EConvertError&) {
        return aDefaultValue;
    }
}

double TSQLTableWithPerso::PersoGetAsDouble(const std::string& aFieldName, double aNULLValue) const
{
    // Asking for an empty text in place of null lets an absent, a null and an empty member all end
    // in aNULLValue, before StrToFloat could see an empty text.
    const std::string text = PersoGetAsString(aFieldName, {});
    return text.empty() ? aNULLValue : foundation::StrToFloat(text, foundation::CurrentFormatSettings());
}

double TSQLTableWithPerso::PersoGetAsDouble(TSQLRest& aRest, const ClassDescriptor& aTable, TID aId,
                                            const std::string& aFieldName)
{
    const std::string text = PersoGetValue(aRest, aTable, aId, aFieldName).ToTextOr("");
    return foundation::StrToMontantDef(text, foundation::Money()).ToDouble();
}

TFieldType TSQLTableWithPerso::PersoGetType(TSQLRest& aRest, const std::string& aFieldName)
{
    // The cache belongs to this object and compares names exactly, so "fp_Age" and "fp_age" take
    // two entries, each with its own query.
    if (const auto known = typeCache_.find(aFieldName); known != typeCache_.end()) {
        return known->second;
    }
    const auto rows = aRest.RetrieveList(TSQLTableFormat::StaticClass(), "(NomTable = ?) AND (FieldName = ?)",
                                         {SQLTableName(), aFieldName}, "DataType");
    const TFieldType type = rows.empty()
                                ? TFieldType::ftUnknown
                                : NormalisedType(static_cast<const TSQLTableFormat&>(*rows.front()).DataType);
    // A name without a table format is kept too, as ftUnknown; this object will not notice a
    // format created later under that name.
    typeCache_.emplace(aFieldName, type);
    return type;
}

// Fills a gap without overwriting: with a default of 0, a missing or null member becomes 0, while
// a member already holding 5 stays 5. PersoUpdateField is the one that replaces a value whatever
// it was.
bool TSQLTableWithPerso::PersoAddField(const std::string& aFieldName, const Value& aFieldValue)
{
    nlohmann::json* member = FindMember(aFieldName);
    if (member == nullptr) {
        return PersoUpdateField(aFieldName, aFieldValue);
    }
    if (member->is_null() ||
        (member->is_string() && SameText(member->get<std::string>(), kDefaultStandard))) {
        *member = JsonOfValue(aFieldValue);
    }
    return true;
}

bool TSQLTableWithPerso::PersoUpdateField(const std::string& aFieldName, const Value& aFieldValue)
{
    // Writing through the member found keeps the name as it is spelled in the document, so an
    // update in another case adds no second member.
    if (nlohmann::json* member = FindMember(aFieldName)) {
        *member = JsonOfValue(aFieldValue);
    } else {
        // A document of another kind cannot take named members, so it is replaced by an empty
        // object and its former content is dropped.
        if (!Data.Document().is_object()) {
            Data.Document() = nlohmann::json::object();
        }
        Data.Document()[aFieldName] = JsonOfValue(aFieldValue);
    }
    return true;
}

bool TSQLTableWithPerso::PersoDelField(const std::string& aFieldName)
{
    if (!Data.Document().is_object()) {
        return true;
    }
    for (auto it = Data.Document().begin(); it != Data.Document().end(); ++it) {
        if (SameText(it.key(), aFieldName)) {
            // The loop must stop here, because erasing invalidates the iterator that the next step
            // would advance.
            Data.Document().erase(it);
            break;
        }
    }
    return true;
}

bool TSQLTableWithPerso::PersoCleanFields(const std::vector<const TSQLTableFormat*>& aFieldList)
{
    if (!Data.Document().is_object()) {
        return false;
    }
    // Names are gathered first and erased afterwards: erasing during the scan would invalidate the
    // iterator behind it.
    std::vector<std::string> unlisted;
    // Not a structured binding, which clang 14 cannot capture in a lambda.
    for (const auto& item : Data.Document().items()) {
        const std::string& name = item.key();
        const bool listed = std::any_of(aFieldList.begin(), aFieldList.end(), [&](const TSQLTableFormat* f) {
            return SameText(f->FieldName, name);
        });
        if (!listed) {
            unlisted.push_back(name);
        }
    }
    for (const std::string& name : unlisted) {
        Data.Document().erase(name);
    }
    return false;
}

void TSQLTableWithPerso::PersoInitFields(const std::vector<const TSQLTableFormat*>& aFieldList)
{
    // Values already present survive this pass; PersoAddField only fills the fields that are
    // missing, null or marked as default.
    for (const TSQLTableFormat* format : aFieldList) {
        PersoAddField(format->FieldName, PersoDefaultValue(*format));
    }
    // After the loop each listed field has its member, so equal counts mean that nothing unlisted
    // is left and the cleaning can be skipped. With 3 formats and 4 members, one member is
    // unlisted and must go. This reasoning needs format names that differ by more than case.
    if (!Data.Document().is_object() || aFieldList.size() != Data.Document().size()) {
        PersoCleanFields(aFieldList);
    }
}

void TSQLTableWithPerso::PersoInitFields(const ClassDescriptor& aTable, TSQLRest& aRest,
                                         TQDCustomDataSet& aDataSet)
{
    for (const auto& row : aRest.RetrieveList(TSQLTableFormat::StaticClass(), "NomTable=?",
                                              {TSQLRecord::SQLTableNameOf(aTable)})) {
        const auto& format = static_cast<const TSQLTableFormat&>(*row);
        // The dataset may show only some of the table's fields; those it lacks are passed over.
        if (aDataSet.HasField(format.FieldName)) {
            aDataSet.SetFieldValue(format.FieldName, PersoDefaultValue(format));
        }
    }
}

std::vector<std::unique_ptr<TSQLRecord>> TSQLTableWithPerso::GetFieldNameList(TSQLRest& aRest,
                                                                              const ClassDescriptor& aTable)
{
    auto rows = aRest.RetrieveList(TSQLTableFormat::StaticClass(), "NomTable=?",
                                   {TSQLRecord::SQLTableNameOf(aTable)});
    std::erase_if(rows, [](const auto& row) {
        const std::string& name = static_cast<const TSQLTableFormat&>(*row).FieldName;
        // The prefix is compared without regard to case, so "FP_Age" stays. A name shorter than
        // three characters gives a shorter piece, without an error, and is dropped.
        return !SameText(std::string_view(name).substr(0, 3), "fp_");
    });
    return rows;
}

// Data must have its final content on entry: the row is signed first, then both columns are
// written together, so that the stored signature matches the stored data.
void TSQLTableWithPerso::ResigneData(TSQLRest& aRest, ISignatureService& aSigner, TSQLBatch* aBatch)
{
    // persons and families sign each row by itself: no previous signature
    Signe(aSigner, {});
    if (aBatch != nullptr) {
        aBatch->Update(*this, {"Data", "Signature"});
    } else {
        aRest.Update(*this, {"Data", "Signature"});
    }
}

std::size_t TSQLTableWithPerso::PersoInitFieldsForAll(TSQLRest& aRest, ISignatureService& aSigner,
                                                      const ClassDescriptor& aTable, TSQLBatch* aBatch,
                                                      foundation::TProgress* aProgress)
{
    const std::string name = TSQLRecord::SQLTableNameOf(aTable);
    const auto progress =
        foundation::TProgress::CreateSubProgress(aProgress, 2, "Initialisation de la table " + name);
    const auto formatRows = GetFieldNameList(aRest, aTable);
    // Returning here leaves the rows untouched when the table has no user fields; going on with an
    // empty list would make PersoInitFields remove every member of each document.
    if (formatRows.empty()) {
        return 0;
    }
    // These pointers refer to formatRows, which has to stay alive until the loop is over.
    const auto formats = Formats(formatRows);
    progress->Next();
    auto rows = aRest.RetrieveList(aTable, {}, {});
    // The total is the number of rows plus the one step already done for the formats: 200 rows
    // make 201 steps.
    progress->SetValues(progress->Position(), static_cast<std::uint32_t>(rows.size() + 1),
                        "Traitement des champs sur " + name);
    TScopedTransaction transaction(aRest);
    std::size_t changed = 0;
    for (auto& row : rows) {
        auto& record = static_cast<TSQLTableWithPerso&>(*row);
        // A copy is compared with the result, so only the rows whose document really changed are
        // signed again, written and counted.
        const nlohmann::json before = record.Data.Document();
        record.PersoInitFields(formats);
        if (record.Data.Document() != before) {
            record.ResigneData(aRest, aSigner, aBatch);
            ++changed;
        }
        progress->Next();
    }
    // Reached only when all rows went through; an exception in the loop leaves before the commit.
    transaction.Commit();
    return changed;
}

std::size_t TSQLTableWithPerso::PersoInitFieldForAll(TSQLRest& aRest, ISignatureService& aSigner,
                                                     const TSQLTableFormat& aFieldTF, TSQLBatch* aBatch)
{
    const int index = aRest.Model().GetTableIndex(aFieldTF.NomTable);
    // A format may name a table that the model does not hold; there is then no row to change.
    if (index < 0) {
        return 0;
    }
    const ClassDescriptor& table = aRest.Model().Props(static_cast<std::size_t>(index)).Table();
    // This test is what makes the unchecked cast in the loop valid.
    if (!table.InheritsFrom(TSQLTableWithPerso::StaticClass())) {
        return 0;
    }
    const Value defaultValue = PersoDefaultValue(aFieldTF);
    TScopedTransaction transaction(aRest);
    std::size_t changed = 0;
    for (auto& row : aRest.RetrieveList(table, {}, {})) {
        auto& record = static_cast<TSQLTableWithPerso&>(*row);
        // Only a missing member is filled. A null one counts as present and stays null, unlike in
        // PersoAddField.
        if (record.FindMember(aFieldTF.FieldName) == nullptr) {
            record.PersoUpdateField(aFieldTF.FieldName, defaultValue);
            record.ResigneData(aRest, aSigner, aBatch);
            ++changed;
        }
    }
    transaction.Commit();
    return changed;
}

bool TSQLTableWithPerso::Anonymisable(const std::string& colonne) const
{
    const std::string list = GetChampNonAnonymisable();
    std::size_t start = 0;
    while (start <= list.size()) {
        // The last name has no separator after it, so the end is brought back to the list's
        // length. With "Id;Created" the names span 0 to 2 and 3 to 10; start then becomes 11, past
        // the length of 10, and the loop ends.
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (SameText(list.substr(start, end - start), colonne)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Works on the record in memory only. Which columns survive depends on GetChampNonAnonymisable,
// which a derived class can override to keep others.
void TSQLTableWithPerso::Anonymise(foundation::TDateTime maintenant)
{
    for (const TSQLColumn& column : TSQLRecordProperties::Of(ClassType()).Columns()) {
        if (!Anonymisable(column.Name())) {
            continue;
        }
        try {
            // A nullable column takes null; the others are given an unassigned value instead.
            column.Property().SetValue(*this, column.IsNullable() ? Value::Null() : Value());
        } catch (const foundation::Error&) {
            // The error is raised again with the table and column names, which tell the maintainer
            // which property refused to be emptied.
            throw EUtil_DB_SQL_Exception("TSQLTableWithPerso.Anonymise " + SQLTableName() + " : " +
                                         column.Name() + " (1)");
        }
    }
    // Stamped after the loop, so the date holds even if an override no longer lists this column
    // among those kept.
    Datemodification = maintenant;
}

void TSQLTableWithPerso::AnonymiseColonnesAjoutees(TSQLRest& rest) const
{
    const std::string prefixe = TSQLTableIndexes::AnnuellesOf(ClassType());
    for (const auto& annee : AnneesAjoutees(rest, ClassType(), ID)) {
        // Only years that are set need a write, and their column names, built from the class's
        // prefix and the year, pass through the same list of kept columns as the others.
        if (annee.Valeur && Anonymisable(TSQLTableIndexes::ColonneAnnuelle(prefixe, annee.Annee))) {
            EcritAnnee(rest, ClassType(), ID, annee.Annee, false);
        }
    }
}

} // namespace ardela::data
