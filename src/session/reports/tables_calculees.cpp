/*
 * Builds the computed tables that reports ask for by name, as tables held in memory.
 * ConstruitTableCalculee compares the name with those it knows, gathers the user's fiscal year,
 * sector and base type in a Contexte, and hands over to one builder. A builder reads the base
 * through SurBase, with bound values, or through the caller's EnMemoire query, which takes plain
 * text; it groups the rows in maps or by breaks in a sorted result, and the caller owns the table
 * returned. ChargeVentilationMensuelTot differs: it refills a table made earlier by
 * CreeTableVentilationMensuelTot.
 */
#include "session/reports/tables_calculees.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"
#include "foundation/text/text_case.h"
#include "session/reference/requette_sql.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace ardela::session {

namespace {

using data::TFieldType;
using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

struct Colonne {
    std::string Nom;
    TFieldType Type;
    int Taille = 0;
};

// The fields keep the order of the list, and the table comes back open and empty, ready for
// Append.
std::unique_ptr<data::TQDMemoryTable> NouvelleTable(const std::vector<Colonne>& colonnes)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    for (const auto& colonne : colonnes) {
        table->AddFieldDef(colonne.Nom, colonne.Type, colonne.Taille);
    }
    table->Open();
    return table;
}

// Shared by the empty table VentilationMensuel and by CerfaVentilationMensuel, which fills these
// columns by name: a column renamed here must be renamed there. Seven fixed columns and twelve
// months make 19.
std::vector<Colonne> ColonnesVentilationMensuel()
{
    std::vector<Colonne> colonnes{{"ID", TFieldType::ftInteger},
                                  {"TypeLigne", TFieldType::ftString, 20},
                                  {"Explication", TFieldType::ftString, 200},
                                  {"Compte", TFieldType::ftString, 50},
                                  {"Exercice", TFieldType::ftInteger},
                                  {"Secteur", TFieldType::ftInteger},
                                  {"Total", TFieldType::ftCurrency}};
    for (int mois = 1; mois <= 12; ++mois) {
        colonnes.push_back({"Mois" + std::to_string(mois), TFieldType::ftCurrency});
    }
    return colonnes;
}

// What every builder reads of the user's context.
struct Contexte {
    // Everything is read once, so a builder works with one fiscal year and one sector from start
    // to end. The two limits lose their time of day, as Jour does for cells, so a line entered at
    // 15:00 on the last day still passes a test such as date <= Fin.
    explicit Contexte(IBaseComptable& base)
        : Base(base), Y(base.AnneeExercice()), S(base.SecteurCourant()), T(base.TypeBaseNum()),
          Debut(foundation::DateOf(base.DebutExercice())), Fin(foundation::DateOf(base.FinExercice()))
    {}
    // The rows of a query on the base's store, its values bound.
    std::unique_ptr<data::TQDMemoryTable> SurBase(const std::string& sql,
                                                  const std::vector<Value>& valeurs = {}) const
    {
        // The values carry no names, so their order in the list has to follow the order in which
        // the placeholders appear in sql.
        return Base.Connection().CreateMemory(sql, valeurs);
    }
    // " AND (alias.Secteur=:Secteur)" when a single sector is chosen, with its value.
    std::string FiltreSecteur(const std::string& colonne, std::vector<Value>& valeurs) const
    {
        // With a sector of 1 or less there is no restriction: the text is empty and valeurs is
        // left alone. Otherwise text and value go together, so the text must enter the query after
        // the placeholders whose values are already in the list. Sector 3 on e.Secteur gives " AND
        // (e.Secteur=:Secteur)" and appends 3.
        if (S <= 1) {
            return {};
        }
        valeurs.emplace_back(S);
        return " AND (" + colonne + "=:Secteur)";
    }

    IBaseComptable& Base;
    TID Y;
    TID S;
    int T;
    TDateTime Debut;
    TDateTime Fin;
};

const Value& Cellule(const data::TQDMemoryTable& table, int ligne, std::string_view champ)
{
    // Reads by row number, so loops built on it need no First or Next. The column is looked up by
    // name at each call; code that writes one column many times keeps its index instead.
    return table.CellAt(ligne, table.FieldIndex(champ));
}

// A date of a cell cut to its day; none when empty.
std::optional<TDateTime> Jour(const Value& valeur)
{
    // An empty cell, or one that cannot be read as a date, becomes kNoDate and then an empty
    // optional, so callers test the result before using it.
    const TDateTime date = valeur.ToDateTimeOr(foundation::kNoDate);
    if (date.IsNoDate()) {
        return std::nullopt;
    }
    return foundation::DateOf(date);
}

void Ajoute(data::TQDMemoryTable& table, const std::vector<std::pair<std::string_view, Value>>& valeurs)
{
    // Columns that valeurs does not name stay as Append left them; RegulGenerique relies on this
    // to fill one pair of share columns out of four.
    table.Append();
    for (const auto& [champ, valeur] : valeurs) {
        table.SetFieldValue(champ, valeur);
    }
    table.Post();
}

// The ledger lines with their months and the titles of their account and analytic codes in the
// charts of their fiscal year; a line whose code no chart holds keeps an empty title.
std::unique_ptr<data::TQDMemoryTable> VueEcriture(const Contexte& c, const TRequeteInterne& EnMemoire)
{
    auto lignes = EnMemoire("SELECT *, Year(DateOperation) as Annee, Month(DateOperation) as Mois, "
                            "StrMonth(DateOperation) as StrMois, Year(DateValeur) as AnneeVal, "
                            "Month(DateValeur) as MoisVal, StrMonth(DateValeur) as StrMoisVal FROM Ecriture");
    // The first name of each pair is the ledger column that holds the code, and also the end of
    // the title column's name: CodeAnalytique2 gives IntituleCodeAnalytique2. In the official
    // chart, accounts not marked CompteTerminal give no title.
    const std::pair<const char*, const char*> plans[] = {
        {"Compte", "SELECT Numero, Intitule, Exercice FROM PlanComptableOfficiel WHERE CompteTerminal"},
        {"CodeAnalytique1", "SELECT Numero, Intitule, Exercice FROM PlanAnalytique1"},
        {"CodeAnalytique2", "SELECT Numero, Intitule, Exercice FROM PlanAnalytique2"},
        {"CodeAnalytique3", "SELECT Numero, Intitule, Exercice FROM PlanAnalytique3"},
    };
    for (const auto& [colonne, sql] : plans) {
        const auto plan = c.SurBase(sql);
        // The key joins number and fiscal year, since the same number may bear another title in
        // another year. The map spares a query per ledger line, and emplace keeps the first title
        // when a chart repeats a key.
        std::map<std::pair<std::string, std::int64_t>, std::string> intitules;
        for (int ligne = 0; ligne < plan->RecordCount(); ++ligne) {
            intitules.emplace(std::pair(Cellule(*plan, ligne, "Numero").ToTextOr(""),
                                        Cellule(*plan, ligne, "Exercice").ToInt64Or(0)),
                              Cellule(*plan, ligne, "Intitule").ToTextOr(""));
        }
        const std::string titre = std::string("Intitule") + colonne;
        lignes->AddFieldDef(titre, TFieldType::ftString, 300);
        const int champ = lignes->FieldIndex(titre);
        for (lignes->First(); !lignes->Eof(); lignes->Next()) {
            const auto trouve = intitules.find({lignes->Cell(lignes->FieldIndex(colonne)).ToTextOr(""),
                                                lignes->Cell(lignes->FieldIndex("Exercice")).ToInt64Or(0)});
            if (trouve != intitules.end()) {
                // A line is put in edit mode for its own change and posted before Next moves on;
                // lines without a title are not touched.
                lignes->Edit();
                lignes->SetCell(champ, Value(trouve->second));
                lignes->Post();
            }
        }
    }
    lignes->First();
    return lignes;
}

