/*
 * Turns the ledger lines picked by a clause into three in-memory tables: credits, debits and a
 * summary, with one money column per month. VentileParMois first reads the earliest and latest
 * dates to fix the month columns, then reads the lines once, shares each amount over its months
 * and sorts the line to the credit or debit side. The tables have the same columns, filled by
 * position, so Table, Remplit and AjouteLigne must agree on the layout. Lines go in before totals,
 * because the total rows stand below them and carry on their numbering. ClauseVentilation and
 * ComptesInternesTerminaux prepare the clause beforehand.
 */
#include "accounting/balances/ventilation_mois.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/work/progress.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

namespace ardela::accounting {

namespace {

using data::TFieldType;
using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

// Bound as :Status in each query here, so that deleted entries count neither for the month range
// nor for the amounts.
constexpr std::int64_t kSupprimee = static_cast<std::int64_t>(foundation::TStatusSaisie::statusSupprimee);

// Months counted from year 0, so that two dates compare by their month.
int IndexMois(TDateTime date)
{
    // March 2024 gives 2024 * 12 + 2 = 24290 and January 2025 gives 24300, so a difference of two
    // indexes is a number of months, across years too.
    const auto parts = foundation::DecodeDate(date);
    return parts.Year * 12 + parts.Month - 1;
}

// Month cells hold amounts without sign; the table the line is in tells its side.
Money Absolu(Money montant)
{
    return montant.IsNegative() ? -montant : montant;
}

// The bound of the lines of the range in the sector, and of the multi-line periods.
Value Borne(data::TQDConnection& connexion, const std::string& expression, const std::string& table,
            const std::vector<Value>& valeurs)
{
    // Stays unassigned when the query yields nothing, which Date then reads as no date. The values
    // must follow the order Debut, Fin, Status, Secteur.
    Value valeur;
    connexion.TryValueFromSQL(
        "SELECT " + expression + " FROM " + table +
            " WHERE (DateOperation>=:Debut) and (DateOperation<=:Fin) and (Status<>:Status) "
            "and (Secteur=:Secteur)",
        valeurs, valeur);
    return valeur;
}

std::optional<TDateTime> Date(const Value& valeur)
{
    // Min and Max over no row give Null, so an empty range ends here.
    if (valeur.IsNull() || valeur.IsUnassigned() || (valeur.IsText() && valeur.ToTextOr("").empty())) {
        return std::nullopt;
    }
    const TDateTime date = valeur.ToDateTimeOr(TDateTime());
    // what is not after 1 January 1900 is no date
    return date > foundation::EncodeDate(1900, 1, 1) ? std::optional(date) : std::nullopt;
}

// One ledger line ready for its table. Mois has one amount per month column, the first being the
// earliest month. Total is credit less debit and keeps its sign. Debut and Fin are both the
// operation date unless the line has a period of its own.
struct Ligne {
    std::string NumeroPiece, Libelle, Compte, CompteInterne, Analytique[3];
    Money Total;
    TDateTime Debut, Fin;
    std::vector<Money> Mois;
};

// In the order of the cells 1 to 7; the sizes in Table and the texts in Remplit follow the same
// order.
constexpr const char* kColonnesTexte[] = {"NumeroPiece",      "Libelle",           "CompteOfficiel",
                                          "CompteInterne",    "CompteAnalytique1", "CompteAnalytique2",
                                          "CompteAnalytique3"};

// Builds an empty, open table. Its positions are relied on elsewhere: 0 is ID, 1 to 7 the texts, 8
// the total, 9 onwards the months, then the two period dates. With three months, these are 9 to
// 11, then 12 and 13. A column added before the months shifts the numbers used in Remplit and
// AjouteLigne.
std::unique_ptr<data::TQDMemoryTable> Table(const std::vector<std::string>& mois)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("ID", TFieldType::ftAutoInc);
    const int tailles[] = {50, 300, 30, 30, 30, 30, 30};
    for (int i = 0; i < 7; ++i) {
        table->AddFieldDef(kColonnesTexte[i], TFieldType::ftString, tailles[i]);
    }
    table->AddFieldDef("MontantTotal", TFieldType::ftCurrency);
    for (const auto& nom : mois) {
        table->AddFieldDef(nom, TFieldType::ftCurrency);
    }
    table->AddFieldDef("DebutPeriode", TFieldType::ftDateTime);
    table->AddFieldDef("FinPeriode", TFieldType::ftDateTime);
    table->Open();
    return table;
}

// A row of the amounts (total then months); a missing amount stays Null.
void AjouteLigne(data::TQDMemoryTable& table, const std::string& libelle, const std::vector<Money>* montants,
                 bool avecTotal = true)
{
    // Goes on from the rows already present, so the IDs follow those given by Remplit.
    const int id = table.RecordCount() + 1;
    table.Append();
    table.SetCell(0, Value(std::int64_t{id}));
    table.SetCell(2, Value(libelle));
    if (montants != nullptr) {
        // Item 0 of the amounts is the total and falls in cell 8, item 1 in the first month, cell
        // 9. Without the total, the loop starts at 1 and cell 8 is left unset.
        for (std::size_t i = avecTotal ? 0 : 1; i < montants->size(); ++i) {
            table.SetCell(static_cast<int>(8 + i), Value((*montants)[i]));
        }
    }
    table.Post();
}

// The totals of a line table into it and into the summary: the sums, then the running sums.
struct Totaux {
    std::vector<Money> Sommes;
    std::vector<Money> Cumuls;
};
// Call it once the lines are in the table, as its rows are appended at the end. The line table
// gets a blank row first; the summary gets just the two total rows, below the heading the caller
// has written.
Totaux AjouteTotaux(const std::vector<Ligne>& lignes, std::size_t mois, data::TQDMemoryTable& table,
                    data::TQDMemoryTable& resume)
{
    // Both vectors have the total at 0 and month i at i + 1, the layout AjouteLigne expects.
    Totaux totaux{std::vector<Money>(mois + 1), std::vector<Money>(mois + 1)};
    for (const auto& ligne : lignes) {
        totaux.Sommes[0] += ligne.Total;
        for (std::size_t i = 0; i < mois; ++i) {
            totaux.Sommes[i + 1] += ligne.Mois[i];
        }
    }
    for (std::size_t i = 1; i <= mois; ++i) {
        // Month sums of 10, 20 and 5 give 10, 30 and 35. Cumuls[0] is still zero here, so the
        // first month starts from its own sum.
        totaux.Cumuls[i] = totaux.Cumuls[i - 1] + totaux.Sommes[i];
    }
    totaux.Cumuls[0] = Money();
    AjouteLigne(table, {}, nullptr);
    for (auto* cible : {&table, &resume}) {
        AjouteLigne(*cible, "TOTAUX", &totaux.Sommes);
        AjouteLigne(*cible, "TOTAUX Cumulés", &totaux.Cumuls, false);
    }
    return totaux;
}

void Remplit(data::TQDMemoryTable& table, const std::vector<Ligne>& lignes)
{
    table.BeginUpdate();
    // Leaves room for the rows that AjouteTotaux appends after the lines.
    table.ReserveRows(static_cast<int>(lignes.size()) + 4);
    std::int64_t id = 0;
    for (const auto& ligne : lignes) {
        table.Append();
        table.SetCell(0, Value(++id));
        const std::string* textes[] = {&ligne.NumeroPiece,   &ligne.Libelle,       &ligne.Compte,
                                       &ligne.CompteInterne, &ligne.Analytique[0], &ligne.Analytique[1],
                                       &ligne.Analytique[2]};
        for (int i = 0; i < 7; ++i) {
            table.SetCell(1 + i, Value(*textes[i]));
        }
        table.SetCell(8, Value(ligne.Total));
        for (std::size_t i = 0; i < ligne.Mois.size(); ++i) {
            // A month without an amount stays empty in the grid instead of showing a zero.
            if (!ligne.Mois[i].IsZero()) {
                table.SetCell(static_cast<int>(9 + i), Value(ligne.Mois[i]));
            }
        }
        // The period dates come after the last month, so their position depends on the number of
        // months.
        const int apres = 9 + static_cast<int>(ligne.Mois.size());
        table.SetCell(apres, Value(ligne.Debut));
        table.SetCell(apres + 1, Value(ligne.Fin));
        table.Post();
    }
    table.EndUpdate();
}

} // namespace

