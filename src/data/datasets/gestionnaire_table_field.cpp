/*
 * Adds a described column to a dataset, copies descriptions onto each other and converts the
 * column's default value. A default given as text is converted at two moments:
 * SetDefaultExpression uses the type that DataType holds when it is called, and DefaultExpression
 * reads whatever is still stored as text in the type that DataType holds by then. DataType
 * therefore has to be set before the default, as changing it later does not touch the stored
 * value.
 */
#include "data/datasets/gestionnaire_table_field.h"

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/date_time.h"
#include "foundation/core/number_text.h"

#include <optional>
#include <utility>

namespace ardela::data {

using foundation::Value;

namespace {

bool IsMemoOrBlob(TFieldType type)
{
    return type == TFieldType::ftBlob || type == TFieldType::ftMemo || type == TFieldType::ftWideMemo ||
           type == TFieldType::ftFmtMemo;
}

bool IsIntegerType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBytes:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return true;
    default:
        return false;
    }
}

// An unreadable text becomes Null instead of an error. That differs from the nullopt of
// WrittenDefault, which means that the type has no conversion.
template <class T>
Value Converted(const std::optional<T>& value)
{
    return value ? Value(*value) : Value::Null();
}

// The text written as a default, in the column's type; nothing for a type without conversion.
std::optional<Value> WrittenDefault(TFieldType type, const std::string& text)
{
    const auto& settings = foundation::CurrentFormatSettings();
    // Comes before the choice by type, so an empty text clears the default even for strings and
    // booleans.
    if (text.empty()) {
        return Value::Null();
    }
    if (IsIntegerType(type)) {
        return Converted(foundation::TryStrToInt64(text));
    }
    switch (type) {
    case TFieldType::ftUnknown:
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftBlob:
        return Value(text);
    case TFieldType::ftBoolean:
        // No text fails here: whatever BooleanText does not recognise, such as "non", is stored as
        // false.
        return Value(BooleanText(text));
    case TFieldType::ftFloat:
        return Converted(foundation::TryStrToFloat(text, settings));
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return Converted(foundation::TryStrToCurr(text));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return Converted(foundation::TryStrToDateTime(text, settings));
    default:
        return std::nullopt;
    }
}

// The stored text read in the variant type of the column's field type.
Value ReadDefault(TFieldType type, const std::string& text)
{
    if (type == TFieldType::ftBoolean) {
        return Value(BooleanText(text));
    }
    if (text.empty()) {
        return Value::Null();
    }
    const Value stored(text);
    // A text gets this far when DataType changed after the default was stored: "12" kept under
    // ftUnknown reads as the integer 12 once the type is ftInteger. Types without a case return
    // the text itself.
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBytes:
    case TFieldType::ftByte:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftTimeStampOffset:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
        return Value(stored.ToInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return Value(stored.ToDouble());
    case TFieldType::ftCurrency:
        return Value(stored.ToMoney());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return Value(stored.ToDateTime());
    default:
        return stored;
    }
}

} // namespace

bool BooleanText(std::string_view text)
{
    // Only the first character counts and blanks are not skipped: "10" and "vrai" are true, "0"
    // and " oui" false. The empty test must come first, as front() on an empty view is undefined.
    return !text.empty() && std::string_view("1OTVYotvy").find(text.front()) != std::string_view::npos;
}

