/*
 * Reads, filters and stores the display metadata of table fields, and turns it into dataset
 * definitions, labels, type names and default values. Two sources fill the same kind of list:
 * merged rows held in memory, and rows queried from a base, which may take the texts of a base
 * type's override before they are copied. Stored type numbers pass through one range check before
 * use. The support corrections test membership before they touch the base, and saving a
 * user-defined field ties the field, its GDPR description and their audit rows to one transaction
 * or, without it, to an undo step.
 */
#include "session/reference/table_format.h"

#include "data/audit/piste_audit.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/core/bool_strings.h"
#include "foundation/core/date_time.h"
#include "foundation/core/number_text.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"
#include "session/reference/admin_base_parametrage.h"
#include "session/reference/reference_tables.h"

#include <algorithm>
#include <set>

namespace ardela::session {

using data::TFieldType;
using data::TSQLTableFormat;
using foundation::Value;

// The strings are the persistent names of the two fields this class adds, separate from the C++
// members they point to: renaming a member leaves the persistent name alone, changing a string
// does not.
ARDELA_DEFINE_PERSISTENT(TSQLMemTableFormat)
{
    using C = TSQLMemTableFormat;
    c.Add("NomTableFieldName", &C::NomTableFieldName);
    c.Add("IsPerso", &C::IsPerso);
}

namespace {

// Case is ignored, so "ID" and "NUMERO" are left out too when a caller sets ZapperNumero.
bool IdOuNumero(const std::string& field)
{
    return foundation::SameText(field, "Id") || foundation::SameText(field, "Numero");
}

// The reference base holds the overrides; a member base does not.
bool AOverrides(data::TSQLRest& rest)
{
    // The model is asked, not the data: a negative index means this base has no override table,
    // and then no query on it may be tried.
    return rest.Model().GetTableIndex(TSQLTableFormatOverride::StaticClass()) >= 0;
}

// Finding no override is a normal answer, given as an empty optional, so that callers fall back to
// the row's own texts.
std::optional<TSQLTableFormatOverride> OverrideDe(data::TSQLRest& rest, data::TID id, std::int64_t idTypeBase)
{
    TSQLTableFormatOverride override;
    // Values are bound in the order of the question marks: the row's ID first, then the base type.
    if (!rest.Retrieve("(IdTableFormat=?)and(IdTypeBase=?)", {Value(id), Value(idTypeBase)}, override)) {
        return std::nullopt;
    }
    return override;
}

void AjouteCopie(TListeTableFormat& liste, const TSQLTableFormat& format, bool DisplayLabel)
{
    // The copy is a plain TSQLTableFormat, so a merged row loses its key and its IsPerso flag
    // here. The entry's name is fixed now; changing the copy's label later does not rename the
    // entry.
    liste.push_back(
        {DisplayLabel ? format.DisplayLabel : format.FieldName, std::make_unique<TSQLTableFormat>(format)});
}

// Both names go in as bound values. The absence of a row is returned as an empty optional, which
// the label and comment lookups turn into empty text.
std::optional<TSQLTableFormat> LigneReference(data::TSQLRest& rest, const std::string& NomTable,
                                              const std::string& NomChamp)
{
    TSQLTableFormat format;
    if (!rest.Retrieve("(NomTable=?)and(FieldName=?)", {Value(NomTable), Value(NomChamp)}, format)) {
        return std::nullopt;
    }
    return format;
}

} // namespace

// "Client" and "Nom" give "CLIENT.NOM". PersoGetType and the search for duplicates both build
// their keys here, so a change of form must also reach the keys stored in the merged rows.
std::string NomTableFieldNameDe(const std::string& NomTable, const std::string& FieldName)
{
    return foundation::Majuscule(NomTable + "." + FieldName);
}

TFieldType TypeDeChamp(std::int32_t DataType)
{
    // The range is tested before the cast: -1, or a number above ftSingle, becomes ftUnknown. A
    // type added after ftSingle in the enumeration would read as unknown until this bound moves.
    if (DataType < 0 || DataType > static_cast<std::int32_t>(TFieldType::ftSingle)) {
        return TFieldType::ftUnknown;
    }
    return static_cast<TFieldType>(DataType);
}

// Appends to aFields without clearing it, in the order of the merged rows, so several calls can
// fill one list.
void TSQLMemTableFormat::GetFieldNameList(const std::vector<TSQLMemTableFormat>& memTable,
                                          const std::string& TableName, TListeTableFormat& aFields,
                                          bool DisplayLabel, const std::string& NomErgo, bool ZapperNumero)
{
    for (const TSQLMemTableFormat& row : memTable) {
        // One failed condition is enough to drop the row. An empty NomErgo turns the group test
        // off, and rows of all groups pass.
        if (!row.IsPerso || !foundation::SameText(row.NomTable, TableName) ||
            (!NomErgo.empty() && !foundation::SameText(row.Ergo, NomErgo)) ||
            (ZapperNumero && IdOuNumero(row.FieldName))) {
            continue;
        }
        AjouteCopie(aFields, row, DisplayLabel);
    }
}

void TSQLMemTableFormat::InternalInitFieldPersoDefs(const std::vector<TSQLMemTableFormat>& memTable,
                                                    const std::string& TableName,
                                                    data::TQDCustomDataSet& DataSet,
                                                    const TFormatAllowField& AllowField)
{
    for (const TSQLMemTableFormat& row : memTable) {
        // A field the dataset already has keeps its definition. AllowField is tested last, so it
        // is called just for rows that passed the other tests; an empty function accepts them all.
        if (!row.IsPerso || !foundation::SameText(row.NomTable, TableName) ||
            DataSet.FindField(row.FieldName) >= 0 || (AllowField && !AllowField(row))) {
            continue;
        }
        const TFieldType type = TypeDeChamp(row.DataType);
        if (type == TFieldType::ftBlob || type == TFieldType::ftMemo) {
            DataSet.AddFieldDef(row.FieldName, TFieldType::ftString, row.DataSize);
        } else {
            DataSet.AddFieldDef(row.FieldName, type, 0);
        }
    }
}

// A linear pass in which the first row with the key wins. IsPerso is not tested, so a standard
// field of the merged table is found as well.
TFieldType TSQLMemTableFormat::PersoGetType(const std::vector<TSQLMemTableFormat>& memTable,
                                            const std::string& NomTable, const std::string& NomChamp)
{
    const std::string cle = NomTableFieldNameDe(NomTable, NomChamp);
    for (const TSQLMemTableFormat& row : memTable) {
        // A plain comparison is enough because the stored keys are upper-cased too; a row whose
        // NomTableFieldName was left empty cannot match.
        if (row.NomTableFieldName == cle) {
            return TypeDeChamp(row.DataType);
        }
    }
    return TFieldType::ftUnknown;
}

std::vector<TSQLTableFormat> GetFieldNameList(data::TSQLRest& RestClient, const std::string& TableName,
                                              const std::string& NomErgo)
{
    // Table names are matched without regard to case, never as patterns.
    if (NomErgo.empty()) {
        return RestClient.RetrieveRows<TSQLTableFormat>("(NomTable=? COLLATE NOCASE) ORDER BY ID",
                                                        {Value(TableName)});
    }
    // NOCASE applies to the table name alone; the group follows the column's own comparison.
    return RestClient.RetrieveRows<TSQLTableFormat>("(NomTable=? COLLATE NOCASE) and (Ergo=?) ORDER BY ID",
                                                    {Value(TableName), Value(NomErgo)});
}

// Resolves the class to its SQL name and hands over, so both forms share one filter and one order.
std::vector<TSQLTableFormat> GetFieldNameList(data::TSQLRest& RestClient,
                                              const foundation::ClassDescriptor& Table,
                                              const std::string& NomErgo)
{
    return GetFieldNameList(RestClient, data::TSQLRecord::SQLTableNameOf(Table), NomErgo);
}

// The loop alters the fetched rows in memory and writes nothing back. In a reference base each row
// kept costs one more query, for its override.
void GetFieldNameList(data::TSQLRest& RestClient, const std::string& TableName, TListeTableFormat& aFields,
                      std::int64_t aIdTypeBase, bool DisplayLabel, const std::string& NomErgo,
                      bool ZapperNumero)
{
    const bool overrides = AOverrides(RestClient);
    for (TSQLTableFormat& format : GetFieldNameList(RestClient, TableName, NomErgo)) {
        // Left out before the override is looked up, which spares that query.
        if (ZapperNumero && IdOuNumero(format.FieldName)) {
            continue;
        }
        if (overrides) {
            if (const auto override = OverrideDe(RestClient, format.ID, aIdTypeBase)) {
                // Both texts are taken from the override even when they are empty. This has to
                // precede AjouteCopie, which may use the label as the entry's name.
                format.DisplayLabel = override->DisplayLabel;
                format.Commentaire = override->Commentaire;
            }
        }
        AjouteCopie(aFields, format, DisplayLabel);
    }
}

// Tables are appended in the order of the list; a table named twice gives its rows twice.
void GetFieldList(data::TSQLRest& RestClient, const std::vector<std::string>& TableList,
                  TListeTableFormat& FieldList, std::int64_t aIdTypeBase)
{
    for (const std::string& table : TableList) {
        // The empty group takes in all groups, and the last argument keeps "Id" and "Numero".
        GetFieldNameList(RestClient, table, FieldList, aIdTypeBase, false, {}, false);
    }
}

std::vector<std::string> GetErgoList(data::TSQLRest& RestClient, const std::string& TableName,
                                     const std::string& NomErgo0)
{
    std::vector<std::string> groupes;
    for (const TSQLTableFormat& format : GetFieldNameList(RestClient, TableName, {})) {
        // A linear search keeps the order of first appearance: groups read as B, A, B give B, A.
        // An empty group counts as a group like the others.
        if (std::find(groupes.begin(), groupes.end(), format.Ergo) == groupes.end()) {
            groupes.push_back(format.Ergo);
        }
    }
    // Reached with no group only when the table has no rows at all.
    if (groupes.empty()) {
        groupes.push_back(NomErgo0);
    }
    return groupes;
}

std::vector<std::string> GetNomTableList(data::TSQLRest& RestClient)
{
    std::vector<std::string> tables;
    for (const TSQLTableFormat& format : RestClient.RetrieveRows<TSQLTableFormat>("", {})) {
        // Names are compared exactly here, while the sort below ignores case: "Client" and
        // "CLIENT" would both be kept, side by side, in the order read.
        if (std::none_of(tables.begin(), tables.end(),
                         [&](const std::string& nom) { return nom == format.NomTable; })) {
            tables.push_back(format.NomTable);
        }
    }
    std::stable_sort(tables.begin(), tables.end(), [](const std::string& a, const std::string& b) {
        return foundation::Minuscule(a) < foundation::Minuscule(b);
    });
    return tables;
}

// Works in two steps: the reference row gives an ID, and that ID with the base type finds the
// override. An override that exists wins even when its label is empty.
std::string GetDisplayLabel(data::TSQLRest& RestClientBP, const std::string& NomTable,
                            const std::string& NomChamp, std::int64_t IdTypeBase)
{
    const auto format =
        LigneReference(RestClientBP, foundation::Minuscule(NomTable), foundation::Minuscule(NomChamp));
    if (!format) {
        return {};
    }
    // -1 asks for the row's own label and skips the second query.
    if (IdTypeBase != -1) {
        if (const auto override = OverrideDe(RestClientBP, format->ID, IdTypeBase)) {
            return override->DisplayLabel;
        }
    }
    return format->DisplayLabel;
}

// Takes the same two steps as GetDisplayLabel; here too an existing override wins even when its
// comment is empty.
std::string GetCommentaire(data::TSQLRest& RestClientBP, const std::string& NomTable,
                           const std::string& NomChamp, std::int64_t IdTypeBase)
{
    const auto format = LigneReference(RestClientBP, NomTable, NomChamp);
    if (!format) {
        return {};
    }
    if (IdTypeBase != -1) {
        if (const auto override = OverrideDe(RestClientBP, format->ID, IdTypeBase)) {
            return override->Commentaire;
        }
    }
    return format->Commentaire;
}

// Text that cannot be read as the row's type gives Null instead of an error, so a caller cannot
// tell a bad default from an absent one.
Value GetDefaultValue(const TSQLTableFormat& format)
{
    const std::string& texte = format.DefaultExpression;
    if (texte.empty()) {
        return Value::Null();
    }
    switch (TypeDeChamp(format.DataType)) {
    // An unknown type is read as text, in line with CreateField, which makes a string field of it.
    case TFieldType::ftUnknown:
    case TFieldType::ftString:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
        return Value(texte);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        // "12" gives the number 12, "abc" gives Null.
        const auto entier = foundation::TryStrToInt64(texte);
        return entier ? Value(*entier) : Value::Null();
    }
    case TFieldType::ftBoolean: {
        const auto booleen = foundation::TryStrToBool(texte);
        return booleen ? Value(*booleen) : Value::Null();
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        // The decimal separator comes from the current settings, so "1,5" needs a comma there;
        // dates below are read as ISO 8601 whatever the settings.
        const auto nombre = foundation::TryStrToFloat(texte, foundation::CurrentFormatSettings());
        return nombre ? Value(*nombre) : Value::Null();
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        const auto date = foundation::TryISO8601ToDateTime(texte);
        // The zero moment counts as no date and gives Null.
        return date && *date != foundation::TDateTime(0.0) ? Value(*date) : Value::Null();
    }
    default:
        return Value::Null();
    }
}