// Defined here, where TQDMemoryTable is a complete type: the header only declares it, and the
// unique_ptr members need the full type to destroy a table.
TVentilationMois::TVentilationMois() = default;
TVentilationMois::TVentilationMois(TVentilationMois&&) noexcept = default;
TVentilationMois& TVentilationMois::operator=(TVentilationMois&&) noexcept = default;
TVentilationMois::~TVentilationMois() = default;

// The names used here (:Compte, :I0, :Code) must differ from :Debut, :Fin, :Status and :Secteur,
// since the clause is set into a query that has those too.
TClauseVentilation ClauseVentilation(TPlanVentilation Plan, const std::string& Numero,
                                     const std::vector<std::string>& ComptesInternes,
                                     const std::string& Prefixe)
{
    const std::string like = std::string(" LIKE :Compte") + data::kLikeEscapeClause;
    switch (Plan) {
    case TPlanVentilation::Officiel:
        // The wildcards in the number are escaped before the final % is added, so only that one
        // acts as a pattern: 512 becomes 512% and finds 512 as well as 5121.
        return {"(" + Prefixe + "Compte" + like + ")", {Value(data::EscapeLikePattern(Numero) + "%")}};
    case TPlanVentilation::Interne: {
        if (ComptesInternes.empty()) {
            return {"(1=1)", {}};
        }
        TClauseVentilation clause{"(" + Prefixe + "CompteInterne IN (", {}};
        for (std::size_t i = 0; i < ComptesInternes.size(); ++i) {
            // One name per account, with its value added in the same step: two accounts give IN
            // (:I0,:I1) and two values.
            clause.Where += (i == 0 ? ":I" : ",:I") + std::to_string(i);
            clause.Valeurs.emplace_back(ComptesInternes[i]);
        }
        clause.Where += "))";
        return clause;
    }
    case TPlanVentilation::Analytique1:
    case TPlanVentilation::Analytique2:
    case TPlanVentilation::Analytique3:
        return {
            "(" + Prefixe + "CodeAnalytique" +
                std::to_string(static_cast<int>(Plan) - static_cast<int>(TPlanVentilation::Analytique1) + 1) +
                "=:Code)",
            {Value(Numero)}};
    case TPlanVentilation::Resultat:
        // The outer parentheses keep the OR together when the clause is joined to other conditions
        // with AND.
        return {"((" + Prefixe + "Compte LIKE '7%') OR (" + Prefixe + "Compte LIKE '6%'))", {}};
    }
    // Reached only by a value outside the enum, such as one cast from a number.
    throw foundation::Error("Bug");
}