// The net movement of each account of the chart, fiscal year and sector, month by month of the
// fiscal year; a credit account counts its credits, any other its debits.
std::unique_ptr<data::TQDMemoryTable> MoisPlan(const Contexte& c, bool officiel)
{
    std::vector<Colonne> colonnes{{"Compte", TFieldType::ftString, 20},
                                  {"Intitule", TFieldType::ftString, 300},
                                  {"Exercice", TFieldType::ftInteger},
                                  {"Secteur", TFieldType::ftInteger},
                                  {"SoldeAnterieur", TFieldType::ftCurrency}};
    for (int mois = 1; mois <= 12; ++mois) {
        colonnes.push_back({"Mois" + std::to_string(mois) + "Exercice", TFieldType::ftCurrency});
    }
    colonnes.insert(colonnes.end(), {{"Total", TFieldType::ftCurrency},
                                     {"CompteCerfa", TFieldType::ftBoolean},
                                     {"CompteCredit", TFieldType::ftBoolean},
                                     {"Ordre", TFieldType::ftInteger}});
    auto table = NouvelleTable(colonnes);
    const auto* utilisateur = c.Base.Utilisateur();
    // Without a user, 0 is bound. This value comes first because :Utilisateur stands before the
    // sector filter in the text.
    std::vector<Value> valeurs{Value(utilisateur == nullptr ? TID{0} : utilisateur->ID)};
    const std::string secteur = c.FiltreSecteur("p.Secteur", valeurs);
    // Both texts return the same column names, so one loop reads either chart; the second gives 0
    // for Cerfa. There is one row per account, fiscal year, sector and month, and the ORDER BY
    // keeps the months of one key together, which the break in the loop below requires.
    const std::string sql =
        officiel
            ? "SELECT round(SUM(e.MontantDebit),3) as TotalDebit, round(SUM(e.MontantCredit),3) as "
              "TotalCredit, "
              "p.Intitule as Intitule, p.Numero as Numero, p.Credit as Credit, p.Cerfa as Cerfa, "
              "StrFtime('%m',e.DateOperation) as Mois, e.Exercice as Exercice, e.Secteur as Secteur, "
              "p.Ordre as Ordre FROM PlanComptableOfficielUser p, Ecriture e WHERE (e.Compte=p.Numero) and "
              "(p.Exercice=e.Exercice) and (p.Utilisateur=:Utilisateur)" +
                  secteur +
                  " GROUP BY e.Compte, e.Exercice, e.Secteur, Mois ORDER BY e.Compte, e.Exercice, e.Secteur, "
                  "Mois"
            : "SELECT round(SUM(e.MontantDebit),3) as TotalDebit, round(SUM(e.MontantCredit),3) as "
              "TotalCredit, "
              "p.Intitule as Intitule, p.Numero as Numero, p.Credit as Credit, 0 as Cerfa, "
              "StrFtime('%m',e.DateOperation) as Mois, e.Exercice as Exercice, e.Secteur as Secteur, "
              "p.Ordre as Ordre FROM PlanComptableInterneUser p, Ecriture e WHERE (e.CompteInterne=p.Numero) "
              "and (p.Exercice=e.Exercice) and (p.Utilisateur=:Utilisateur)" +
                  secteur +
                  " GROUP BY e.CompteInterne, e.Exercice, e.Secteur, Mois ORDER BY p.Numero, e.Exercice, "
                  "e.Secteur, Mois";
    const auto sommes = c.SurBase(sql, valeurs);
    const auto balance = c.Base.TableBalancePO();
    const int premierMois = foundation::MonthOf(c.Debut);
    // Completes and posts the row being built. It is called at each change of key and once after
    // the loop; the state test makes it do nothing when no row has been opened, as at the first
    // key or with an empty result.
    const auto termine = [&] {
        if (table->State() != data::TDataSetState::dsInsert) {
            return;
        }
        const std::string compte = table->Cell(table->FieldIndex("Compte")).ToTextOr("");
        Money anterieur;
        // The earlier balance is 0 unless the balance table exists, has the column and holds the
        // account. LocateIgnoringCase moves the balance to that row, which is why Cell can read it
        // next.
        if (balance && balance->FindField("SoldeAnterieurNMoins1") >= 0 &&
            balance->LocateIgnoringCase("Numero", Value(compte))) {
            anterieur = balance->Cell(balance->FieldIndex("SoldeAnterieurNMoins1")).ToMoneyOr(Money());
        }
        table->SetFieldValue("SoldeAnterieur", Value(anterieur));
        // the balance-sheet accounts carry their balance, not a movement of the year
        if (!(officiel && !compte.empty() && compte[0] >= '1' && compte[0] <= '5')) {
            // Summed from the month columns, so it has to wait until the last month of the key has
            // been added.
            Money total;
            for (int k = 1; k <= 12; ++k) {
                total += table->Cell(table->FieldIndex("Mois" + std::to_string(k) + "Exercice"))
                             .ToMoneyOr(Money());
            }
            table->SetFieldValue("Total", Value(total));
        }
        table->Post();
    };
    std::string cle;
    for (int ligne = 0; ligne < sommes->RecordCount(); ++ligne) {
        const std::string numero = Cellule(*sommes, ligne, "Numero").ToTextOr("");
        // The 0x1f separator keeps the parts apart: without it, 60 followed by 12 and 601 followed
        // by 2 would both read 6012. It also makes the first key differ from the empty cle, so the
        // first line opens a row.
        const std::string suivante = numero + "\x1f" + Cellule(*sommes, ligne, "Exercice").ToTextOr("") +
                                     "\x1f" + Cellule(*sommes, ligne, "Secteur").ToTextOr("");
        const bool credit = Cellule(*sommes, ligne, "Credit").ToBooleanOr(false);
        if (suivante != cle) {
            termine();
            cle = suivante;
            table->Append();
            table->SetFieldValue("Compte", Value(numero));
            table->SetFieldValue("Intitule", Cellule(*sommes, ligne, "Intitule"));
            table->SetFieldValue("CompteCerfa", Value(Cellule(*sommes, ligne, "Cerfa").ToBooleanOr(false)));
            table->SetFieldValue("CompteCredit", Value(credit));
            table->SetFieldValue("Exercice", Cellule(*sommes, ligne, "Exercice"));
            table->SetFieldValue("Secteur", Cellule(*sommes, ligne, "Secteur"));
            table->SetFieldValue("Ordre", Cellule(*sommes, ligne, "Ordre"));
            // Months without a movement show 0, and the additions below have a value to start
            // from.
            for (int k = 1; k <= 12; ++k) {
                table->SetFieldValue("Mois" + std::to_string(k) + "Exercice", Value(Money()));
            }
        }
        // strftime gives the month as text, "09" for September. A line without a date gives no
        // month and is skipped here, after its row has been opened, so the account still shows.
        const int mois = static_cast<int>(Cellule(*sommes, ligne, "Mois").ToInt64Or(0));
        if (mois < 1 || mois > 12) {
            continue;
        }
        // Turns the calendar month into its place in the fiscal year. For a year starting in
        // September, September gives (9 - 9 + 12) % 12 + 1 = 1, January (1 - 9 + 12) % 12 + 1 = 5
        // and August 12. Adding 12 keeps the left side of % from being negative.
        const int position = (mois - premierMois + 12) % 12 + 1;
        const int champ = table->FieldIndex("Mois" + std::to_string(position) + "Exercice");
        const Money debit = Cellule(*sommes, ligne, "TotalDebit").ToMoneyOr(Money());
        const Money creditMontant = Cellule(*sommes, ligne, "TotalCredit").ToMoneyOr(Money());
        // With 100.00 of debits and 30.00 of credits in the month, a credit account gets -70.00
        // and another one 70.00.
        const Money valeur = table->Cell(champ).ToMoneyOr(Money());
        table->SetCell(champ,
                       Value(credit ? valeur + creditMontant - debit : valeur - creditMontant + debit));
    }
    // The loop posts a row when the key changes; the last row has no successor and is posted here.
    termine();
    table->First();
    return table;
}