// The names must match the columns of the listing dataset. isNew and the default expression are
// not described here, so these properties do not carry them.
ARDELA_DEFINE_PERSISTENT(TGestionnaireTableField)
{
    using T = TGestionnaireTableField;
    c.Add("NomTable", &T::NomTable);
    c.Add("FieldName", &T::FieldName);
    c.Add("DisplayLabel", &T::DisplayLabel);
    c.Add("DisplayFormat", &T::DisplayFormat);
    // The property is the enumerator's ordinal, so reordering TFieldType would change the meaning
    // of values already stored.
    c.Add("DataType", &T::DataTypeOrdinal, &T::SetDataTypeOrdinal);
    c.Add("DataSize", &T::DataSize);
    c.Add("IsIndexField", &T::IsIndexField);
    c.Add("IsIndexed", &T::IsIndexed);
    c.Add("ixPrimary", &T::ixPrimary);
    c.Add("ixUnique", &T::ixUnique);
    c.Add("ixCaseInsensitive", &T::ixCaseInsensitive);
    c.Add("Required", &T::Required);
    c.Add("Alignment", &T::AlignmentOrdinal, &T::SetAlignmentOrdinal);
    c.Add("DisplayWidth", &T::DisplayWidth);
    c.Add("Droit", &T::Droit);
    c.Add("Comptable", &T::Comptable);
    c.Add("Commentaire", &T::Commentaire);
    c.Add("Memo", &T::Memo);
    c.Add("PositionInitialiser", &T::PositionInitialiser);
    c.Add("TopObjet", &T::TopObjet);
    c.Add("LeftObjet", &T::LeftObjet);
    c.Add("WidthObjet", &T::WidthObjet);
    c.Add("HeightObjet", &T::HeightObjet);
    c.Add("TopLabel", &T::TopLabel);
    c.Add("LeftLabel", &T::LeftLabel);
    c.Add("WidthLabel", &T::WidthLabel);
    c.Add("HeightLabel", &T::HeightLabel);
    c.Add("NonModifiable", &T::NonModifiable);
    c.Add("NumeroErgo", &T::NumeroErgo);
    c.Add("IsPersonneId", &T::IsPersonneId);
    c.Add("IsFamilleId", &T::IsFamilleId);
    c.Add("IsCompte", &T::IsCompte);
}

int TGestionnaireTableField::CreateField(TQDCustomDataSet& dataSet, bool calculated) const
{
    if (calculated && IsMemoOrBlob(DataType)) {
        dataSet.AddFieldDef(FieldName, TFieldType::ftString, 65000);
    } else {
        dataSet.AddFieldDef(FieldName, DataType, DataSize);
    }
    // The lookup by name finds the new field, because AddFieldDef refuses a name that already
    // exists.
    return dataSet.FieldIndex(FieldName);
}

// Display settings, form positions, Droit and ixCaseInsensitive stay those of this column.
void TGestionnaireTableField::EgaliseFondamentaux(const TGestionnaireTableField& f)
{
    // The default is copied as stored, without a new conversion, which fits because f's DataType
    // is taken over too. Otherwise the column keeps its own default, and a stored text is from
    // then on read in the new type.
    if (f.Droit == 0) {
        FDefaultExpression = f.FDefaultExpression;
    }
    DataType = f.DataType;
    DataSize = f.DataSize;
    IsIndexField = f.IsIndexField;
    IsIndexed = f.IsIndexed;
    ixPrimary = f.ixPrimary;
    ixUnique = f.ixUnique;
    Required = f.Required;
    Commentaire = f.Commentaire;
    Memo = f.Memo;
    IsPersonneId = f.IsPersonneId;
    IsFamilleId = f.IsFamilleId;
    IsCompte = f.IsCompte;
}

// Sets aside the four members to keep, assigns the whole object and puts them back, so a member
// added to the class later is copied without a change here, unlike in EgaliseFondamentaux.
void TGestionnaireTableField::EgaliseTotal(const TGestionnaireTableField& f)
{
    auto nomTable = std::move(NomTable);
    auto fieldName = std::move(FieldName);
    const bool caseInsensitive = ixCaseInsensitive;
    const bool wasNew = isNew;
    *this = f;
    NomTable = std::move(nomTable);
    FieldName = std::move(fieldName);
    ixCaseInsensitive = caseInsensitive;
    isNew = wasNew;
}

Value TGestionnaireTableField::DefaultExpression() const
{
    const std::string* text = FDefaultExpression.Get<std::string>();
    return text ? ReadDefault(DataType, *text) : FDefaultExpression;
}

void TGestionnaireTableField::SetDefaultExpression(const Value& value)
{
    const std::string* text = value.Get<std::string>();
    if (!text) {
        FDefaultExpression = value;
        return;
    }
    // When the type has no conversion, the previous default stays in place.
    if (auto converted = WrittenDefault(DataType, *text)) {
        FDefaultExpression = std::move(*converted);
    }
}

} // namespace ardela::data