std::vector<std::string> ComptesInternesTerminaux(data::TSQLRest& Rest, data::TID Exercice,
                                                  const std::string& Numero)
{
    std::vector<std::string> comptes;
    std::set<std::string> vus;
    data::TSQLPlanComptableInterne compte;
    if (Rest.Retrieve("Numero=?", {Value(Numero)}, compte) && compte.CompteTerminal) {
        comptes.push_back(Numero);
    }
    // Goes down depth first. A terminal child is added and not explored, any other child is
    // followed. The set vus holds the accounts already opened, which ends the recursion on a
    // cycle.
    const std::function<void(const std::string&)> descend = [&](const std::string& pere) {
        if (!vus.insert(pere).second) {
            return;
        }
        for (const auto& fils : Rest.RetrieveRows<data::TSQLPlanComptableInterne>(
                 "(Exercice=?) and (ComptePere=?)", {Value(Exercice), Value(pere)})) {
            if (fils.CompteTerminal) {
                // Keeps each number once, including the starting account if it turns up again
                // below itself.
                if (std::find(comptes.begin(), comptes.end(), fils.Numero) == comptes.end()) {
                    comptes.push_back(fils.Numero);
                }
            } else {
                descend(fils.Numero);
            }
        }
    };
    descend(Numero);
    return comptes;
}

std::string ColonneMois(TDateTime Date)
{
    const auto parts = foundation::DecodeDate(Date);
    char texte[16];
    // March 2024 gives 03-2024. The text is also the field name of the month column in the three
    // tables.
    std::snprintf(texte, sizeof texte, "%02d-%04d", parts.Month, parts.Year);
    return texte;
}