// The income and expenses of each analytic code of the three analytic charts, by official
// account, over every fiscal year.
std::unique_ptr<data::TQDMemoryTable> VentilationAnalytiqueOfficiel(const Contexte& c)
{
    std::unique_ptr<data::TQDMemoryTable> table;
    // One pass per analytic chart, appended to the same table, where NumPlanAnalytique tells the
    // rows apart. The chart number is part of column and table names, which cannot be bound, so it
    // is written into the text; it comes from the loop counter.
    for (int n = 1; n <= 3; ++n) {
        const std::string N = std::to_string(n);
        // Made anew at each pass, or the list would gain one more sector value per chart.
        std::vector<Value> valeurs;
        const std::string secteur = c.FiltreSecteur("e.Secteur", valeurs);
        // Accounts in 6 count debits minus credits, those in 7 credits minus debits: 500.00 of
        // debits and 20.00 of credits on a 6 account give a Solde of 480.00 with Produit 0. Lines
        // whose account or analytic code is missing from the chart of their fiscal year drop out
        // through the joins, as do those with Status 1.
        auto lignes = c.SurBase("SELECT 0 as ID, " + N +
                                    " as NumPlanAnalytique, e.Exercice as Exercice, e.Secteur as Secteur, "
                                    "e.CodeAnalytique" +
                                    N +
                                    " as CompteAnalytique, pa.Intitule as LibelleAnalytique, "
                                    "e.Compte as CompteOfficiel, po.Intitule as LibelleOfficiel, "
                                    "sum(e.MontantDebit) as TotalDebit, "
                                    "sum(e.MontantCredit) as TotalCredit, CASE WHEN e.Compte like '6%' THEN "
                                    "(sum(e.MontantDebit)-sum(e.MontantCredit)) ELSE "
                                    "(sum(e.MontantCredit)-sum(e.MontantDebit)) END as Solde, "
                                    "CASE WHEN e.Compte like '6%' THEN 0 ELSE 1 END as Produit FROM Ecriture "
                                    "e, PlanComptableOfficiel po, "
                                    "PlanAnalytique" +
                                    N +
                                    " pa WHERE (e.Compte=po.Numero) AND (e.Exercice=po.Exercice) AND "
                                    "(e.CodeAnalytique" +
                                    N + "=pa.Numero) AND (e.Exercice=pa.Exercice)" + secteur +
                                    " AND (e.Status<>1) AND ((e.Compte like '6%') or (e.Compte like '7%')) "
                                    "GROUP BY e.Exercice, e.Secteur, "
                                    "e.CodeAnalytique" +
                                    N + ", e.Compte ORDER BY e.Exercice, e.Secteur, e.CodeAnalytique" + N +
                                    ", e.Compte",
                                valeurs);
        if (!table) {
            table = NouvelleTable({{"ID", TFieldType::ftInteger},
                                   {"NumPlanAnalytique", TFieldType::ftInteger},
                                   {"Exercice", TFieldType::ftInteger},
                                   {"Secteur", TFieldType::ftInteger},
                                   {"CompteAnalytique", TFieldType::ftString, 50},
                                   {"LibelleAnalytique", TFieldType::ftString, 300},
                                   {"CompteOfficiel", TFieldType::ftString, 50},
                                   {"LibelleOfficiel", TFieldType::ftString, 300},
                                   {"TotalDebit", TFieldType::ftCurrency},
                                   {"TotalCredit", TFieldType::ftCurrency},
                                   {"Solde", TFieldType::ftCurrency},
                                   {"Produit", TFieldType::ftBoolean}});
        }
        for (int ligne = 0; ligne < lignes->RecordCount(); ++ligne) {
            table->Append();
            // Columns are copied by name, so a field of the table needs an alias of the same name
            // in the query. That is the use of "0 as ID": the value is replaced just below.
            for (const auto& champ : table->FieldDefs()) {
                table->SetFieldValue(champ.Name, Cellule(*lignes, ligne, champ.Name));
            }
            // Numbering by the row count runs on through the three passes, so the numbers do not
            // start again with each chart.
            table->SetFieldValue("ID", Value(table->RecordCount() + 1));
            table->Post();
        }
    }
    table->First();
    return table;
}

// The multi-line invoices of the fiscal year whose period runs out of it.
std::unique_ptr<data::TQDMemoryTable> RegulMultiligne(const Contexte& c)
{
    // A period is kept if it sticks out on either side: in a fiscal year 2023, an entry of 5
    // December 2023 covering 1 December 2023 to 30 November 2024 qualifies by its end. One with a
    // period date missing, or not after 1 January 2000, does not. The operation date must be in
    // the fiscal year, both limits included. The limits occur twice under different placeholder
    // names, hence four values.
    return c.SurBase(
        "SELECT * FROM Multiligne WHERE (TypeMultiligne=6) AND (Status<>1) AND "
        "((DebutPeriode is not null) and (date(DebutPeriode)>'2000-01-01') and (FinPeriode is not null) "
        "and (date(FinPeriode)>'2000-01-01')) AND ((date(DebutPeriode)<date(:Debut)) OR "
        "(date(FinPeriode)>date(:Fin))) AND (date(DateOperation)>=date(:Debut2)) AND "
        "(date(DateOperation)<=date(:Fin2)) ORDER BY NumeroPiece",
        {Value(c.Debut), Value(c.Fin), Value(c.Debut), Value(c.Fin)});
}

// The share of the income and expense lines of multi-line entries whose period crosses the end of
// the fiscal year that falls in the next one.
std::unique_ptr<data::TQDMemoryTable> RegulGenerique(const Contexte& c)
{
    auto table = NouvelleTable(
        {{"NumeroMultiLigne", TFieldType::ftInteger},  {"NumeroPiece", TFieldType::ftString, 40},
         {"Libelle", TFieldType::ftString, 300},       {"Compte", TFieldType::ftString, 40},
         {"MontantDebit", TFieldType::ftCurrency},     {"MontantCredit", TFieldType::ftCurrency},
         {"PourApres", TFieldType::ftFloat},           {"PourAvant", TFieldType::ftFloat},
         {"DebutPeriode", TFieldType::ftDateTime},     {"FinPeriode", TFieldType::ftDateTime},
         {"JourAvant", TFieldType::ftInteger},         {"JourApres", TFieldType::ftInteger},
         {"MontantCreditPCA", TFieldType::ftCurrency}, {"MontantDebitPCA", TFieldType::ftCurrency},
         {"MontantCreditFAE", TFieldType::ftCurrency}, {"MontantDebitFAE", TFieldType::ftCurrency},
         {"MontantCreditCCA", TFieldType::ftCurrency}, {"MontantDebitCCA", TFieldType::ftCurrency},
         {"MontantCreditFNP", TFieldType::ftCurrency}, {"MontantDebitFNP", TFieldType::ftCurrency}});
    const TDateTime limite = foundation::EncodeDate(2020, 1, 1);
    // the next fiscal year starts the day after this one ends, however long this one is
    const TDateTime suivant = c.Fin + 1;
    const auto entrees =
        c.SurBase("SELECT NumeroPiece, Libelle, ID, DebutPeriode, FinPeriode FROM Multiligne");
    for (int entree = 0; entree < entrees->RecordCount(); ++entree) {
        const auto debut = Jour(Cellule(*entrees, entree, "DebutPeriode"));
        const auto fin = Jour(Cellule(*entrees, entree, "FinPeriode"));
        // What passes begins before the last day of the fiscal year and ends on or after it. The
        // last test matters for a period that ends exactly that day: it is dropped if it began
        // within the year. One that began earlier goes on with 0 days after the end, hence shares
        // of 0.00.
        if (!debut || !fin || *debut < limite || *fin < limite || !(*debut < c.Fin) || *fin < c.Fin ||
            (*debut >= c.Debut && *fin <= c.Fin)) {
            continue;
        }
        // Both end days count, hence the + 1; lround absorbs the small error of a difference
        // between dates held as real numbers.
        const auto jours = [](TDateTime a, TDateTime b) {
            return static_cast<std::int64_t>(std::lround(b - a)) + 1;
        };
        // avant and apres add up to nbJours, which is at least 2 after the test above, so the
        // divisions are defined. For 1 December 2023 to 30 November 2024 and a year ending on 31
        // December 2023: 31 + 335 = 366 days.
        const std::int64_t nbJours = jours(*debut, *fin);
        const std::int64_t avant = jours(*debut, c.Fin);
        const std::int64_t apres = jours(suivant, *fin);
        const double ratio = static_cast<double>(apres) / static_cast<double>(nbJours);
        // Percentages with two decimals: 335 of 366 days give 91.53 for PourApres and 31 give 8.47
        // for PourAvant. The amounts use the unrounded ratio instead.
        const auto pour = [&](std::int64_t part) {
            return std::round(10000.0 * static_cast<double>(part) / static_cast<double>(nbJours)) / 100.0;
        };
        // A ledger line belongs to an entry through Ventilation, which holds the ID of the
        // Multiligne row.
        const auto lignes = c.SurBase(
            "SELECT DateOperation, Compte, MontantCredit, MontantDebit FROM Ecriture WHERE Ventilation=:ID",
            {Cellule(*entrees, entree, "ID")});
        for (int ligne = 0; ligne < lignes->RecordCount(); ++ligne) {
            const std::string compte = Cellule(*lignes, ligne, "Compte").ToTextOr("");
            if (compte.empty() || (compte[0] != '6' && compte[0] != '7')) {
                continue;
            }
            const Money credit = Cellule(*lignes, ligne, "MontantCredit").ToMoneyOr(Money());
            const Money debit = Cellule(*lignes, ligne, "MontantDebit").ToMoneyOr(Money());
            const auto date = Jour(Cellule(*lignes, ligne, "DateOperation"));
            // A line dated on or before the last day counts as inside, earlier years included; a
            // line with no date counts as later.
            const bool dansExercice = date && *date <= c.Fin;
            // The account's first digit and the line's date pick the columns: 7 gives PCA inside
            // and FAE later, 6 gives CCA inside and FNP later.
            const std::string suffixe =
                compte[0] == '7' ? (dansExercice ? "PCA" : "FAE") : (dansExercice ? "CCA" : "FNP");
            // MontantDebit and MontantCredit stay whole; the share goes to the suffixed columns.
            // With a credit of 1200.00 and 335 days of 366, it is 1200 x 0.9153005 = 1098.36,
            // rounded to the cent with ties going to the even one.
            Ajoute(*table, {{"NumeroMultiLigne", Cellule(*entrees, entree, "ID")},
                            {"NumeroPiece", Cellule(*entrees, entree, "NumeroPiece")},
                            {"Libelle", Cellule(*entrees, entree, "Libelle")},
                            {"Compte", Value(compte)},
                            {"MontantDebit", Value(debit)},
                            {"MontantCredit", Value(credit)},
                            {"PourApres", Value(pour(apres))},
                            {"PourAvant", Value(pour(avant))},
                            {"DebutPeriode", Value(*debut)},
                            {"FinPeriode", Value(*fin)},
                            {"JourAvant", Value(avant)},
                            {"JourApres", Value(apres)},
                            {"MontantCredit" + suffixe,
                             Value(credit.Multiply(ratio, foundation::Rounding::HalfEvenToCent))},
                            {"MontantDebit" + suffixe,
                             Value(debit.Multiply(ratio, foundation::Rounding::HalfEvenToCent))}});
        }
    }
    table->First();
    return table;
}

