/*
 * Moves persons and families between their rows and JSON exchange objects, and keeps the derived
 * columns of both: age, copied address and receipt status. Receipt flags of years beyond those a
 * record class declares live in added columns, so the single-object exports merge them into the
 * JSON and the imports write them separately. An import does all its writes in one transaction.
 * Ages and receipt status also have SQL forms that work directly on stored rows.
 */
#include "members/fiches/table_personne.h"

#include "data/connection/qd_connection.h"
#include "data/orm/colonnes_annuelles.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_table_indexes.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"
#include "foundation/format/date_texts.h"
#include "members/fiches/echange_tz.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::members {

using foundation::TDateTime;
using foundation::Value;

namespace {

constexpr std::int64_t kAgeMax = 119;

std::string Table(const foundation::ClassDescriptor& table)
{
    return data::TSQLRecordProperties::Of(table).SQLTableName();
}

// The yearly receipt flags: the class declares the years of the exchange format, the base
// holds the later ones as columns it added.
std::string PrefixeCerfa(const foundation::ClassDescriptor& table)
{
    return data::TSQLTableIndexes::AnnuellesOf(table);
}

// The exchange object of the row: the declared years as the format lists them, then, right
// after them, the later years that are set (a reader that knows only the declared ones ignores
// them; nothing unset travels, so the object of a row without later years is unchanged).
template <class T>
std::string ExchangeAvecAnnees(data::TSQLRest& Rest, TID ID)
{
    const std::string json = ExchangeOf<T>(Rest, ID);
    // Empty text means there is no such row, and parsing it would raise.
    if (json.empty()) {
        return json;
    }
    std::vector<int> annees;
    for (const auto& annee : data::AnneesAjoutees(Rest, T::StaticClass(), ID)) {
        if (annee.Valeur) {
            annees.push_back(annee.Annee);
        }
    }
    if (annees.empty()) {
        return json;
    }
    const auto objet = nlohmann::ordered_json::parse(json);
    const std::string derniere = data::TSQLTableIndexes::ColonneAnnuelle(
        PrefixeCerfa(T::StaticClass()), data::DerniereAnneeDeclaree(T::StaticClass()));
    // An ordered_json object appends new members at its end, so the values are copied one by one
    // to slip the later years in behind the last declared one. If that column's name is absent
    // from Valeur, nothing is inserted.
    nlohmann::ordered_json valeur = nlohmann::ordered_json::object();
    for (const auto& [nom, membre] : objet["Valeur"].items()) {
        valeur[nom] = membre;
        if (nom == derniere) {
            for (const int annee : annees) {
                valeur[data::TSQLTableIndexes::ColonneAnnuelle(PrefixeCerfa(T::StaticClass()), annee)] = true;
            }
        }
    }
    nlohmann::ordered_json resultat = objet;
    // Replacing an existing member keeps its position, so the rest of the exchange object stays in
    // order.
    resultat["Valeur"] = std::move(valeur);
    return resultat.dump();
}

// Adds the row as the shared step does; the
// flags of years after the declared ones go to their columns, which the base adds when missing.
template <class T>
T AddRowAvecAnnees(data::TSQLRest& Rest, const nlohmann::ordered_json& Json)
{
    // Checked before AddRow, so that malformed values insert no row.
    if (!Json.is_object()) {
        throw foundation::Error("Ligne d'échange invalide : les valeurs de la ligne sont attendues");
    }
    T row = AddRow<T>(Rest, Json);
    const auto& table = T::StaticClass();
    const int derniere = data::DerniereAnneeDeclaree(table);
    for (const auto& [nom, valeur] : Json.items()) {
        const int annee = data::TSQLTableIndexes::AnneeDeColonne(PrefixeCerfa(table), nom);
        // Only a JSON true goes on to the added columns; false, null or the number 1 is skipped
        // and needs no column.
        if (annee <= derniere || valeur != true) {
            continue;
        }
        // No receipt is made for a year not yet begun but the next: a later one is no flag of
        // this system, and would make the base grow a column for every year up to it.
        if (annee > foundation::YearOf(foundation::Now()) + 1) {
            // In 2025 a flag for 2026 passes and one for 2027 raises. The row has already been
            // inserted by then, which is why both callers commit only after this function has
            // returned.
            throw foundation::Error("Ligne d'échange invalide : reçu fiscal de l'année " +
                                    std::to_string(annee) + " (" + nom + ")");
        }
        // Needs the ID of the new row, hence after AddRow.
        data::EcritAnnee(Rest, table, row.ID, annee, true);
    }
    return row;
}

} // namespace

