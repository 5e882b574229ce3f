#pragma once

#include "data/datasets/field_type.h"
#include "foundation/core/value.h"
#include "foundation/descriptors/descriptor.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ardela::data {

class TQDCustomDataSet;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A text is true when it starts with 1, O, T, V or Y (either case): "oui", "vrai", "true".
bool BooleanText(std::string_view text);

// The description of one column of a user-managed table: its type, indexes, default value and
// place on the table's form. Its described properties are the columns of the dataset that lists
// the descriptions, so that a `TDatasetAutoMapper` reads and writes it.
class TGestionnaireTableField : public foundation::Persistent {
    ARDELA_PERSISTENT(TGestionnaireTableField, foundation::Persistent)
public:
    // Adds the field to the dataset and answers its index. A calculated blob or memo becomes a
    // string of 65000.
    int CreateField(TQDCustomDataSet& dataSet, bool calculated) const;
    // The type and the rules of f; its default value only when f's Droit is 0.
    void EgaliseFondamentaux(const TGestionnaireTableField& f);
    // Everything of f but the table, the name, ixCaseInsensitive and isNew.
    void EgaliseTotal(const TGestionnaireTableField& f);

    // A stored text in the type of the column (Null for an empty one); other values as stored.
    foundation::Value DefaultExpression() const;
    // A text is converted to the column's type now (Null when it does not convert, unchanged for
    // a type without conversion); any other value is kept as it is.
    void SetDefaultExpression(const foundation::Value& value);

    std::string NomTable;
    std::string FieldName;
    std::string DisplayLabel;
    std::string DisplayFormat;
    TFieldType DataType = TFieldType::ftUnknown;
    std::int32_t DataSize = 0;
    bool IsIndexField = false;
    bool IsIndexed = false;
    bool ixPrimary = false;
    bool ixUnique = false;
    bool ixCaseInsensitive = false;
    bool Required = false;
    TAlignment Alignment = TAlignment::taLeftJustify;
    std::int32_t DisplayWidth = 0;
    std::uint8_t Droit = 0; // 0: the default value may be taken over by EgaliseFondamentaux
    bool Comptable = false;
    std::string Commentaire;
    std::string Memo;
    bool PositionInitialiser = false;
    std::int32_t TopObjet = 0, LeftObjet = 0, WidthObjet = 0, HeightObjet = 0;
    std::int32_t TopLabel = 0, LeftLabel = 0, WidthLabel = 0, HeightLabel = 0;
    bool NonModifiable = false;
    std::int32_t NumeroErgo = 0;
    bool IsPersonneId = false;
    bool IsFamilleId = false;
    bool IsCompte = false;
    bool isNew = false;

private:
    std::int64_t DataTypeOrdinal() const { return static_cast<std::int64_t>(DataType); }
    void SetDataTypeOrdinal(std::int64_t ordinal) { DataType = static_cast<TFieldType>(ordinal); }
    std::int64_t AlignmentOrdinal() const { return static_cast<std::int64_t>(Alignment); }
    void SetAlignmentOrdinal(std::int64_t ordinal) { Alignment = static_cast<TAlignment>(ordinal); }

    foundation::Value FDefaultExpression = foundation::Value::Null();
};

} // namespace ardela::data