// Each loan with the capital that remains at the end of the fiscal year.
std::unique_ptr<data::TQDMemoryTable> EmpruntReduit(const Contexte& c)
{
    auto table = NouvelleTable({{"Titre", TFieldType::ftString, 200},
                                {"DateInitial", TFieldType::ftDateTime},
                                {"MontantInitial", TFieldType::ftCurrency},
                                {"MontantDiffere", TFieldType::ftCurrency},
                                {"CapitalRestant", TFieldType::ftCurrency},
                                {"NatureGarantie", TFieldType::ftString, 200}});
    const auto emprunts = c.SurBase("SELECT * FROM Emprunt ORDER BY ID");
    const auto lignes =
        c.SurBase("SELECT NEmprunt, DateOperation, CapitalRestant FROM LigneEmprunt ORDER BY ID");
    for (int emprunt = 0; emprunt < emprunts->RecordCount(); ++emprunt) {
        const std::int64_t numero = Cellule(*emprunts, emprunt, "Numero").ToInt64Or(0);
        // A loan without lines keeps null. One whose lines come after the year's end, or have no
        // date, shows the initial amount. Otherwise the last line by ID dated on or before that
        // day wins: a loan of 10000.00 with 9000.00 left in March 2023, 8000.00 in September 2023
        // and 7000.00 in March 2024 shows 8000.00 for a year ending on 31 December 2023.
        Value restant = Value::Null();
        bool aDesLignes = false;
        for (int ligne = 0; ligne < lignes->RecordCount(); ++ligne) {
            // The two defaults differ, so a line without a loan number is not taken for a line of
            // a loan without a number.
            if (Cellule(*lignes, ligne, "NEmprunt").ToInt64Or(-1) != numero) {
                continue;
            }
            if (!aDesLignes) {
                aDesLignes = true;
                restant = Cellule(*emprunts, emprunt, "Montant");
            }
            const auto date = Jour(Cellule(*lignes, ligne, "DateOperation"));
            if (date && *date <= c.Fin) {
                restant = Cellule(*lignes, ligne, "CapitalRestant");
            }
        }
        Ajoute(*table, {{"Titre", Cellule(*emprunts, emprunt, "Preteur_nom")},
                        {"DateInitial", Cellule(*emprunts, emprunt, "DateAnniversaire")},
                        {"MontantInitial", Cellule(*emprunts, emprunt, "Montant")},
                        {"MontantDiffere", Cellule(*emprunts, emprunt, "MontantDiffere")},
                        {"CapitalRestant", restant},
                        {"NatureGarantie", Cellule(*emprunts, emprunt, "NatureGarantie")}});
    }
    table->First();
    return table;
}

// The keyword pairs of the reference base that lead to official accounts, for the base's type and
// for every type.
std::unique_ptr<data::TQDMemoryTable> ListeMotsClefs(const Contexte& c)
{
    // The base's type is passed twice: first to take account titles from the official chart of
    // that type, then to keep its own links beside those of type 0. A second word equal to
    // %%INTITULE%% is replaced by the account's title. The left joins keep a link even when its
    // title or words are not found.
    return c.Base.ConnexionBaseParametrage().CreateMemory(
        "SELECT DISTINCT * FROM (SELECT Lm.Id as Id, LM.NumeroPlanOfficiel as NumeroPlanOfficiel, "
        "Lm.IdTypeBase as IdTypeBase, M1.Mot as Mot1, CASE M2.Mot WHEN '%%INTITULE%%' THEN PTB.Intitule ELSE "
        "M2.Mot "
        "END as Mot2, CM.IdMot1 as IdMot1, CM.IdMot2 as IdMot2, LM.Id as IdLien, M1.MotTri as MotTri1, 1 as "
        "Perso "
        "FROM LienMot LM LEFT JOIN PlanOfficielComplet PTB ON ((PTB.Numero=LM.NumeroPlanOfficiel) and "
        "(PTB.IdTypeBase=:Type1)) LEFT JOIN CoupleMot CM ON CM.id=LM.IdCoupleMot LEFT JOIN Mots M1 ON "
        "M1.Id=CM.IdMot1 LEFT JOIN Mots M2 ON M2.Id=CM.IdMot2) WHERE (IDTypeBase=:Type2) or (IDTypeBase=0) "
        "ORDER BY trim(MotTri1), Mot2, NumeroPlanOfficiel",
        {Value(c.T), Value(c.T)});
}