std::optional<std::int64_t> AgeAu(std::optional<TDateTime> naissance, TDateTime aujourdhui)
{
    if (!naissance || naissance->IsNoDate()) {
        return std::nullopt;
    }
    const auto n = foundation::DecodeDate(*naissance);
    const auto j = foundation::DecodeDate(aujourdhui);
    // Month and day are compared as one number. For a birth on 29 February 2004 that is 229: on 28
    // February 2025 (228) the year is not complete and the age is 20, on 1 March (301) it is 21.
    return j.Year - n.Year - (n.Month * 100 + n.Day > j.Month * 100 + j.Day ? 1 : 0);
}

std::string TTablePersonne::GetTzJson(data::TSQLRest& Rest, TID ID)
{
    return ExchangeAvecAnnees<data::TSQLPersonne>(Rest, ID);
}

void TTablePersonne::GetTzJson(data::TSQLRest& Rest, std::vector<std::string>& Lines, TID ID)
{
    data::TSQLPersonne personne;
    if (!Rest.Retrieve(ID, personne)) {
        return;
    }
    if (personne.Famille.value > 0) {
        Lines.push_back(TTableFamille::GetTzJson(Rest, personne.Famille.value));
        Lines.emplace_back(",");
    }
    Lines.push_back(personne.GetTzJson());
}

TID TTablePersonne::AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json, TID Famille)
{
    // Covers the insert, the yearly flags and the update below, so a failure in between does not
    // leave a committed half-imported person.
    data::TScopedTransaction transaction(Rest);
    auto personne = AddRowAvecAnnees<data::TSQLPersonne>(Rest, Json);
    if (Famille >= 0) {
        personne.Famille.value = Famille;
    }
    // The other columns were written by the insert; only the number and the family can differ from
    // it. A Famille of 0 is stored too, a negative one keeps the link from the JSON.
    Rest.Update(personne, {"Numero", "Famille"});
    transaction.Commit();
    return personne.ID;
}

void TTablePersonne::RecopieAdresseFamille(data::TSQLRest& Rest, data::TSQLPersonne& Personne)
{
    data::TSQLFamille famille;
    if (Personne.Famille.value == 0 || !Rest.Retrieve(Personne.Famille.value, famille)) {
        return;
    }
    // Changes the object in memory only; saving is up to the caller. Family fields are copied as
    // they are, so an empty one blanks the person's.
    Personne.Adresse1 = famille.Adresse1;
    Personne.Adresse2 = famille.Adresse2;
    Personne.Adresse3 = famille.Adresse3;
    Personne.Lieudit = famille.Lieudit;
    Personne.CodePostal = famille.CodePostal;
    Personne.Ville = famille.Ville;
    Personne.Pays = famille.Pays;
    Personne.Telperso = famille.TelPerso;
    Personne.Faxperso = famille.FaxPerso;
    Personne.Secteur = famille.Secteur;
    Personne.CodeRue = famille.CodeRue;
    Personne.Routage = famille.Routage;
}

void TTablePersonne::Valider(data::TSQLRest& Rest, data::TSQLPersonne& Personne, TDateTime Maintenant)
{
    // Stamps are filled only when empty, so saving again keeps the first ones.
    if (Personne.Datecreationfiche.IsNoDate()) {
        Personne.Datecreationfiche = Maintenant;
    }
    if (Personne.Datecreation.IsNoDate()) {
        Personne.Datecreation = foundation::DateOf(Maintenant);
    }
    // The family flag wins over the no-receipt flag. With both set, ExpressionStatusGestionCerfa
    // would count the person as without receipt, since it tests PasRecuFiscal first.
    if (Personne.Cerfafamille) {
        Personne.Pasrecufiscal = false;
    }
    Personne.Age = Personne.DateDeces ? std::nullopt : AgeAu(Personne.Datenaissance, Maintenant);
    if (Personne.Age && *Personne.Age > kAgeMax) {
        Personne.Age.reset();
    }
    // Runs at each validation while the flag is set, so edits made to the person's own address
    // fields are overwritten.
    if (Personne.AdresseFamille) {
        RecopieAdresseFamille(Rest, Personne);
    }
}