// The answer names a family rather than the exact type: ftSmallint and ftLargeint both give
// "Integer". A number refused by TypeDeChamp ends as "Unknown".
std::string GetStringFieldType(const TSQLTableFormat& format)
{
    switch (TypeDeChamp(format.DataType)) {
    case TFieldType::ftString:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return "String";
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return "Integer";
    case TFieldType::ftBoolean:
        return "Boolean";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
        return "Float";
    case TFieldType::ftDate:
        return "Date";
    case TFieldType::ftTime:
        return "Time";
    case TFieldType::ftDateTime:
        return "DateTime";
    case TFieldType::ftBlob:
        return "BLOB";
    case TFieldType::ftMemo:
        return "Memo";
    default:
        return "Unknown";
    }
}

void CreateField(const TSQLTableFormat& format, data::TQDCustomDataSet& Dataset, bool Calculated)
{
    TFieldType type = TypeDeChamp(format.DataType);
    int size = format.Size;
    // A type that is unknown or out of range still gives a usable field: a string with the row's
    // own Size.
    if (type == TFieldType::ftUnknown) {
        type = TFieldType::ftString;
    }
    // Only a calculated field is changed; otherwise a blob or memo keeps its type and Size.
    if (Calculated && (type == TFieldType::ftBlob || type == TFieldType::ftMemo)) {
        type = TFieldType::ftString;
        size = 65000;
    }
    Dataset.AddFieldDef(format.FieldName, type, size);
    // The marks are reached by field name, so the definition has to be added first.
    Dataset.FieldMarks(format.FieldName).DisplayLabel = format.DisplayLabel;
}