// The donor statement of each person of the context: the income of the person's valid ledger
// lines of the last four fiscal years, of their November and December, and the person's last line.
std::unique_ptr<data::TQDMemoryTable> InfoRecuFiscaux(const Contexte& c, const TRequeteInterne& EnMemoire)
{
    std::vector<Colonne> colonnes{{"ID", TFieldType::ftInteger},
                                  {"Nom", TFieldType::ftString, 200},
                                  {"Prenom", TFieldType::ftString, 200},
                                  {"Age", TFieldType::ftInteger}};
    // Ordered from the current year back: index k stands for year Y - k, here and in the loop that
    // fills the columns. The same names with _dermois hold the November and December part.
    const char* const annees[] = {"TotalN", "TotalNMoins1", "TotalNMoins2", "TotalNMoins3"};
    for (const char* annee : annees) {
        colonnes.push_back({annee, TFieldType::ftCurrency});
    }
    for (const char* annee : annees) {
        colonnes.push_back({std::string(annee) + "_dermois", TFieldType::ftCurrency});
    }
    colonnes.insert(colonnes.end(), {{"DateDerDon", TFieldType::ftDateTime},
                                     {"MontantDerDon", TFieldType::ftCurrency},
                                     {"InfoBordereauDerDon", TFieldType::ftString, 200},
                                     {"MembreAC", TFieldType::ftBoolean},
                                     {"ASupprimer", TFieldType::ftBoolean},
                                     {"Archive", TFieldType::ftBoolean}});
    auto table = NouvelleTable(colonnes);
    std::vector<Value> valeurs{Value(c.Y - 3), Value(c.Y)};
    const std::string secteur = c.FiltreSecteur("Secteur", valeurs);
    const auto sommes = c.SurBase(
        "SELECT Adherent, Exercice, Sum(Montant) as Tot, Sum(CASE WHEN strftime('%m', DateOperation) IN "
        "('11','12') "
        "THEN Montant ELSE 0 END) as TotDer FROM Ecriture WHERE (Compte like '7%') AND (Status<>1) AND "
        "(Exercice>=:Debut) AND (Exercice<=:Fin)" +
            secteur + " GROUP BY Exercice, Adherent",
        valeurs);
    // Keyed by person and fiscal year, with the year's total first and its last two months second,
    // so the loop on the persons needs no further query.
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<Money, Money>> totaux;
    for (int ligne = 0; ligne < sommes->RecordCount(); ++ligne) {
        totaux[{Cellule(*sommes, ligne, "Adherent").ToInt64Or(0),
                Cellule(*sommes, ligne, "Exercice").ToInt64Or(0)}] = {
            Cellule(*sommes, ligne, "Tot").ToMoneyOr(Money()),
            Cellule(*sommes, ligne, "TotDer").ToMoneyOr(Money())};
    }
    std::vector<Value> valeursDerniers;
    const std::string secteurDerniers = c.FiltreSecteur("Secteur", valeursDerniers);
    // The last line is the one with the highest ID, whatever its date. The sector filter sits in
    // the subquery, so the maximum is taken among the lines of that sector.
    const auto derniers =
        c.SurBase("SELECT Adherent, DateOperation, Montant, InfoCompte FROM Ecriture WHERE ID IN "
                  "(SELECT Max(ID) FROM Ecriture WHERE (Adherent<>0) AND (Status<>1)" +
                      secteurDerniers + " GROUP BY Adherent)",
                  valeursDerniers);
    // Holds row numbers in derniers, which must therefore stay alive until the persons are done.
    std::map<std::int64_t, int> dernier;
    for (int ligne = 0; ligne < derniers->RecordCount(); ++ligne) {
        dernier[Cellule(*derniers, ligne, "Adherent").ToInt64Or(0)] = ligne;
    }
    const auto personnes = EnMemoire(
        "SELECT ID, Nom, Prenom, Datenaissance, Membreac, Asupprimer, Archive FROM Personne ORDER BY Nom");
    const TDateTime aujourdhui = foundation::DateOf(c.Base.Maintenant());
    const TDateTime naissanceMin = foundation::EncodeDate(1900, 1, 1);
    for (int ligne = 0; ligne < personnes->RecordCount(); ++ligne) {
        const std::int64_t id = Cellule(*personnes, ligne, "ID").ToInt64Or(0);
        table->Append();
        table->SetFieldValue("ID", Value(id));
        table->SetFieldValue("Nom", Cellule(*personnes, ligne, "Nom"));
        table->SetFieldValue("Prenom", Cellule(*personnes, ligne, "Prenom"));
        const auto naissance = Jour(Cellule(*personnes, ligne, "Datenaissance"));
        // Age stays unset when the birth date is missing or not after 1 January 1900. Years are
        // counted at 365.25 days on average and cut down: 16071 days give 44, 16070 give 43.
        if (naissance && *naissance > naissanceMin) {
            table->SetFieldValue(
                "Age", Value(static_cast<std::int64_t>(std::floor((aujourdhui - *naissance) / 365.25))));
        }
        for (int k = 0; k < 4; ++k) {
            // A person without income in a year gets 0.00 in both columns.
            const auto trouve = totaux.find({id, c.Y - k});
            const auto [total, dermois] = trouve == totaux.end() ? std::pair<Money, Money>() : trouve->second;
            table->SetFieldValue(annees[k], Value(total));
            table->SetFieldValue(std::string(annees[k]) + "_dermois", Value(dermois));
        }
        if (const auto trouve = dernier.find(id); trouve != dernier.end()) {
            table->SetFieldValue("DateDerDon", Cellule(*derniers, trouve->second, "DateOperation"));
            table->SetFieldValue("MontantDerDon", Cellule(*derniers, trouve->second, "Montant"));
            table->SetFieldValue("InfoBordereauDerDon", Cellule(*derniers, trouve->second, "InfoCompte"));
        }
        table->SetFieldValue("MembreAC", Value(Cellule(*personnes, ligne, "Membreac").ToBooleanOr(false)));
        table->SetFieldValue("ASupprimer",
                             Value(Cellule(*personnes, ligne, "Asupprimer").ToBooleanOr(false)));
        table->SetFieldValue("Archive", Value(Cellule(*personnes, ligne, "Archive").ToBooleanOr(false)));
        table->Post();
    }
    table->First();
    return table;
}

// The donations and advantages received from abroad in the fiscal year, one row per donor, in
// the order of the donors' countries.
std::unique_ptr<data::TQDMemoryTable> InfoDonEtranger(const Contexte& c, const TRequeteInterne& EnMemoire)
{
    auto table = NouvelleTable({{"EtatContrituteur", TFieldType::ftString, 200},
                                {"DateAvantage", TFieldType::ftString, 200},
                                {"PersonnaliteJuridique", TFieldType::ftString, 200},
                                {"NatureAvantage", TFieldType::ftString, 200},
                                {"CaractereDirectIndirect", TFieldType::ftString, 200},
                                {"ModePaiement", TFieldType::ftString, 200},
                                {"Montant", TFieldType::ftCurrency}});
    std::vector<Value> valeurs{Value(c.Y)};
    const std::string secteur = c.FiltreSecteur("Secteur", valeurs);
    // Sorting by Adherent first puts a donor's lines next to each other, which the grouping loop
    // needs; ID then settles their order, and so which line has the last word on caractere.
    const auto lignes =
        c.SurBase("SELECT Adherent, Compte, Montant, NatureDon, DateOperation FROM Ecriture WHERE "
                  "((Compte like '75453%') or (Compte like '876%')) and (Exercice=:Exercice)" +
                      secteur + " ORDER BY Adherent, ID",
                  valeurs);
    const auto personnes = EnMemoire("SELECT ID, PersoJuridique, Pays FROM Personne");
    std::map<std::int64_t, int> personne;
    for (int ligne = 0; ligne < personnes->RecordCount(); ++ligne) {
        personne[Cellule(*personnes, ligne, "ID").ToInt64Or(0)] = ligne;
    }
    const auto date = [](TDateTime d) {
        const auto p = foundation::DecodeDate(d);
        char texte[16];
        std::snprintf(texte, sizeof texte, "%02d-%02d-%04d", p.Day, p.Month, p.Year);
        return std::string(texte);
    };
    int ligne = 0;
    while (ligne < lignes->RecordCount()) {
        const std::int64_t adherent = Cellule(*lignes, ligne, "Adherent").ToInt64Or(0);
        Money montant;
        // The limits start reversed, at the end and the start of the fiscal year, so dates inside
        // the year pull them to the first and the last one.
        TDateTime premiere = c.Fin;
        TDateTime derniere = c.Debut;
        std::set<std::string> natures;
        std::set<int> modes;
        std::string caractere;
        // Consumes the donor's whole run and leaves ligne on the next donor's first line; the
        // outer loop does not advance it itself.
        for (; ligne < lignes->RecordCount() && Cellule(*lignes, ligne, "Adherent").ToInt64Or(0) == adherent;
             ++ligne) {
            montant += Cellule(*lignes, ligne, "Montant").ToMoneyOr(Money());
            modes.insert(static_cast<int>(Cellule(*lignes, ligne, "NatureDon").ToInt64Or(0)));
            if (const auto jour = Jour(Cellule(*lignes, ligne, "DateOperation"))) {
                premiere = std::min(premiere, *jour);
                derniere = std::max(derniere, *jour);
            }
            const std::string compte = Cellule(*lignes, ligne, "Compte").ToTextOr("");
            // Prefixes of accounts the query lets through. An account in 75453 that matches none
            // of them still counts in the amount but adds no nature. natures gathers the kinds
            // met, while caractere keeps the value of the last matching line.
            const std::pair<const char*, std::pair<const char*, const char*>> origines[] = {
                {"754531", {"Don manuel", "Direct"}},
                {"754532", {"Soutien d'un organisme", "Direct"}},
                {"754533", {"Soutien d'un organisme", "Indirect"}},
                {"876", {"Avantage en nature", "Direct"}},
            };
            for (const auto& [debut, origine] : origines) {
                if (compte.starts_with(debut)) {
                    natures.insert(origine.first);
                    caractere = origine.second;
                }
            }
        }
        // the lines of no person open no row
        if (adherent == 0) {
            // The inner loop has already passed these lines, so the outer one resumes at the next
            // donor.
            continue;
        }
        std::string nature;
        // This list fixes the order of the text, which the set would give alphabetically; a
        // carriage return separates the entries.
        for (const char* n : {"Don manuel", "Soutien d'un organisme", "Avantage en nature"}) {
            if (natures.contains(n)) {
                nature += (nature.empty() ? "" : "\r") + std::string(n);
            }
        }
        std::string mode;
        const std::pair<foundation::TNatureDon, const char*> libelles[] = {
            {foundation::TNatureDon::ndLiquide, "Espèces"},
            {foundation::TNatureDon::ndCheque, "Chèque"},
            {foundation::TNatureDon::ndVirement, "Virement"},
            {foundation::TNatureDon::ndTitre, "Titre"},
            {foundation::TNatureDon::ndAutre, "Autre"}};
        for (const auto& [n, libelle] : libelles) {
            if (modes.contains(static_cast<int>(n))) {
                mode += (mode.empty() ? "" : "\r") + std::string(libelle);
            }
        }
        // A donor the context does not hold keeps a row, with null in the two columns taken from
        // the person. A single day is written alone, several as "Du 10-03-2023 au 05-07-2023".
        const auto trouve = personne.find(adherent);
        Ajoute(
            *table,
            {{"EtatContrituteur",
              trouve == personne.end() ? Value::Null() : Cellule(*personnes, trouve->second, "Pays")},
             {"PersonnaliteJuridique", trouve == personne.end()
                                           ? Value::Null()
                                           : Cellule(*personnes, trouve->second, "PersoJuridique")},
             {"DateAvantage", Value(premiere == derniere ? date(premiere)
                                                         : "Du " + date(premiere) + " au " + date(derniere))},
             {"NatureAvantage", Value(nature)},
             {"CaractereDirectIndirect", Value(caractere)},
             {"ModePaiement", Value(mode)},
             {"Montant", Value(montant)}});
    }
    // The index orders the rows by this column; First comes after it, to land on the first row of
    // that order.
    table->SetIndexFieldNames("EtatContrituteur");
    table->First();
    return table;
}

