/*
 * Sets one field across the rows of the persons or families table, and lists the fields that can
 * be chosen for it. InitChampTable loads the rows, asks SourceValue for each new value, applies it
 * to the row in memory, then writes and audits the row only if its content changed. The helpers
 * handle two kinds of field: columns, reached through ColumnOf, and "fp_" user fields, which are
 * members of the row's document. Table names pass through ClassOf first, so the later casts see
 * only its two classes.
 */
#include "data/audit/reinit_champ.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_table_with_perso.h"
#include "data/datasets/qd_field.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_column.h"
#include "data/orm/sql_rest.h"
#include "data/stores/util_synopse.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "foundation/work/progress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <optional>

namespace ardela::data {

using foundation::SameText;
using foundation::Value;

namespace {

constexpr const char* kDescription = "TDialogReinitChamp.InitChampTable";

bool IsPerso(const std::string& field)
{
    return StartsWithText(field, "fp_");
}

// Throws on any other name. SourceValue compares descriptors by address and FieldOf casts rows to
// TSQLTableWithPerso, so adding a third class means checking both.
const ClassDescriptor& ClassOf(const std::string& table)
{
    if (SameText(table, "Personne")) {
        return TSQLPersonne::StaticClass();
    }
    if (SameText(table, "Famille")) {
        return TSQLFamille::StaticClass();
    }
    throw foundation::Error("Type de classe inconnu dans TDialogReinitChamp.Button1Click :" + table);
}

const TSQLColumn& ColumnOf(const TSQLRecord& row, const std::string& field)
{
    const TSQLColumn* column = TSQLRecordProperties::Of(row.ClassType()).Find(field);
    if (column == nullptr) {
        throw foundation::Error("Champ " + field + " inconnu dans la table " + row.SQLTableName());
    }
    return *column;
}

// The field's value in a row: a member of its document (Unassigned when missing), or a column.
Value FieldOf(const TSQLRecord& row, const std::string& field)
{
    if (IsPerso(field)) {
        return static_cast<const TSQLTableWithPerso&>(row).PersoGetValue(field);
    }
    return ValueFromSql(ColumnOf(row, field).ToSql(row));
}

// The value of the source field for that row; Null when the linked row does not exist.
Value SourceValue(TSQLRest& rest, const TSQLRecord& row, const FieldResetRequest& request)
{
    switch (request.Source) {
    case FieldResetSource::FixedValue:
        return request.Value;
    case FieldResetSource::SameTable:
        return FieldOf(row, request.ChampRecopie);
    case FieldResetSource::OtherTable:
        break;
    }
    // The link is held by the person's Famille column, so the lookup depends on the row's side:
    // family 12 reads a person whose Famille is 12.
    if (&row.ClassType() == &TSQLFamille::StaticClass()) {
        TSQLPersonne personne;
        return rest.Retrieve("Famille=?", {Value(row.ID)}, personne) ? FieldOf(personne, request.ChampRecopie)
                                                                     : Value::Null();
    }
    // In the other direction, a person with Famille 12 reads family 12; a missing, zero or
    // negative link gives Null without a query.
    const TID famille = FieldOf(row, "Famille").ToInt64Or(0);
    TSQLFamille linked;
    return famille > 0 && rest.Retrieve(famille, linked) ? FieldOf(linked, request.ChampRecopie)
                                                         : Value::Null();
}

// The type of a column without description, in the kinds that descriptions use.
TFieldType ResetTypeOf(const TSQLColumn& column)
{
    const TFieldType type = FieldDefOfColumn(column).DataType;
    // Text types all become ftString and integer types ftInteger; the other families keep their
    // exact type.
    switch (FamilyOf(type)) {
    case TFieldFamily::Text:
        return TFieldType::ftString;
    case TFieldFamily::Integer:
        return TFieldType::ftInteger;
    default:
        return type;
    }
}

// InitChampTable changes the row in place, so the audit needs this separate copy of the old state.
// Columns travel through their SQL form, and ID is copied apart from them.
std::unique_ptr<TSQLRecord> CopyOf(const TSQLRecord& row)
{
    auto copy = TSQLRecord::CreateOf(row.ClassType());
    copy->ID = row.ID;
    for (const auto& column : TSQLRecordProperties::Of(row.ClassType()).Columns()) {
        column.FromSql(*copy, column.ToSql(row));
    }
    return copy;
}

} // namespace

std::vector<FieldResetChoice> ChampsProposes(TSQLRest& aMember, TSQLRest* aReference,
                                             const std::string& aTable)
{
    static constexpr const char* kExclus[] = {
        "Created", "Signature",    "Latitude",     "Longitude", "ScoreAdresse",      "ID", "Numero", "Data",
        "Age",     "NombreMembre", "DateCreation", "Modified",  "StatusGestionCerfa"};
    const ClassDescriptor& table = ClassOf(aTable);
    const std::string tableName = TSQLRecord::SQLTableNameOf(table);
    const auto exclu = [](const std::string& name) {
        return foundation::Trim(name).empty() || StartsWithText(name, "Cerfa") ||
               std::any_of(std::begin(kExclus), std::end(kExclus),
                           [&](const char* exclus) { return SameText(exclus, name); });
    };
    // Answers nothing when there is no reference base or no matching description; either way the
    // column falls back on its own name and type.
    const auto description = [&](TSQLRest* rest, const std::string& name) -> std::optional<TSQLTableFormat> {
        TSQLTableFormat format;
        if (rest != nullptr && rest->Retrieve("(NomTable=?) AND (FieldName=?)", {tableName, name}, format)) {
            return format;
        }
        return std::nullopt;
    };
    std::vector<FieldResetChoice> choices;
    const auto add = [&](const std::string& name, TFieldType type,
                         const std::optional<TSQLTableFormat>& format) {
        FieldResetChoice choice;
        choice.FieldName = name;
        // A description's type replaces the column's, but its label counts only when not empty.
        // "Nom" without description gives "Nom (Nom)"; labelled "Nom usuel", it gives "Nom usuel
        // (Nom)".
        choice.DataType = format ? static_cast<TFieldType>(format->DataType) : type;
        choice.DisplayLabel = format && !format->DisplayLabel.empty() ? format->DisplayLabel : name;
        choice.Text = choice.DisplayLabel + " (" + name + ")";
        choices.push_back(std::move(choice));
    };
    for (const auto& column : TSQLRecordProperties::Of(table).Columns()) {
        if (!exclu(column.Name())) {
            add(column.Name(), ResetTypeOf(column), description(aReference, column.Name()));
        }
    }
    for (const auto& row : TSQLTableWithPerso::GetFieldNameList(aMember, table)) {
        const auto& format = static_cast<const TSQLTableFormat&>(*row);
        if (!exclu(format.FieldName)) {
            add(format.FieldName, TFieldType::ftString, format);
        }
    }
    return choices;
}

std::string TableRecopieOf(const std::string& tableDest)
{
    return SameText(tableDest, "Personne") ? "Famille" : "Personne";
}

std::size_t InitChampTable(TSQLRest& aRest, TPisteAudit& aPiste, const FieldResetRequest& aRequest,
                           foundation::TProgress* aProgress)
{
    const ClassDescriptor& table = ClassOf(aRequest.TableDest);
    const std::string tableName = TSQLRecord::SQLTableNameOf(table);
    auto rows = aRest.RetrieveList(table, {}, {});
    const auto progress = foundation::TProgress::CreateSubProgress(
        aProgress, static_cast<std::uint32_t>(rows.size()), "Modification en cours, veuillez patienter ...");
    TTableWithPerso perso(aRest, &aRest);
    perso.SetTableName(tableName);
    // Field writes and trail entries are made under this transaction; an exception in the loop
    // skips the Commit at the end.
    TScopedTransaction transaction(aRest);
    std::size_t changed = 0;
    for (auto& row : rows) {
        const Value current = FieldOf(*row, aRequest.ChampDest);
        // Filled means a non-empty text, so with SaufSiRempli a row whose value reads as "" is
        // still set.
        const bool skip = aRequest.SaufSiRempli && !current.ToTextOr("").empty();
        if (!skip) {
            const auto before = CopyOf(*row);
            // Null from a missing linked row does not skip the row: it is applied like any other
            // value.
            const Value value = SourceValue(aRest, *row, aRequest);
            bool write = false;
            if (IsPerso(aRequest.ChampDest)) {
                auto& record = static_cast<TSQLTableWithPerso&>(*row);
                // a document that lacks the member does not get it
                const nlohmann::json old = record.Data.Document();
                // The order of the operands matters: the unassigned test keeps PersoUpdateField
                // from touching a document that lacks the member, and the comparison must follow
                // the update. Setting 5 over 5 leaves the document equal, so nothing is written.
                write = !current.IsUnassigned() && record.PersoUpdateField(aRequest.ChampDest, value) &&
                        record.Data.Document() != old;
                if (write) {
                    perso.WriteMembers(row->ID, {{aRequest.ChampDest, value}});
                }
            } else {
                const TSQLColumn& column = ColumnOf(*row, aRequest.ChampDest);
                const SqlValue old = column.ToSql(*row);
                TUtilSynopse::RowToSQLRecord({{column.Name(), value}}, *row);
                // Compared once the row has taken the value, in the column's SQL form, so a value
                // that converts to what was already there is neither written nor audited.
                write = !(column.ToSql(*row) == old);
                if (write) {
                    aRest.Update(*row, {column.Name()});
                }
            }
            if (write) {
                // Comes after the row was changed in memory: before holds the old values, row the
                // new ones.
                aPiste.RecordUpdate(tableName, *before, *row, kDescription);
                ++changed;
            }
        }
        // Stands outside the tests, so skipped and unchanged rows advance the progress too.
        progress->Next();
    }
    transaction.Commit();
    return changed;
}

} // namespace ardela::data