TVentilationMois VentileParMois(data::TQDConnection& Connexion, TDateTime Debut, TDateTime Fin,
                                data::TID Secteur, const TClauseVentilation& Clause,
                                foundation::TProgress* Progress)
{
    const std::vector<Value> bornes{Value(Debut), Value(Fin), Value(kSupprimee), Value(Secteur)};
    auto premiere = Date(Borne(Connexion, "Min(DateOperation)", "Ecriture", bornes));
    auto derniere = Date(Borne(Connexion, "Max(DateOperation)", "Ecriture", bornes));
    // A multi-line entry dated in January may cover November to April; the columns must then start
    // in November, though that is before the range asked for. The end is widened likewise below.
    if (const auto debutPeriode = Date(Borne(Connexion, "Min(DebutPeriode)", "Multiligne", bornes));
        debutPeriode && (!premiere || *debutPeriode < *premiere)) {
        premiere = debutPeriode;
    }
    if (const auto finPeriode = Date(Borne(Connexion, "Max(FinPeriode)", "Multiligne", bornes));
        finPeriode && (!derniere || *finPeriode > *derniere)) {
        derniere = finPeriode;
    }
    TVentilationMois ventilation;
    const int premierMois = premiere ? IndexMois(*premiere) : 0;
    if (premiere && derniere) {
        // Steps from the first day of each month, up to and including the month of the latest
        // date. Without dates there is no month column, and the lines keep only their totals.
        for (auto date = foundation::EncodeDate(foundation::DecodeDate(*premiere).Year,
                                                foundation::DecodeDate(*premiere).Month, 1);
             IndexMois(date) <= IndexMois(*derniere); date = foundation::IncMonth(date)) {
            ventilation.Mois.push_back(ColonneMois(date));
        }
    }
    const std::size_t nbMois = ventilation.Mois.size();

    // the lines with the period of their multi-line entry, in one reading
    std::vector<Value> valeurs{Value(Debut), Value(Fin), Value(kSupprimee)};
    // The values follow the order of their names in the statement: the clause stands between the
    // status and the sector, so its values go there too.
    valeurs.insert(valeurs.end(), Clause.Valeurs.begin(), Clause.Valeurs.end());
    valeurs.push_back(Value(Secteur));
    // The origin test is in the join and not in the WHERE, so lines of other origins are still
    // read, with a Null period. The alias e must match the prefix given to ClauseVentilation.
    auto lignes = Connexion.CreateDatasetQuery(
        "SELECT e.NumeroPiece, e.Libelle, e.Compte, e.CompteInterne, e.CodeAnalytique1, e.CodeAnalytique2, "
        "e.CodeAnalytique3, e.MontantCredit, e.MontantDebit, e.DateOperation, e.Origine, m.DebutPeriode, "
        "m.FinPeriode FROM Ecriture e LEFT JOIN Multiligne m ON (m.ID=e.Ventilation) AND (e.Origine IN "
        "(5,6,7)) "
        "WHERE (e.DateOperation>=:Debut) and (e.DateOperation<=:Fin) and (e.Status<>:Status) and (" +
            Clause.Where + ") and (e.Secteur=:Secteur) ORDER BY e.ID",
        valeurs);
    lignes->Open();
    auto progress = foundation::TProgress::CreateSubProgress(
        Progress, static_cast<std::uint32_t>(std::max(lignes->RecordCount(), 1)),
        "Chargement en cours, veuillez patienter ... (\"ChargeVentilMoisClick\")");
    std::vector<Ligne> credits;
    std::vector<Ligne> debits;
    for (int position = 0; position < lignes->RecordCount(); ++position) {
        const auto cellule = [&](int champ) -> const Value& { return lignes->CellAt(position, champ); };
        Ligne ligne;
        ligne.NumeroPiece = cellule(0).ToTextOr("");
        ligne.Libelle = cellule(1).ToTextOr("");
        ligne.Compte = cellule(2).ToTextOr("");
        ligne.CompteInterne = cellule(3).ToTextOr("");
        for (int i = 0; i < 3; ++i) {
            ligne.Analytique[i] = cellule(4 + i).ToTextOr("");
        }
        const Money credit = cellule(7).ToMoneyOr(Money());
        const Money debit = cellule(8).ToMoneyOr(Money());
        ligne.Total = credit - debit;
        ligne.Debut = ligne.Fin = cellule(9).ToDateTimeOr(TDateTime());
        ligne.Mois.assign(nbMois, Money());
        bool ignoree = false;
        // Adds an amount to its month column. A month outside the columns drops that amount and
        // marks the line, which still goes into its table.
        const auto ajoute = [&](TDateTime date, Money montant) {
            const int index = IndexMois(date) - premierMois;
            if (index < 0 || static_cast<std::size_t>(index) >= nbMois) {
                ignoree = true;
                return;
            }
            ligne.Mois[static_cast<std::size_t>(index)] += montant;
        };
        const auto origine = cellule(10).ToInt64Or(0);
        const auto debutPeriode = Date(cellule(11));
        const auto finPeriode = Date(cellule(12));
        const bool etalee = origine >= 5 && origine <= 7 && debutPeriode && finPeriode;
        // Both end months count: November 2023 to February 2024 gives 24289 - 24286 + 1 = 4. A
        // period that ends in a month before its start gives zero or less and is not spread.
        const int n = etalee ? IndexMois(*finPeriode) - IndexMois(*debutPeriode) + 1 : 0;
        if (etalee) {
            ligne.Debut = *debutPeriode;
            ligne.Fin = *finPeriode;
        }
        if (n >= 1) {
            // Truncating keeps the parts from exceeding the amount: a credit of 100.00 over 3
            // months gives 33.33 each, and the 0.01 left goes to the month of finPeriode, which
            // shows 33.34.
            const Money partCredit = credit.Divide(std::int64_t{n}, foundation::Rounding::TruncateToCent);
            const Money partDebit = debit.Divide(std::int64_t{n}, foundation::Rounding::TruncateToCent);
            Money resteCredit = credit;
            Money resteDebit = debit;
            for (int i = 0; i < n; ++i) {
                ajoute(foundation::IncMonth(*debutPeriode, i), Absolu(partCredit - partDebit));
                resteCredit -= partCredit;
                resteDebit -= partDebit;
            }
            ajoute(*finPeriode, Absolu(resteCredit - resteDebit));
        } else if ((origine >= 1 && origine <= 2) || origine == 4 || (origine >= 5 && origine <= 7)) {
            ajoute(ligne.Debut, Absolu(credit - debit));
        }
        // Counts the line once, however many of its months fell outside.
        ventilation.Ignorees += ignoree ? 1 : 0;
        (credit > debit ? credits : debits).push_back(std::move(ligne));
        progress->Next();
    }
    progress.reset();

    ventilation.Recettes = Table(ventilation.Mois);
    ventilation.Depenses = Table(ventilation.Mois);
    ventilation.Resume = Table(ventilation.Mois);
    // The lines must be in before AjouteTotaux runs on the same table.
    Remplit(*ventilation.Recettes, credits);
    Remplit(*ventilation.Depenses, debits);
    auto& resume = *ventilation.Resume;
    // The summary is built from top to bottom by the order of these calls: a heading, the totals
    // AjouteTotaux adds, a blank row, then the next block.
    AjouteLigne(resume, "Crédits/Recettes", nullptr);
    const auto recettes = AjouteTotaux(credits, nbMois, *ventilation.Recettes, resume);
    AjouteLigne(resume, {}, nullptr);
    AjouteLigne(resume, "Débits/Dépenses", nullptr);
    const auto depenses = AjouteTotaux(debits, nbMois, *ventilation.Depenses, resume);
    AjouteLigne(resume, {}, nullptr);
    AjouteLigne(resume, "Résumé", nullptr);
    std::vector<Money> totaux(nbMois + 1);
    std::vector<Money> cumuls(nbMois + 1);
    for (std::size_t i = 0; i <= nbMois; ++i) {
        totaux[i] = recettes.Sommes[i] - depenses.Sommes[i];
        // For a month, the difference of the running totals is the net of all months so far: nets
        // of 60 and -10 give 60, then 50. The CUMUL row is written with its first item, so its
        // total cell shows zero, where the "TOTAUX Cumulés" rows leave it empty.
        cumuls[i] = i == 0 ? Money() : recettes.Cumuls[i] - depenses.Cumuls[i];
    }
    AjouteLigne(resume, "TOTAUX", &totaux);
    AjouteLigne(resume, "CUMUL", &cumuls);
    return ventilation;
}

} // namespace ardela::accounting