// The sums, counts, means and shares of the donations of each fiscal year by decade of the
// donors' age in that year.
std::unique_ptr<data::TQDMemoryTable> StatistiqueAgeDonateur(const Contexte& c)
{
    std::vector<Colonne> colonnes{{"Exercice", TFieldType::ftInteger},
                                  {"Info", TFieldType::ftString, 20},
                                  {"Autres", TFieldType::ftCurrency}};
    for (int d = 0; d <= 9; ++d) {
        // The names 0-9 to 90-99 are built again by the same formula when the cells are written;
        // the two must stay alike.
        colonnes.push_back(
            {std::to_string(10 * d) + "-" + std::to_string(10 * d + 9), TFieldType::ftInteger});
    }
    colonnes.push_back({"100Etplus", TFieldType::ftCurrency});
    auto table = NouvelleTable(colonnes);
    // One row per donor and fiscal year, which is why counting rows further down counts donors. A
    // donation whose donor is not in Personne is left out by the join.
    const auto dons =
        c.SurBase("SELECT hd.Exercice as Exercice, hd.Adherent as Adherent, Sum(hd.Montant) as Montant, "
                  "p.Datenaissance as Naissance FROM HistoriqueDon hd, Personne p WHERE "
                  "p.ID=hd.Adherent GROUP BY hd.Exercice, hd.Adherent ORDER BY hd.Exercice");
    // by fiscal year, the sum and the number of donors of each decade (-1: no birth date, 10: 100 and over)
    std::map<std::int64_t, std::map<int, std::pair<Money, std::int64_t>>> cellules;
    for (int ligne = 0; ligne < dons->RecordCount(); ++ligne) {
        const std::int64_t exercice = Cellule(*dons, ligne, "Exercice").ToInt64Or(0);
        int decennie = -1;
        if (const auto naissance = Jour(Cellule(*dons, ligne, "Naissance"))) {
            // Age is the difference of the years alone: a donor born in 1950 is 73 for 2023 and
            // falls in decade 7, column 70-79. The floor of 1 keeps a birth year later than the
            // fiscal year in decade 0; a decade of -1 would be read as no birth date.
            const std::int64_t age = std::max<std::int64_t>(exercice - foundation::YearOf(*naissance), 1);
            decennie = age >= 100 ? 10 : static_cast<int>(age / 10);
        }
        auto& cellule = cellules[exercice][decennie];
        cellule.first += Cellule(*dons, ligne, "Montant").ToMoneyOr(Money());
        ++cellule.second;
    }
    for (const auto& [exercice, decennies] : cellules) {
        // Donors without a birth date and those of 100 and over are in the total too, so the
        // shares of a year refer to all its donations read here.
        Money total;
        for (const auto& [decennie, cellule] : decennies) {
            total += cellule.first;
        }
        // Four rows per fiscal year, one for each figure. For a decade with 300.00 from 2 donors
        // in a year of 1200.00, they hold 300, 2, 150 and 25.
        for (const char* info : {"Somme", "Nombre", "Moyenne", "Pourcentage"}) {
            table->Append();
            table->SetFieldValue("Exercice", Value(exercice));
            table->SetFieldValue("Info", Value(info));
            for (int decennie = -1; decennie <= 10; ++decennie) {
                const auto trouve = decennies.find(decennie);
                const auto [somme, nombre] =
                    trouve == decennies.end() ? std::pair<Money, std::int64_t>() : trouve->second;
                double valeur = 0;
                const std::string_view quoi(info);
                if (quoi == "Somme") {
                    valeur = somme.ToDouble();
                } else if (quoi == "Nombre") {
                    valeur = static_cast<double>(nombre);
                } else if (quoi == "Moyenne") {
                    valeur = nombre == 0 ? 0 : somme.ToDouble() / static_cast<double>(nombre);
                } else {
                    valeur = total == Money() ? 0 : 100 * somme.ToDouble() / total.ToDouble();
                }
                const std::string champ = decennie < 0     ? std::string("Autres")
                                          : decennie == 10 ? std::string("100Etplus")
                                                           : std::to_string(10 * decennie) + "-" +
                                                                 std::to_string(10 * decennie + 9);
                table->SetFieldValue(champ, Value(Money::FromDouble(valeur)));
            }
            table->Post();
        }
    }
    table->First();
    return table;
}

// The accounts of the donations of the civil years up to 2020 in the bases that share their
// entries, as the chart of 2021 numbers them.
std::string CompteCerfaRenumerote(const std::string& compte)
{
    // The whole number must match: 7584 becomes 7544, while 75841 is not in the list and comes
    // back unchanged. Both 7584 and 758111 lead to 7544, so the old number cannot be found again
    // from the new one.
    static const std::map<std::string, std::string, std::less<>> kRenumerotation{
        {"758824", "754524"}, {"758823", "754523"}, {"758822", "754522"}, {"758821", "754521"},
        {"758814", "754514"}, {"758813", "754513"}, {"758812", "754512"}, {"758811", "754511"},
        {"7584", "7544"},     {"7585", "754322"},   {"7586", "754321"},   {"758122", "754124"},
        {"758121", "754123"}, {"758112", "754122"}, {"758111", "7544"},   {"75822", "754112"},
        {"75821", "754111"}};
    const auto trouve = kRenumerotation.find(compte);
    return trouve == kRenumerotation.end() ? compte : trouve->second;
}

// The donations of the last five fiscal years, month by month, with their donors' families.
std::unique_ptr<data::TQDMemoryTable> HistoriqueMensuelFamille(const Contexte& c,
                                                               const TRequeteInterne& EnMemoire)
{
    // EnMemoire takes text alone, so the years and the sector are written in as numbers. For 2023
    // the bounds are > 2018 and <= 2023, that is 2019 to 2023. The sector is that of the person,
    // not of the donation. A donation whose person or family is not found drops out.
    auto table = EnMemoire(
        "SELECT P.ID as IDPersonne, F.ID as IDFamille, P.Nom as Nom, F.Intitule as Intitule, P.Secteur as "
        "Secteur, "
        "F.ClasserSous as ClasserSous, H.Adherent as Adherent, Year(H.DateOperation) as ExerciceCivil, "
        "StrMonth(H.DateOperation) as Mois, Month(H.DateOperation) as NumMois, H.Compte as Compte, "
        "H.Montant as Montant, H.Exercice as Exercice FROM HistoriqueDon H, Personne P, Famille F WHERE "
        "(H.Adherent=P.ID) AND (P.Famille=F.ID) AND (H.Exercice>" +
        std::to_string(c.Y - 5) + ") AND (H.Exercice<=" + std::to_string(c.Y) + ")" +
        (c.S > 1 ? " AND (P.Secteur=" + std::to_string(c.S) + ")" : std::string()));
    // The inner test looks at the civil year of the donation, not at its fiscal year: in a fiscal
    // year running from September 2020, the lines of December 2020 are renumbered and those of
    // January 2021 are kept as they are.
    if (c.T == 13 && c.Y >= 2021) {
        const int compte = table->FieldIndex("Compte");
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->Cell(table->FieldIndex("ExerciceCivil")).ToInt64Or(0) <= 2020) {
                const std::string renumerote = CompteCerfaRenumerote(table->Cell(compte).ToTextOr(""));
                table->Edit();
                table->SetCell(compte, Value(renumerote));
                table->Post();
            }
        }
    }
    table->First();
    return table;
}