std::vector<data::TID> DedoublonneTableFormat(data::TSQLRest& RestClientBP, const TTestMembre& estMembre)
{
    // Membership is tested before the table is even read; the text names the operation asked for.
    VerifieMembreAssistance(estMembre, "Dédoublonne \"TableFormat\" du serveur");
    std::vector<data::TID> doublons;
    std::set<std::string> vues;
    // The order by ID decides which row survives: with ID 4 "Client.Nom" and ID 9 "CLIENT.NOM" the
    // key is the same, the second insert fails, and 9 is listed for deletion. "1=1" is a condition
    // true for all rows, there to carry the ORDER BY.
    for (const TSQLTableFormat& format : RestClientBP.RetrieveRows<TSQLTableFormat>("1=1 ORDER BY ID", {})) {
        if (!vues.insert(NomTableFieldNameDe(format.NomTable, format.FieldName)).second) {
            doublons.push_back(format.ID);
        }
    }
    // Opened once the list is complete, so it covers just the deletions, and committed after the
    // last of them. Without duplicates nothing is deleted and the list returned is empty.
    data::TScopedTransaction transaction(RestClientBP);
    for (const data::TID id : doublons) {
        RestClientBP.Delete(TSQLTableFormat::StaticClass(), id);
    }
    transaction.Commit();
    return doublons;
}

