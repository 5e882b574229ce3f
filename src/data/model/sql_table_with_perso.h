#pragma once

#include "data/datasets/field_type.h"
#include "data/signatures/sql_signed_record.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/work/progress.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
// The retention status is stored by ordinal; its names serve the descriptors.
ARDELA_ENUM_INFO(TNiveauErreur, "neNone", "neInformation", "neWarning", "neError")
} // namespace ardela::foundation

namespace ardela::data {

class TQDCustomDataSet;
class TSQLBatch;
class TSQLTableFormat;

// A row with user-defined fields: one JSON object in `Data`, one member per field of the
// table formats (names begin with "fp_", compared without regard to case), plus the consent
// and retention columns that persons and families share.
class TSQLTableWithPerso : public TSQLSignedRecord {
    ARDELA_PERSISTENT(TSQLTableWithPerso, TSQLSignedRecord)

public:
    foundation::JsonValue Data;
    foundation::TDateTime Datecreation;
    foundation::TDateTime Datecreationfiche;
    std::optional<foundation::TDateTime> Datemodification;
    bool EnvoiCerfaByMail = false;
    bool AutoriseMailing = false;
    bool AutoriseSMS = false;
    foundation::TNiveauErreur StatusErreur = foundation::TNiveauErreur::neNone;
    std::optional<foundation::TDateTime> DateFinConservation;
    bool DroitOubli = false;
    bool Fusionne = false;
    std::int64_t IDSynchroExterne = 0;

    // A member's value as the document holds it: dates as their ISO 8601 text, none as null.
    static nlohmann::json PersoJsonOf(const foundation::Value& aValue);
    // The definition's default expression read by its data type; none gives null.
    static foundation::Value PersoDefaultValue(const TSQLTableFormat& aFormat);

    // The columns anonymisation keeps, separated by ";".
    virtual std::string GetChampNonAnonymisable() const;

    // The member's value; Unassigned when there is no such member.
    foundation::Value PersoGetValue(const std::string& aFieldName) const;
    static foundation::Value PersoGetValue(TSQLRest& aRest, const ClassDescriptor& aTable, TID aId,
                                           const std::string& aFieldName);
    std::string PersoGetAsString(const std::string& aFieldName, const std::string& aNULLValue) const;
    std::int64_t PersoGetAsInteger(const std::string& aFieldName, std::int64_t aDefaultValue) const;
    // The text read with the current decimal settings; EConvertError for a text that is no number.
    double PersoGetAsDouble(const std::string& aFieldName, double aNULLValue) const;
    // The text read as an amount, tolerantly; 0 when it is none.
    static double PersoGetAsDouble(TSQLRest& aRest, const ClassDescriptor& aTable, TID aId,
                                   const std::string& aFieldName);
    // The field type of the table format, normalised; read once per name and kept.
    TFieldType PersoGetType(TSQLRest& aRest, const std::string& aFieldName);

    bool PersoAddField(const std::string& aFieldName, const foundation::Value& aFieldValue);
    bool PersoUpdateField(const std::string& aFieldName, const foundation::Value& aFieldValue);
    bool PersoDelField(const std::string& aFieldName);
    bool PersoCleanFields(const std::vector<const TSQLTableFormat*>& aFieldList);

    // Every listed field with its default value; the members of fields no longer listed go.
    void PersoInitFields(const std::vector<const TSQLTableFormat*>& aFieldList);
    // Each dataset field that a table format of the table names takes the field's default
    // value: a row being inserted through a dataset starts with its defaults.
    static void PersoInitFields(const ClassDescriptor& aTable, TSQLRest& aRest, TQDCustomDataSet& aDataSet);
    // The table formats of the table's user fields.
    static std::vector<std::unique_ptr<TSQLRecord>> GetFieldNameList(TSQLRest& aRest,
                                                                     const ClassDescriptor& aTable);
    // Brings every row of the table in line with its user fields. The rows whose `Data` changes
    // are signed again and written (`Data` and `Signature`), queued in aBatch when given, else
    // at once in one transaction. Answers the number of rows changed.
    static std::size_t PersoInitFieldsForAll(TSQLRest& aRest, ISignatureService& aSigner,
                                             const ClassDescriptor& aTable, TSQLBatch* aBatch,
                                             foundation::TProgress* aProgress = nullptr);
    // Adds one new field, with its default value, to every row of its table that lacks it; the
    // same writing and signing.
    static std::size_t PersoInitFieldForAll(TSQLRest& aRest, ISignatureService& aSigner,
                                            const TSQLTableFormat& aFieldTF, TSQLBatch* aBatch);

    // Empties every column that anonymisation does not keep and stamps `Datemodification`;
    // the caller saves and signs.
    void Anonymise(foundation::TDateTime maintenant);
    // Empties, in the base, the row's yearly columns that the base added after the class's
    // (no member of the record holds them) and that anonymisation does not keep.
    void AnonymiseColonnesAjoutees(TSQLRest& rest) const;

private:
    // The column is not one that anonymisation keeps.
    bool Anonymisable(const std::string& colonne) const;
    // Signs the row again and writes `Data` and `Signature`.
    void ResigneData(TSQLRest& aRest, ISignatureService& aSigner, TSQLBatch* aBatch);
    nlohmann::json* FindMember(const std::string& aFieldName);
    const nlohmann::json* FindMember(const std::string& aFieldName) const;

    std::map<std::string, TFieldType> typeCache_;
};

} // namespace ardela::data