// The receipts of each family and person by fiscal year, or by civil year.
std::unique_ptr<data::TQDMemoryTable> HistoriqueAnnuelRecu(const Contexte& c, bool civil)
{
    // This piece goes into both halves of the UNION, which must have the same number of columns;
    // by civil year it is empty in both.
    const std::string numero = civil ? "" : "h.NumCerfa as NumCerfa, ";
    const std::string groupe = civil ? "ExerciceCivil" : "h.Exercice";
    std::vector<Value> valeurs;
    // The sector is the sole condition of the outer query, so it needs WHERE; FiltreSecteur would
    // give a text beginning with AND.
    const std::string secteur = c.S > 1 ? " WHERE Secteur=:Secteur" : "";
    if (c.S > 1) {
        valeurs.emplace_back(c.S);
    }
    // The first half takes the receipts that name a family, the second those that name a person,
    // both without the cancelled ones. Column names come from the first half. Titles end with
    // (F12) for family 12 and (P34) for person 34. For persons ClasserSous holds the name, so the
    // final sort mixes families and persons.
    return c.SurBase(
        "SELECT * FROM (SELECT " + numero +
            "h.Personne as Personne, h.Famille as Famille, f.ClasserSous as ClasserSous, f.Intitule||' "
            "(F'||h.Famille||')' "
            "as Intitule, h.Exercice as Exercice, CAST(strftime('%Y', h.DebutPeriode) AS INTEGER) as "
            "ExerciceCivil, "
            "Sum(h.MontantTotal) as Montant, f.Secteur as Secteur FROM HistoriqueDonSynthese h, Famille f "
            "WHERE "
            "(h.Famille<>0) and (h.Famille=f.ID) and not h.Annule GROUP BY h.Famille, " +
            groupe + " UNION SELECT " + numero +
            "h.Personne, h.Famille, p.Nom, Trim(p.Titre||' '||p.Prenom||' '||p.Nom||' (P'||h.Personne||')'), "
            "h.Exercice, "
            "CAST(strftime('%Y', h.DebutPeriode) AS INTEGER), Sum(h.MontantTotal), p.Secteur FROM "
            "HistoriqueDonSynthese h, Personne p WHERE (h.Personne<>0) and (h.Personne=p.ID) and not "
            "h.Annule "
            "GROUP BY h.Personne, " +
            groupe + ")" + secteur + " ORDER BY ClasserSous",
        valeurs);
}

// The donations of the last four fiscal years by sector, account and month: the totals of all
// accounts, then each account in the order it first appears; sector 1 holds every sector's.
std::unique_ptr<data::TQDMemoryTable> CerfaVentilationMensuel(const Contexte& c)
{
    auto table = NouvelleTable(ColonnesVentilationMensuel());
    std::vector<std::int64_t> secteurs;
    if (c.S == 1) {
        const auto lus = c.SurBase("SELECT ID FROM Secteur ORDER BY ID");
        for (int ligne = 0; ligne < lus->RecordCount(); ++ligne) {
            secteurs.push_back(Cellule(*lus, ligne, "ID").ToInt64Or(0));
        }
    } else {
        secteurs.push_back(c.S);
    }
    std::vector<Value> valeurs{Value(c.Y - 3), Value(c.Y)};
    const std::string secteur = c.FiltreSecteur("Secteur", valeurs);
    const auto dons =
        c.SurBase("SELECT Exercice, Secteur, Compte, Montant, DateOperation FROM HistoriqueDon WHERE "
                  "(Exercice>=:Debut) AND (Exercice<=:Fin)" +
                      secteur,
                  valeurs);
    // (exercise, sector, account: empty for all) -> amounts and counts of months 1 to 12, 0 the year
    using Mois = std::array<std::pair<Money, std::int64_t>, 13>;
    std::map<std::tuple<std::int64_t, std::int64_t, std::string>, Mois> cellules;
    std::vector<std::string> comptes;
    for (int ligne = 0; ligne < dons->RecordCount(); ++ligne) {
        const auto date = Jour(Cellule(*dons, ligne, "DateOperation"));
        // A donation without a date has no month and is left out altogether, of the year's total
        // as well.
        if (!date) {
            continue;
        }
        const std::int64_t exercice = Cellule(*dons, ligne, "Exercice").ToInt64Or(0);
        const std::int64_t s = Cellule(*dons, ligne, "Secteur").ToInt64Or(1);
        const std::string compte = Cellule(*dons, ligne, "Compte").ToTextOr("");
        // A vector with a search, rather than a set, keeps the order of first appearance that the
        // output follows.
        if (std::find(comptes.begin(), comptes.end(), compte) == comptes.end()) {
            comptes.push_back(compte);
        }
        const Money montant = Cellule(*dons, ligne, "Montant").ToMoneyOr(Money());
        const int mois = foundation::MonthOf(*date);
        // A donation goes to sector 1 and to its own. The set holds 1 once, so a donation of
        // sector 1 is not counted twice.
        std::set<std::int64_t> vers{1};
        vers.insert(s);
        for (const std::int64_t cible : vers) {
            // The empty key stands for all accounts, and index 0 for the whole year. A donation of
            // 100.00 in March, sector 3, account 7541, thus adds to eight places: sectors 1 and 3,
            // with and without the account, at index 0 and at index 3.
            for (const std::string& cle : {std::string(), compte}) {
                auto& cellule = cellules[{exercice, cible, cle}];
                for (const int m : {0, mois}) {
                    cellule[m].first += montant;
                    ++cellule[m].second;
                }
            }
        }
    }
    const auto lignes = [&](std::int64_t exercice, const std::string& compte) {
        // Two rows per sector, amounts then counts, with _Nb after the type of the second. A
        // sector without donations gets rows of zeros.
        for (const std::int64_t s : secteurs) {
            const auto trouve = cellules.find({exercice, s, compte});
            const Mois vide{};
            const Mois& mois = trouve == cellules.end() ? vide : trouve->second;
            const std::string type = compte.empty() ? "Total" : "Compte";
            const std::string explication = compte.empty()
                                                ? "Ventilation par mois tout compte confondu"
                                                : "Ventilation par mois limité au compte \"" + compte + "\"";
            for (const bool nombre : {false, true}) {
                table->Append();
                table->SetFieldValue("ID", Value(table->RecordCount() + 1));
                table->SetFieldValue("TypeLigne", Value(nombre ? type + "_Nb" : type));
                table->SetFieldValue("Explication", Value(explication));
                table->SetFieldValue("Compte", Value(compte.empty() ? std::string("Tous comptes") : compte));
                table->SetFieldValue("Exercice", Value(exercice));
                table->SetFieldValue("Secteur", Value(s));
                for (int m = 0; m <= 12; ++m) {
                    // Index 0 goes to the Total column. The counts pass through Money because they
                    // share the currency columns of the amounts.
                    table->SetFieldValue(m == 0 ? std::string("Total") : "Mois" + std::to_string(m),
                                         nombre ? Value(Money::FromUnits(mois[m].second))
                                                : Value(mois[m].first));
                }
                table->Post();
            }
        }
    };
    // The most recent year comes first. An account seen in one of the four years gets rows in all
    // four: 3 sectors and 5 accounts make 4 x 3 x 6 x 2 = 144 rows.
    for (std::int64_t exercice = c.Y; exercice >= c.Y - 3; --exercice) {
        lignes(exercice, {});
        for (const std::string& compte : comptes) {
            lignes(exercice, compte);
        }
    }
    table->First();
    return table;
}