void TTablePersonne::UpdateAge(data::TQDConnection& Connection, TDateTime Aujourdhui)
{
    const std::string table = Table(data::TSQLPersonne::StaticClass());
    // Takes the difference of the years, less 1 while the birthday is still ahead. '%m-%d' is
    // zero-padded, so comparing text compares days: born 1980-10-05, on 2025-03-01, gives 45 - 1 =
    // 44. Without a birth date strftime yields NULL and so does the age.
    Connection.ExecSQL("UPDATE " + table +
                           " SET Age=cast(strftime('%Y',:jour) as integer) - strftime('%Y',DateNaissance) - "
                           "cast(strftime('%m-%d',DateNaissance)>strftime('%m-%d',:jour) as integer)",
                       {Value(foundation::DateToISO8601(Aujourdhui))});
    // Must follow the first update, which computes an age for the deceased as well and would fill
    // in again what this one clears.
    Connection.ExecSQL("UPDATE " + table + " SET Age=:age WHERE (Age>=:max) or (DateDeces is not Null)",
                       {Value::Null(), Value(kAgeMax)});
}

std::string TTableFamille::GetTzJson(data::TSQLRest& Rest, TID ID)
{
    return ExchangeAvecAnnees<data::TSQLFamille>(Rest, ID);
}

TID TTableFamille::AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json)
{
    // As for persons, the row, its added years and its number are committed together.
    data::TScopedTransaction transaction(Rest);
    auto famille = AddRowAvecAnnees<data::TSQLFamille>(Rest, Json);
    Rest.Update(famille, {"Numero"});
    transaction.Commit();
    return famille.ID;
}

const std::string& TTableFamille::ExpressionStatusGestionCerfa()
{
    using S = data::TTypeStatusGestionCerfa;
    // One pass over the family's persons, whatever their number.
    static const std::string expression = [] {
        const auto rang = [](S status) { return std::to_string(static_cast<int>(status)); };
        const std::string famille = Table(data::TSQLFamille::StaticClass());
        // The order of the cases matters. Of three persons, one with PasRecuFiscal fails the first
        // test (3 against 1) and stops at the second, mixed. If none has it, the CerfaFamille
        // flags decide, and two grouped out of three fall through to ELSE, mixed again. total
        // gives 0 rather than NULL over no rows, so a family without persons meets the first case
        // and gets tsgc_TousPasCerfa.
        return "(SELECT CASE WHEN count(*)=total(P.PasRecuFiscal<>0) THEN " + rang(S::tsgc_TousPasCerfa) +
               " WHEN total(P.PasRecuFiscal<>0)>0 THEN " + rang(S::tsgc_Mixte) +
               " WHEN count(*)=total(P.CerfaFamille<>0) THEN " + rang(S::tsgc_TousRegroupe) +
               " WHEN count(*)=total(P.CerfaFamille=0) THEN " + rang(S::tsgc_TousNonRegroupe) + " ELSE " +
               rang(S::tsgc_Mixte) + " END FROM " + Table(data::TSQLPersonne::StaticClass()) +
               " P WHERE P.Famille=" + famille + ".ID)";
    }();
    return expression;
}

void TTableFamille::UpdateStatusGestionCerfa(data::TQDConnection& Connection, TID IdFamille)
{
    // Reads the persons as stored, so call it after their flags or their family link have been
    // saved.
    Connection.ExecSQL("UPDATE " + Table(data::TSQLFamille::StaticClass()) +
                           " SET StatusGestionCerfa=" + ExpressionStatusGestionCerfa() + " WHERE ID=:id",
                       {Value(IdFamille)});
}

} // namespace ardela::members
