/*
 * Builds the monthly forecast in steps that feed one another: the detail table, its totals by
 * month, then the running totals. SourcePrevisionnel first reads what the detail needs from the
 * base, so the overload that takes a TSQLRest works without the session object. The month columns
 * depend on the dates asked for, so the later steps recover them from the field definitions, after
 * the fixed leading ones. Expenses turn negative when the detail rows are written, and from there
 * on the totals are plain sums. Rows are appended, and a table that already exists keeps what it
 * holds.
 */
#include "accounting/previsionnel/previsionnel_mensuel.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/record_previsionnel.h"
#include "data/orm/sql_rest.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <vector>

namespace ardela::accounting {

namespace {

using data::TFieldType;
using data::TQDMemoryTable;
using foundation::Value;

// ColonnesMois takes every field after these as a month, so this must equal the number of fields
// that CreateTQDMemoryTablePrevisionnel_Detail adds before the first month.
constexpr int kColonnesFixes = 4; // TypeLigne, Compte, LibelleCompte, Libelle

std::vector<std::string> ColonnesMois(const TQDMemoryTable& Table)
{
    std::vector<std::string> colonnes;
    const auto& champs = Table.FieldDefs();
    for (std::size_t i = kColonnesFixes; i < champs.size(); ++i) {
        colonnes.push_back(champs[i].Name);
    }
    return colonnes;
}

bool AColonne(const std::vector<std::string>& colonnes, const std::string& nom)
{
    return std::find(colonnes.begin(), colonnes.end(), nom) != colonnes.end();
}

void AjouteLigne(TQDMemoryTable& Table, int TypeLigne, const std::string& Compte,
                 const std::string& LibelleCompte, const std::string& Libelle,
                 const std::map<std::string, Money>& montants)
{
    Table.Append();
    Table.SetFieldValue("TypeLigne", TypeLigne);
    Table.SetFieldValue("Compte", Compte);
    Table.SetFieldValue("LibelleCompte", LibelleCompte);
    Table.SetFieldValue("Libelle", Libelle);
    // Only the columns named in montants are written; the other months of the row stay unset and
    // Montant reads them as zero.
    for (const auto& [colonne, montant] : montants) {
        Table.SetFieldValue(colonne, montant);
    }
    Table.Post();
}

Money Montant(const TQDMemoryTable& Table, const std::string& colonne)
{
    return Table.FieldValue(colonne).ToMoneyOr(Money());
}

// A table with the columns of Modele, no rows.
void CreeCommeModele(TQDMemoryTable& Modele, std::unique_ptr<TQDMemoryTable>& Table)
{
    // A table that exists is neither cleared nor rebuilt, so the callers append after whatever
    // rows it already has.
    if (!Table) {
        Table = std::make_unique<TQDMemoryTable>();
        Table->CreateTableAs(Modele);
        Table->Open();
    }
}

// The sum, column by column, of the rows of Source whose kind is one of Types.
std::map<std::string, Money> SommeParMois(TQDMemoryTable& Source, const std::vector<std::string>& colonnes,
                                          std::initializer_list<int> Types)
{
    std::map<std::string, Money> sommes;
    // Each column gets an entry even when no row matches, because the callers read the result with
    // at(), which throws on a missing key.
    for (const auto& colonne : colonnes) {
        sommes[colonne] = Money();
    }
    Source.First();
    while (!Source.Eof()) {
        const auto type = static_cast<int>(Source.FieldValue("TypeLigne").ToInt64());
        if (std::find(Types.begin(), Types.end(), type) != Types.end()) {
            for (const auto& colonne : colonnes) {
                sommes[colonne] += Montant(Source, colonne);
            }
        }
        Source.Next();
    }
    return sommes;
}

std::map<std::string, Money> LigneDeLaTable(TQDMemoryTable& Table, int Position,
                                            const std::vector<std::string>& colonnes)
{
    std::map<std::string, Money> montants;
    Table.First();
    // Position counts from 0. With fewer rows the loop stops at Eof and each month is set to zero
    // below, so Cumule still finds all its keys.
    for (int i = 0; i < Position && !Table.Eof(); ++i) {
        Table.Next();
    }
    for (const auto& colonne : colonnes) {
        montants[colonne] = Table.Eof() ? Money() : Montant(Table, colonne);
    }
    return montants;
}

std::map<std::string, Money> Cumule(const std::map<std::string, Money>& mois,
                                    const std::vector<std::string>& colonnes)
{
    std::map<std::string, Money> cumul;
    Money total;
    // The walk follows colonnes and not the map, whose keys sort as text: "01-2025" would come
    // before "12-2024" and spoil the running total. Months of 100, -30 and 50 give 100, 70 and
    // 120.
    for (const auto& colonne : colonnes) {
        total += mois.at(colonne);
        cumul[colonne] = total;
    }
    return cumul;
}

} // namespace

TSourcePrevisionnel SourcePrevisionnel(session::IBaseComptable& Base, bool AjouterReel)
{
    TSourcePrevisionnel source;
    source.DebutExercice = Base.DebutExercice();
    source.FinExercice = Base.FinExercice();
    // The booked balances are read only when a column will show them; otherwise both stay at their
    // default and the detail gets no booked row.
    if (AjouterReel) {
        source.SoldeProduits = Base.GetValuePO("SoldeCourant", "7");
        source.SoldeCharges = Base.GetValuePO("SoldeCourant", "6");
    }
    using session::TContexteWhereClause;
    // The accounts serve for their titles alone: a forecast line whose account is not in this list
    // still gets its rows, with an empty title.
    const std::string where = Base.ContexteComptable().GetWhereClause({TContexteWhereClause::wcExercice,
                                                                       TContexteWhereClause::wcSecteurDefaut,
                                                                       TContexteWhereClause::wcUtilisateur}) +
                              " and (CompteTerminal=1) and ((Numero like '6%') or (Numero like '7%'))";
    for (const auto& compte :
         Base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficielUser>(where, {})) {
        source.Intitules[compte.Numero] = compte.Intitule;
    }
    return source;
}

std::unique_ptr<TQDMemoryTable> CreateTQDMemoryTablePrevisionnel_Detail(TDateTime Debut, TDateTime Fin,
                                                                        bool AjouterReel)
{
    auto table = std::make_unique<TQDMemoryTable>();
    table->AddFieldDef("TypeLigne", TFieldType::ftSmallint);
    table->AddFieldDef("Compte", TFieldType::ftString, 50);
    table->AddFieldDef("LibelleCompte", TFieldType::ftString, 250);
    table->AddFieldDef("Libelle", TFieldType::ftString, 250);
    // This month must be added before the others, since the detail puts the booked balances in the
    // first month column. With Debut in January 2025 it is December 2024.
    if (AjouterReel) {
        table->AddFieldDef(data::TSQLPrevisionnel::GetChampFromDate(foundation::IncMonth(Debut, -1)),
                           TFieldType::ftCurrency);
    }
    // Fin is excluded: 1 January to 1 April gives three columns, January to March.
    for (TDateTime mois = Debut; mois < Fin; mois = foundation::IncMonth(mois, 1)) {
        table->AddFieldDef(data::TSQLPrevisionnel::GetChampFromDate(mois), TFieldType::ftCurrency);
    }
    table->Open();
    return table;
}

void InitTQDMemoryTablePrevisionnel_Detail(data::TSQLRest& Rest, const TSourcePrevisionnel& Source,
                                           TDateTime Debut, TDateTime Fin, bool AjouterReel,
                                           std::unique_ptr<TQDMemoryTable>& Table,
                                           foundation::TProgress* Progress)
{
    foundation::LogDebug("InitTQDMemoryTablePrevisionnel_Detail %s - %s",
                         {foundation::DateToISO8601(Debut), foundation::DateToISO8601(Fin)});
    if (!Table) {
        Table = CreateTQDMemoryTablePrevisionnel_Detail(Debut, Fin, AjouterReel);
    }
    const auto colonnes = ColonnesMois(*Table);
    // The first month column is the one before Debut only if the table was created with
    // AjouterReel too, so a table passed in must have been built with the same arguments.
    if (AjouterReel && !colonnes.empty()) {
        AjouteLigne(*Table, kLigneProduitsReels, "7*", "Recettes/Produits", "Realisés",
                    {{colonnes.front(), Source.SoldeProduits}});
        // Negated like the forecast expenses further down: balances of 1000 on "7" and 600 on "6"
        // are stored as 1000 and -600, which the totals add up to 400.
        AjouteLigne(*Table, kLigneChargesReelles, "6*", "Dépense/Charges", "Realisés",
                    {{colonnes.front(), -Source.SoldeCharges}});
    }

    const auto lignes = Rest.RetrieveRows<data::TSQLPrevisionnel>("", {});
    if (Progress != nullptr) {
        Progress->SetValues(
            0, static_cast<std::uint32_t>(lignes.size()),
            "Chargement en cours, veuillez patienter ... (\"InitTQDMemoryTablePrevisionnel_Detail\")");
    }
    for (const auto& ligne : lignes) {
        foundation::LogDebug("Prévisionnel %s %s", {std::to_string(ligne.ID), ligne.Libelle});
        // The window opens at the latest of these dates and closes at the earliest of the fiscal
        // year's end, Fin and the line's own end. For a year opened on 1 January and a table
        // starting on 1 February, a line with a DateReference of 15 March opens on 15 March,
        // unless DateFinCreationSaisie is later.
        const TDateTime debut =
            std::max({Source.DebutExercice, ligne.DateReference, ligne.DateFinCreationSaisie, Debut});
        TDateTime fin = Source.FinExercice;
        // FinDefinie is asked first, so that a date it does not accept as an end cannot shorten
        // the window.
        if (data::TSQLPrevisionnel::FinDefinie(ligne.DateFin) && ligne.DateFin < fin) {
            fin = ligne.DateFin;
        }
        fin = std::min(fin, Fin);
        const bool charge = ligne.Compte.starts_with('6');
        const auto intitule = Source.Intitules.find(ligne.Compte);
        for (const TDateTime date :
             data::TSQLPrevisionnel::CalculDates(ligne.DateReference, debut, fin, ligne.DateFin,
                                                 ligne.DateFinCreationSaisie, ligne.Periode)) {
            const std::string colonne = data::TSQLPrevisionnel::GetChampFromDate(date);
            // The window can close on Fin itself, and when Fin is the first of a month that month
            // has no column. Such an occurrence has to be dropped before AjouteLigne names a field
            // the table does not have.
            if (!AColonne(colonnes, colonne)) {
                continue;
            }
            // Each occurrence makes its own row with a single month filled: 50 on a class 6
            // account, due in three months of the table, gives three rows of -50, each in a
            // different column.
            AjouteLigne(*Table, charge ? kLigneChargesPrevues : kLigneProduitsPrevus, ligne.Compte,
                        intitule != Source.Intitules.end() ? intitule->second : std::string(), ligne.Libelle,
                        {{colonne, charge ? -ligne.Montant : ligne.Montant}});
        }
        if (Progress != nullptr) {
            Progress->Next();
        }
    }
}

void InitTQDMemoryTablePrevisionnel_Detail(session::IBaseComptable& Base, TDateTime Debut, TDateTime Fin,
                                           bool AjouterReel, std::unique_ptr<TQDMemoryTable>& Table,
                                           foundation::TProgress* Progress)
{
    InitTQDMemoryTablePrevisionnel_Detail(Base.RestClient(), SourcePrevisionnel(Base, AjouterReel), Debut,
                                          Fin, AjouterReel, Table, Progress);
}

void InitTQDMemoryTablePrevisionnel_Sum(TQDMemoryTable& TableDetail, std::unique_ptr<TQDMemoryTable>& Table)
{
    CreeCommeModele(TableDetail, Table);
    const auto colonnes = ColonnesMois(TableDetail);
    const auto produits = SommeParMois(TableDetail, colonnes, {kLigneProduitsReels, kLigneProduitsPrevus});
    const auto charges = SommeParMois(TableDetail, colonnes, {kLigneChargesReelles, kLigneChargesPrevues});
    std::map<std::string, Money> resultat;
    for (const auto& colonne : colonnes) {
        resultat[colonne] = produits.at(colonne) + charges.at(colonne);
    }
    // The order of these rows matters: the running totals take row 0 as revenue and row 1 as
    // expense. They could not go by kind, since the result row carries the same kind as the
    // expense row.
    AjouteLigne(*Table, kLigneProduitsPrevus, "7*", "Recettes/Produits", "Total", produits);
    AjouteLigne(*Table, kLigneChargesPrevues, "6*", "Dépense/Charges", "Total", charges);
    AjouteLigne(*Table, kLigneChargesPrevues, "7*-6*", "Résultat mensuel", "", resultat);
}

void InitTQDMemoryTablePrevisionnel_Cumul(TQDMemoryTable& TableSum, std::unique_ptr<TQDMemoryTable>& Table)
{
    CreeCommeModele(TableSum, Table);
    const auto colonnes = ColonnesMois(TableSum);
    const auto produits = Cumule(LigneDeLaTable(TableSum, 0, colonnes), colonnes);
    const auto charges = Cumule(LigneDeLaTable(TableSum, 1, colonnes), colonnes);
    std::map<std::string, Money> resultat;
    // Adding the two running totals gives the same figures as accumulating the monthly result, so
    // the third row of TableSum is not read.
    for (const auto& colonne : colonnes) {
        resultat[colonne] = produits.at(colonne) + charges.at(colonne);
    }
    AjouteLigne(*Table, kLigneProduitsPrevus, "7*", "Recettes/Produits", "Cumul", produits);
    AjouteLigne(*Table, kLigneChargesPrevues, "6*", "Dépense/Charges", "Cumul", charges);
    AjouteLigne(*Table, kLigneChargesPrevues, "7*-6*", "Résultat mensuel", "Cumul", resultat);
}

} // namespace ardela::accounting