// The families or the persons to send a receipt of one of the last four fiscal years, with their
// donations of each of these years.
std::unique_ptr<data::TQDMemoryTable> ExportCerfa(const Contexte& c, const TRequeteInterne& EnMemoire,
                                                  bool familles)
{
    // The year is part of column names on both sides: for 2023, the flags Cerfa2023 to Cerfa2020
    // are tested in Famille or Personne, and the table gets MontantCerfa2023 to MontantCerfa2020.
    const auto annee = [&](int k) { return std::to_string(c.Y - k); };
    // a user of one sector reads the donors of that sector only (the session's own number)
    const std::string recu = " WHERE (Cerfa" + annee(0) + " OR Cerfa" + annee(1) + " OR Cerfa" + annee(2) +
                             " OR Cerfa" + annee(3) + ")" +
                             (c.S > 1 ? " AND (Secteur=" + std::to_string(c.S) + ")" : std::string()) + " ";
    auto selection = EnMemoire(
        familles ? "SELECT ID, Intitule, ClasserSous, Adresse1, Adresse2, Adresse3, LieuDit, CodePostal, "
                   "Ville, Pays, "
                   "Email, Portable, TelPerso, Archive FROM Famille" +
                       recu + "ORDER BY ClasserSous"
                 : "SELECT Famille, ID, Titre, Nom, Prenom, Adresse1, Adresse2, Adresse3, LieuDit, "
                   "CodePostal, Ville, "
                   "Pays, Email, Portable, PortablePerso, TelPerso, TelProf, Archive FROM Personne" +
                       recu + "ORDER BY Nom, Prenom");
    // Grouped by donor, with the donor's family beside. These sums are not limited to a sector:
    // the selection above decides who appears.
    const auto dons =
        c.SurBase("SELECT h.Adherent as Adherent, p.Famille as Famille, h.Exercice as Exercice, "
                  "Sum(h.Montant) as Tot FROM HistoriqueDon h LEFT JOIN Personne p ON p.ID=h.Adherent "
                  "WHERE (h.Exercice>=:Debut) AND (h.Exercice<=:Fin) GROUP BY h.Adherent, h.Exercice",
                  {Value(c.Y - 3), Value(c.Y)});
    std::map<std::pair<std::int64_t, std::int64_t>, Money> montants;
    for (int ligne = 0; ligne < dons->RecordCount(); ++ligne) {
        // The key is the family or the donor, like the ID of the selected rows. Several donors of
        // a family share a key, hence the addition below: 50.00 and 30.00 from two members give
        // 80.00. A donor without a family goes under 0.
        const std::int64_t qui = Cellule(*dons, ligne, familles ? "Famille" : "Adherent").ToInt64Or(0);
        montants[{qui, Cellule(*dons, ligne, "Exercice").ToInt64Or(0)}] +=
            Cellule(*dons, ligne, "Tot").ToMoneyOr(Money());
    }
    // A new table takes the selection's fields with their types and widths, then the four amounts;
    // the rows are copied by name.
    auto table = std::make_unique<data::TQDMemoryTable>();
    for (const auto& champ : selection->FieldDefs()) {
        table->AddFieldDef(champ.Name, champ.DataType, champ.Size);
    }
    for (int k = 0; k < 4; ++k) {
        table->AddFieldDef("MontantCerfa" + annee(k), TFieldType::ftCurrency);
    }
    table->Open();
    for (int ligne = 0; ligne < selection->RecordCount(); ++ligne) {
        table->Append();
        for (const auto& champ : selection->FieldDefs()) {
            table->SetFieldValue(champ.Name, Cellule(*selection, ligne, champ.Name));
        }
        const std::int64_t id = Cellule(*selection, ligne, "ID").ToInt64Or(0);
        for (int k = 0; k < 4; ++k) {
            const auto trouve = montants.find({id, c.Y - k});
            table->SetFieldValue("MontantCerfa" + annee(k),
                                 Value(trouve == montants.end() ? Money() : trouve->second));
        }
        table->Post();
    }
    table->First();
    return table;
}

} // namespace

// The column names have to agree with those returned by Vue_VentilationMensuelTotal, as
// ChargeVentilationMensuelTot pairs them by name.
std::unique_ptr<data::TQDMemoryTable> CreeTableVentilationMensuelTot()
{
    std::vector<Colonne> colonnes{{"Secteur", TFieldType::ftInteger}, {"Solde", TFieldType::ftCurrency}};
    for (int mois = 1; mois <= 12; ++mois) {
        colonnes.push_back({"Mois" + std::to_string(mois), TFieldType::ftCurrency});
    }
    return NouvelleTable(colonnes);
}

void ChargeVentilationMensuelTot(IBaseComptable& Base, data::TQDMemoryTable& Table)
{
    // Emptied row by row, keeping the table object and its columns, so a caller holding the table
    // finds the new content in it. Delete acts on the current row, hence First before it.
    while (!Table.IsEmpty()) {
        Table.First();
        Table.Delete();
    }
    // The filter is a piece of SQL; with a sector of 1 or less, 1=1 keeps the condition complete.
    const TID secteur = Base.SecteurCourant();
    // the sector is the session's own number, never a value typed by someone
    const std::string filtre =
        "(not annule) and " +
        (secteur > 1 ? "(Secteur=" + std::to_string(secteur) + ")" : std::string("(1=1)"));
    const auto lignes = Base.Etats().CreateMemoryBP(
        "Vue_VentilationMensuelTotal", {TArgumentSQL::Programme(filtre)}, {Value(Base.AnneeExercice())});
    std::vector<std::pair<int, int>> champs; // (source, target) of the columns both have
    for (int cible = 0; cible < Table.FieldCount(); ++cible) {
        // FindField gives a negative number for a column the view does not return; that column is
        // skipped.
        const int source = lignes->FindField(Table.FieldDefs()[static_cast<std::size_t>(cible)].Name);
        if (source >= 0) {
            champs.emplace_back(source, cible);
        }
    }
    for (int ligne = 0; ligne < lignes->RecordCount(); ++ligne) {
        Table.Append();
        for (const auto& [source, cible] : champs) {
            Table.SetCell(cible, lignes->CellAt(ligne, source));
        }
        Table.Post();
    }
    Table.First();
}

std::unique_ptr<data::TQDMemoryTable> ConstruitTableCalculee(const std::string& Nom, IBaseComptable& Base,
                                                             const TRequeteInterne& EnMemoire)
{
    const auto est = [&](std::string_view nom) { return foundation::SameText(Nom, nom); };
    const Contexte c(Base);
    if (est("ExportImmo")) {
        return TVirtuelBaseMemoire::GetExportImmo(Base);
    }
    if (est("VentilationMensuel")) {
        return NouvelleTable(ColonnesVentilationMensuel());
    }
    if (est("VueEcriture")) {
        return VueEcriture(c, EnMemoire);
    }
    // Two names share a builder, and the second comparison tells it which variant to make; the
    // same is done for HistoriqueAnnuelRecu and ExportCerfa.
    if (est("MoisPlanOffDateOp") || est("MoisPlanInterneDateOp")) {
        return MoisPlan(c, est("MoisPlanOffDateOp"));
    }
    if (est("VentilationAnalytiqueOfficiel")) {
        return VentilationAnalytiqueOfficiel(c);
    }
    if (est("Regul_Multiligne")) {
        return RegulMultiligne(c);
    }
    if (est("Regul_Generique")) {
        return RegulGenerique(c);
    }
    if (est("EmpruntReduit")) {
        return EmpruntReduit(c);
    }
    if (est("ListeMotsClefs")) {
        return ListeMotsClefs(c);
    }
    if (est("InfoRecuFiscaux")) {
        return InfoRecuFiscaux(c, EnMemoire);
    }
    if (est("InfoDonEtranger")) {
        return InfoDonEtranger(c, EnMemoire);
    }
    if (est("StatistiqueAgeDonateur")) {
        return StatistiqueAgeDonateur(c);
    }
    if (est("HistoriqueMensuelFamille")) {
        return HistoriqueMensuelFamille(c, EnMemoire);
    }
    if (est("HistoriqueAnnuelRecu") || est("HistoriqueAnnuelRecu_AnneeCivil")) {
        return HistoriqueAnnuelRecu(c, est("HistoriqueAnnuelRecu_AnneeCivil"));
    }
    if (est("Cerfa_VentilationMensuel")) {
        return CerfaVentilationMensuel(c);
    }
    if (est("ExportCerfaPersonne") || est("ExportCerfaFamille")) {
        return ExportCerfa(c, EnMemoire, est("ExportCerfaFamille"));
    }
    if (est("Cerfa_VentilationMensuelTot")) {
        auto table = CreeTableVentilationMensuelTot();
        ChargeVentilationMensuelTot(Base, *table);
        return table;
    }
    // the cost-sharing balances belong to the accounting engine
    for (std::string_view nom : {"BalanceMutualisationPCI", "BalanceMutualisationPCG"}) {
        if (est(nom)) {
            // A known name that cannot be served throws, which sets it apart from an unknown one.
            throw EVirtuelBaseMemoire("La table calculée \"" + std::string(nom) + "\" n'est pas disponible");
        }
    }
    // Null tells the caller that the name is not a computed table; a known table without data
    // comes back empty instead.
    return nullptr;
}

} // namespace ardela::session