bool EffaceTableFormatOverride(data::TSQLRest& RestClientBP, data::TID id, const TTestMembre& estMembre)
{
    VerifieMembreAssistance(estMembre, "Efface un enregistrement de \"Override TableFormat\"");
    data::TScopedTransaction transaction(RestClientBP);
    // The answer is kept so that the commit comes before the return; false means no row changed.
    const bool efface = RestClientBP.Delete(TSQLTableFormatOverride::StaticClass(), id);
    transaction.Commit();
    return efface;
}

std::string DescriptionCategorie(bool IstableArDeLa)
{
    return IstableArDeLa ? "Table de logiciel ArDeLa" : "à définir";
}

data::TID GetIdCategorieByName(data::TSQLRest& Rest, const std::string& Nom, bool IstableArDeLa)
{
    data::TSQLRGPDCategorieDonnee categorie;
    // Escaping makes % and _ plain characters; without it "A_B" would also find "AXB". LIKE in
    // SQLite ignores the case of ASCII letters, so "client" finds "Client".
    if (Rest.Retrieve(std::string("Nom like ?") + data::kLikeEscapeClause,
                      {foundation::Value(data::EscapeLikePattern(Nom))}, categorie)) {
        return categorie.ID;
    }
    // IstableArDeLa matters from here on only: a category that was found keeps the description it
    // has.
    categorie.Nom = Nom;
    categorie.Description = DescriptionCategorie(IstableArDeLa);
    return Rest.Add(categorie);
}

