#pragma once

// The display metadata of the lists: the merged in-memory rows of the table formats and the
// operations over the rows of a base's `TableFormat` (the standard fields in the reference
// base, the user-defined fields in a member base). The operations of `TSQLTableFormat` read
// the reference base's overrides, a table of this layer, so they live here beside the record.

#include "data/datasets/field_type.h"
#include "data/model/records_member_base.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TPisteAudit;
class TQDCustomDataSet;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// A copy of a row, listed under its label or its field name.
struct TTableFormatEntree {
    std::string Nom;
    std::unique_ptr<data::TSQLTableFormat> Format;
};
using TListeTableFormat = std::vector<TTableFormatEntree>;

// Filter of the user-defined fields given to a dataset.
using TFormatAllowField = std::function<bool(const data::TSQLTableFormat& field)>;

// A merged row: the upper-cased "TABLE.FIELD" key and whether it comes from the open base.
class TSQLMemTableFormat : public data::TSQLTableFormat {
    ARDELA_PERSISTENT(TSQLMemTableFormat, data::TSQLTableFormat)

public:
    std::string NomTableFieldName;
    bool IsPerso = false;

    // The user-defined rows of the merged table for that table (and group, when given; both
    // compared without regard to case), under their label or field name; "Id" and "Numero"
    // left out when asked.
    static void GetFieldNameList(const std::vector<TSQLMemTableFormat>& memTable,
                                 const std::string& TableName, TListeTableFormat& aFields, bool DisplayLabel,
                                 const std::string& NomErgo, bool ZapperNumero);
    // Field definitions of the table's user-defined fields that the dataset lacks and that
    // `AllowField` (when given) accepts: blob and memo as strings of `DataSize` characters.
    static void InternalInitFieldPersoDefs(const std::vector<TSQLMemTableFormat>& memTable,
                                           const std::string& TableName, data::TQDCustomDataSet& DataSet,
                                           const TFormatAllowField& AllowField);
    // The stored type of "NomTable.NomChamp"; ftUnknown when there is no row.
    static data::TFieldType PersoGetType(const std::vector<TSQLMemTableFormat>& memTable,
                                         const std::string& NomTable, const std::string& NomChamp);
};

// The key of the merged table: upper-cased `NomTable` + "." + `FieldName`.
std::string NomTableFieldNameDe(const std::string& NomTable, const std::string& FieldName);

// The stored ordinal as a field type; ftUnknown out of range.
data::TFieldType TypeDeChamp(std::int32_t DataType);

// Rows of the table (case ignored), and of the group when `NomErgo` is not empty, in the
// table's order.
std::vector<data::TSQLTableFormat> GetFieldNameList(data::TSQLRest& RestClient, const std::string& TableName,
                                                    const std::string& NomErgo);
// The same for a table class, by its SQL table name.
std::vector<data::TSQLTableFormat> GetFieldNameList(data::TSQLRest& RestClient,
                                                    const foundation::ClassDescriptor& Table,
                                                    const std::string& NomErgo);
// Copies of those rows into `aFields`; in the reference base, the base type's override gives
// the copy its label and comment.
void GetFieldNameList(data::TSQLRest& RestClient, const std::string& TableName, TListeTableFormat& aFields,
                      std::int64_t aIdTypeBase, bool DisplayLabel, const std::string& NomErgo,
                      bool ZapperNumero);
// The rows of every table of the list, under their field names.
void GetFieldList(data::TSQLRest& RestClient, const std::vector<std::string>& TableList,
                  TListeTableFormat& FieldList, std::int64_t aIdTypeBase);
// The distinct groups of the table's rows, in the order read; `NomErgo0` alone when none.
std::vector<std::string> GetErgoList(data::TSQLRest& RestClient, const std::string& TableName,
                                     const std::string& NomErgo0);
// The distinct table names, sorted without regard to case.
std::vector<std::string> GetNomTableList(data::TSQLRest& RestClient);
// Label and comment of a field in the reference base: the base type's override when there is
// one and `IdTypeBase` is not -1, else the row's own; empty without a row.
std::string GetDisplayLabel(data::TSQLRest& RestClientBP, const std::string& NomTable,
                            const std::string& NomChamp, std::int64_t IdTypeBase);
std::string GetCommentaire(data::TSQLRest& RestClientBP, const std::string& NomTable,
                           const std::string& NomChamp, std::int64_t IdTypeBase);

// The default expression read as the row's type; Null when empty or not of that type.
foundation::Value GetDefaultValue(const data::TSQLTableFormat& format);
// "String", "Integer", "Boolean", "Float", "Date", "Time", "DateTime", "BLOB", "Memo" or
// "Unknown".
std::string GetStringFieldType(const data::TSQLTableFormat& format);
// Adds the row's field to the dataset, labelled; a calculated blob or memo is a string of
// 65000 characters.
void CreateField(const data::TSQLTableFormat& format, data::TQDCustomDataSet& Dataset, bool Calculated);

// The support staff's corrections of the reference base, support members only (raises
// EAdminBaseParametrage otherwise). Each runs in one transaction.
using TTestMembre = std::function<bool()>;
// The rows of the reference `TableFormat` whose "NomTable.FieldName" (case ignored) a row of
// lower ID has; they are deleted and their IDs returned.
std::vector<data::TID> DedoublonneTableFormat(data::TSQLRest& RestClientBP, const TTestMembre& estMembre);
// Deletes that override row; false when there was none.
bool EffaceTableFormatOverride(data::TSQLRest& RestClientBP, data::TID id, const TTestMembre& estMembre);

// The GDPR data category of that name (a LIKE match, the name taken as it is), made when there
// is none, with the description of a table of the program or the one of a category to define.
data::TID GetIdCategorieByName(data::TSQLRest& Rest, const std::string& Nom, bool IstableArDeLa);
std::string DescriptionCategorie(bool IstableArDeLa);
// Stores a user-defined field of a member base with its GDPR description (in the category of
// its table) and their audit rows, from the copies as they were stored (`Ancien`, `AncienRGPD`):
// all or nothing where the base carries transactions; elsewhere what was written is undone
// before the error is raised. The IDs of new rows are filled in.
void EnregistreChampPerso(data::TSQLRest& Rest, data::TPisteAudit* PisteAudit, const std::string& NomTable,
                          const data::TSQLTableFormat& Ancien, data::TSQLTableFormat& Champ,
                          const data::TSQLRGPDDonnee& AncienRGPD, data::TSQLRGPDDonnee& RGPD);

} // namespace ardela::session
