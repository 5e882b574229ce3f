/*
 * Closes a fiscal year, whole or up to a date, in three steps that the caller runs in order.
 * RefusCloture looks only at the year's own dates and state, ConstatsCloture queries the base and
 * counts what stands in the way, and ClosPeriode locks the entries, then numbers and signs the
 * ledger lines. None of them calls another, so ClosPeriode repeats none of the checks.
 * PeriodeOuverte and ValeursPeriode define the open entries of the period for both database steps
 * and must change together.
 */
#include "server/services/cloture.h"

#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"

#include <algorithm>
#include <map>

namespace ardela::server {

namespace {

using data::TID;
using foundation::Money;
using foundation::TDateTime;
using foundation::TNiveauErreur;
using foundation::TStatusSaisie;

// The closing's tests, numbered after those of the ledger generation (1 to 7).
constexpr std::int32_t kTestExercicePrecedent = 8;
// ConstatsCloture deletes its earlier findings by these two test numbers, so neither may be shared
// with another test.
constexpr std::int32_t kTestDesequilibre = 9;
constexpr std::int32_t kMcSaisieComptable = 2;

std::string NomTable(const data::ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

std::string Jour(TDateTime date)
{
    return foundation::FormatDateTime("dd/mm/yyyy", date, foundation::FrenchFormatSettings());
}

// An absent value or one that is not an integer gives 0, so a year with no closing number yet
// starts its numbering at 1.
std::int64_t Entier(const std::optional<data::SqlValue>& valeur)
{
    const auto* entier = valeur ? std::get_if<std::int64_t>(&*valeur) : nullptr;
    return entier != nullptr ? *entier : 0;
}

std::int64_t Statut(TStatusSaisie status)
{
    return static_cast<std::int64_t>(status);
}

void Constate(data::TSQLRestLocal& base, const data::TSQLExercices& annee, std::int32_t test, TID secteur,
              const std::string& message, const std::string& table, const std::string& id)
{
    data::TSQLLogGeneration ligne;
    ligne.NiveauErreur = TNiveauErreur::neError;
    ligne.IdCategorie = kMcSaisieComptable;
    ligne.IdTestGeneration = test;
    ligne.Message = message;
    ligne.TableReference = table;
    ligne.IDReference = id;
    ligne.Exercice = annee.ID;
    ligne.Secteur = secteur;
    base.Add(ligne);
}

// The entries of the year up to `fin` that are neither closed nor deleted, in `table`; the
// multi-line rows follow their header.
std::string PeriodeOuverte(const std::string& table)
{
    // The four placeholders are bound by position from ValeursPeriode: the year, two statuses, the
    // end date. date() drops the time on both sides, so an entry made at 18:30 on the last day
    // belongs to the period.
    std::string where = "(Exercice=?) AND (Status IN (?,?)) AND (date(DateOperation) <= date(?))";
    if (table == NomTable(data::TSQLSaisie::StaticClass())) {
        where += " AND (Ventilation=0)";
    }
    return where;
}

std::vector<data::SqlValue> ValeursPeriode(const data::TSQLExercices& annee, TDateTime fin)
{
    std::vector<data::SqlValue> valeurs;
    valeurs.emplace_back(annee.ID);
    valeurs.emplace_back(Statut(TStatusSaisie::statusBrouillard));
    valeurs.emplace_back(Statut(TStatusSaisie::statusApprouvee));
    valeurs.emplace_back(foundation::DateToISO8601(fin));
    return valeurs;
}

} // namespace

std::string RefusCloture(const data::TSQLExercices& annee, TDateTime fin, bool annuelle, TDateTime maintenant)
{
    const std::string exercice = std::to_string(annee.ID);
    if (annee.Cloturee) {
        return "L'exercice " + exercice + " est déjà clôturé";
    }
    if (annuelle) {
        // With a year ending on 31 December, the 31st itself is refused and 1 January is the first
        // day accepted. fin is not looked at for a whole year.
        if (foundation::DateOf(maintenant) <= foundation::DateOf(annee.FinExercice)) {
            return "Vous ne pouvez pas clôturer une base avant la fin de son exercice";
        }
        return {};
    }
    if (fin.IsNoDate() || foundation::DateOf(fin) < foundation::DateOf(annee.DebutExercice) ||
        foundation::DateOf(fin) > foundation::DateOf(annee.FinExercice)) {
        return "La date de fin de la clôture (" + (fin.IsNoDate() ? std::string("aucune") : Jour(fin)) +
               ") n'est pas dans l'exercice " + exercice;
    }
    // A new closing must go further than the last: after one up to 31 March, 31 March is refused
    // and 1 April accepted.
    if (foundation::DateOf(fin) <= foundation::DateOf(annee.FinPeriodeCloturee())) {
        return "L'exercice " + exercice + " est déjà clôturé jusqu'au " + Jour(annee.FinPeriodeCloturee());
    }
    return {};
}

int ConstatsCloture(data::TSQLRestLocal& base, const data::TSQLExercices& annee, TDateTime fin)
{
    auto& db = base.DB();
    db.Execute("DELETE FROM " + NomTable(data::TSQLLogGeneration::StaticClass()) +
                   " WHERE (Exercice=?) AND (IdTestGeneration IN (?,?))",
               {annee.ID, std::int64_t{kTestExercicePrecedent}, std::int64_t{kTestDesequilibre}});
    int constats = 0;
    // the year before is closed, or the base does not hold it (the user certified it)
    data::TSQLExercices precedente;
    // A year before that is not in the base is no finding. The finding is filed under the year
    // being closed, in sector 1, and refers to the earlier year by its ID.
    if (base.Retrieve(annee.ID - 1, precedente) && !precedente.Cloturee) {
        Constate(base, annee, kTestExercicePrecedent, 1,
                 "L'exercice précédent (" + std::to_string(precedente.ID) + ") n'est pas clôturé.",
                 NomTable(data::TSQLExercices::StaticClass()), std::to_string(precedente.ID));
        ++constats;
    }
    // each sector's lines of the period balance
    auto& statement =
        db.Prepared("SELECT Secteur, SUM(CAST(ROUND(MontantDebit * 10000) AS INTEGER)), "
                    "SUM(CAST(ROUND(MontantCredit * 10000) AS INTEGER)) FROM " +
                    NomTable(data::TSQLEcriture::StaticClass()) +
                    " WHERE (Exercice=?) AND (date(DateOperation) <= date(?)) GROUP BY Secteur");
    statement.BindAll({annee.ID, foundation::DateToISO8601(fin)});
    // Unbalanced sectors are collected first and reported after the loop, so that Constate does
    // not insert rows while this statement is still being stepped.
    std::vector<std::pair<TID, std::pair<Money, Money>>> desequilibres;
    while (statement.Step()) {
        // The query sums whole ten-thousandths, the raw unit read here: 12.34 becomes 123400.
        // Floating-point sums could leave a residue that makes equal totals differ.
        const Money debit = Money::FromRaw(statement.ColumnInt64(1));
        const Money credit = Money::FromRaw(statement.ColumnInt64(2));
        if (debit != credit) {
            desequilibres.push_back({statement.ColumnInt64(0), {debit, credit}});
        }
    }
    for (const auto& [secteur, totaux] : desequilibres) {
        const auto& reglages = foundation::FrenchFormatSettings();
        Constate(base, annee, kTestDesequilibre, secteur,
                 "Les écritures de la période ne sont pas équilibrées : débit " +
                     totaux.first.ToFixed(2, reglages) + ", crédit " + totaux.second.ToFixed(2, reglages) +
                     ".",
                 NomTable(data::TSQLSecteur::StaticClass()), std::to_string(secteur));
        ++constats;
    }
    // the entries that the generation of the period left in error
    for (const auto* table : {&data::TSQLSaisie::StaticClass(), &data::TSQLMultiligne::StaticClass()}) {
        const std::string nom = NomTable(*table);
        auto valeurs = ValeursPeriode(annee, fin);
        // Fills the StatusErreur placeholder, which comes after the four of PeriodeOuverte. These
        // entries are only counted; no finding is added for them here.
        valeurs.emplace_back(static_cast<std::int64_t>(TNiveauErreur::neError));
        constats += static_cast<int>(Entier(db.ValueOf("SELECT COUNT(*) FROM " + nom + " WHERE " +
                                                           PeriodeOuverte(nom) + " AND (StatusErreur=?)",
                                                       valeurs)));
    }
    return constats;
}

void ClosPeriode(data::TSQLRestLocal& base, data::ISignatureService& signataire, data::TSQLExercices& annee,
                 TDateTime fin, bool annuelle, TDateTime maintenant)
{
    auto& db = base.DB();
    const std::string quand = foundation::DateTimeToISO8601Text(maintenant);
    const auto ferme = Statut(TStatusSaisie::statusCloturee);
    const std::string saisie = NomTable(data::TSQLSaisie::StaticClass());
    const std::string multiligne = NomTable(data::TSQLMultiligne::StaticClass());
    // the headers first: their rows are found by them
    const auto periode = ValeursPeriode(annee, fin);
    std::vector<data::SqlValue> valeurs;
    // The new status goes first because the placeholder of SET precedes those of WHERE.
    valeurs.emplace_back(ferme);
    valeurs.insert(valeurs.end(), periode.begin(), periode.end());
    db.Execute("UPDATE " + multiligne + " SET Status=? WHERE " + PeriodeOuverte(multiligne), valeurs);
    std::vector<data::SqlValue> lignesSaisie;
    lignesSaisie.emplace_back(ferme);
    lignesSaisie.emplace_back(quand);
    lignesSaisie.insert(lignesSaisie.end(), periode.begin(), periode.end());
    // Written without the Ventilation=0 of PeriodeOuverte, so the rows of this table that carry
    // another value are locked along with the rest.
    db.Execute("UPDATE " + saisie +
                   " SET Status=?, DateCloture=? WHERE (Exercice=?) AND (Status IN (?,?)) AND "
                   "(date(DateOperation) <= date(?))",
               lignesSaisie);

    // the lines take their closing numbers in date order, after those of the earlier closings
    const std::string ecriture = NomTable(data::TSQLEcriture::StaticClass());
    // Lines numbered by an earlier closing are left alone. The ID order matters twice: it settles
    // ties in the sort below, and it makes the signing loop reach a line before the one that
    // follows it.
    auto lignes = base.RetrieveRows<data::TSQLEcriture>(
        "(Exercice=?) AND (NumeroCloture IS NULL) AND (date(DateOperation) <= date(?)) ORDER BY ID",
        {foundation::Value(annee.ID), foundation::Value(foundation::DateToISO8601(fin))});
    // Pointers into lignes, which must not grow or be reordered while they are in use.
    std::vector<data::TSQLEcriture*> parDate;
    for (auto& ligne : lignes) {
        parDate.push_back(&ligne);
    }
    std::stable_sort(parDate.begin(), parDate.end(), [](const auto* a, const auto* b) {
        return foundation::DateOf(a->DateOperation) < foundation::DateOf(b->DateOperation);
    });
    std::int64_t numero =
        Entier(db.ValueOf("SELECT MAX(NumeroCloture) FROM " + ecriture + " WHERE Exercice=?", {annee.ID}));
    for (auto* ligne : parDate) {
        ligne->NumeroCloture = ++numero;
        ligne->Status = TStatusSaisie::statusCloturee;
        ligne->DateCloture = maintenant;
    }
    // the number is signed: each line again, chained to the row before it as it now stands
    std::map<TID, std::string> signees;
    for (auto& ligne : lignes) {
        std::string precedente;
        if (const auto deja = signees.find(ligne.ID - 1); deja != signees.end()) {
            precedente = deja->second;
        } else if (data::TSQLEcriture avant; base.Retrieve(ligne.ID - 1, avant)) {
            precedente = avant.Signature;
        }
        ligne.Signe(signataire, precedente);
        signees[ligne.ID] = ligne.Signature;
        base.Update(ligne, {"Status", "DateCloture", "NumeroCloture", "Signature"});
    }

    // For a whole year the closed period ends at FinExercice, whatever fin was passed. annee is
    // the caller's own object, so it shows the new state on return.
    annee.DateFinPeriodeCloture = annuelle ? annee.FinExercice : fin;
    annee.Cloturee = annuelle;
    base.Update(annee, {"DateFinPeriodeCloture", "Cloturee"});
}

} // namespace ardela::server
