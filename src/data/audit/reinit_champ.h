#pragma once

#include "data/datasets/field_type.h"
#include "foundation/core/value.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {

class TPisteAudit;
class TSQLRest;

// Where the new value of the field comes from.
enum class FieldResetSource { SameTable, OtherTable, FixedValue };

// What the field reset sets: one field (a column, or a user field "fp_...") of every row of the
// persons or the families table.
struct FieldResetRequest {
    std::string TableDest; // "Personne" or "Famille", case ignored
    std::string ChampDest;
    FieldResetSource Source = FieldResetSource::FixedValue;
    std::string ChampRecopie;  // the source field, of the same or of the other table
    foundation::Value Value;   // the fixed value
    bool SaufSiRempli = false; // leave the rows whose field already holds a value
};

// A field that the reset offers: its text in the lists, its name, its type and its label.
struct FieldResetChoice {
    std::string Text; // display label, " (", name, ")"
    std::string FieldName;
    TFieldType DataType = TFieldType::ftString;
    std::string DisplayLabel;
};

// The fields of the table that the reset offers, in column order then the user fields: the
// columns described by the reference base's `TableFormat` (aReference), the user fields by the
// member base's (aMember), each found by its exact table and field name; a column without
// description takes its name as label and its column's type. Never the stamps, keys, computed
// columns, receipt flags ("Cerfa..."), nor `Data`.
std::vector<FieldResetChoice> ChampsProposes(TSQLRest& aMember, TSQLRest* aReference,
                                             const std::string& aTable);

// The other table of the reset: "Famille" for the persons, else "Personne".
std::string TableRecopieOf(const std::string& tableDest);

// Sets the field of every row and records each changed row in the audit trail as
// "TDialogReinitChamp.InitChampTable", all in one transaction where the base has them. Only
// what changes is written: the one column, or the one member of `Data`, which is never added to
// a document that lacks it. Answers the number of rows changed.
std::size_t InitChampTable(TSQLRest& aRest, TPisteAudit& aPiste, const FieldResetRequest& aRequest,
                           foundation::TProgress* aProgress = nullptr);

} // namespace ardela::data