// The order is fixed: the field, then the description that refers to it, then the audit rows, then
// the commit. For an update, Ancien and AncienRGPD must hold the stored rows with their IDs, since
// the undo and the audit rely on them; for a new row they are not used.
void EnregistreChampPerso(data::TSQLRest& Rest, data::TPisteAudit* PisteAudit, const std::string& NomTable,
                          const data::TSQLTableFormat& Ancien, data::TSQLTableFormat& Champ,
                          const data::TSQLRGPDDonnee& AncienRGPD, data::TSQLRGPDDonnee& RGPD)
{
    data::TScopedTransaction transaction(Rest);
    // Both flags are read before the writes, because Add fills in the ID and the test would then
    // answer otherwise.
    const bool nouveau = Champ.ID == 0;
    const bool nouvelleDescription = RGPD.ID == 0;
    // Declared after the transaction, so it is destroyed first and can still ask it whether it
    // covers the writes.
    foundation::ScopeGuard defait([&] {
        if (transaction.Covered()) {
            return;
        }
        // No transaction holds the writes: what was added goes, what was updated goes back.
        if (nouveau && Champ.ID != 0) {
            // An ID still at 0 would mean that the insertion itself failed, leaving nothing to
            // delete.
            Rest.Delete(data::TSQLTableFormat::StaticClass(), Champ.ID);
        } else if (!nouveau) {
            // Runs even if the failure came before the update; it then writes back the values
            // already stored.
            data::TSQLTableFormat remis = Ancien;
            Rest.Update(remis);
        }
        if (nouvelleDescription && RGPD.ID != 0) {
            Rest.Delete(data::TSQLRGPDDonnee::StaticClass(), RGPD.ID);
        } else if (!nouvelleDescription) {
            data::TSQLRGPDDonnee remise = AncienRGPD;
            Rest.Update(remise);
        }
    });
    if (nouveau) {
        Rest.Add(Champ);
    } else {
        Rest.Update(Champ);
    }
    // For a new field this ID exists only once Add has run.
    RGPD.IdTableFormat = Champ.ID;
    // A category already chosen is kept; 0 means none, and the one named after the table is found
    // or made.
    if (RGPD.IDRGPDCategorieDonnee.value == 0) {
        RGPD.IDRGPDCategorieDonnee.value = GetIdCategorieByName(Rest, NomTable, false);
    }
    if (nouvelleDescription) {
        Rest.Add(RGPD);
    } else {
        Rest.Update(RGPD);
    }
    // Without an audit trail the field is stored all the same. The rows are recorded before the
    // commit, so a failure here undoes the field as well.
    if (PisteAudit != nullptr) {
        if (nouveau) {
            PisteAudit->RecordAdd("TableFormat", Champ, {});
        } else {
            PisteAudit->RecordUpdate("TableFormat", Ancien, Champ, {});
        }
        if (nouvelleDescription) {
            PisteAudit->RecordAdd("RGPDDonnee", RGPD, {});
        } else {
            PisteAudit->RecordUpdate("RGPDDonnee", AncienRGPD, RGPD, {});
        }
    }
    transaction.Commit();
    // Dismissed last: if the commit raises, the undo step is still armed.
    defait.Dismiss();
}

} // namespace ardela::session
