/*
 * Builds the balance of one chart of accounts for a given year, user and sector, as an in-memory
 * table whose labels carry the years. The chart name is checked first, then one query stacks the
 * user's rows for years N, N-1 and N+1 and folds them into one row per account. The column list
 * drives both the table and the summed part of the query, and the rows are copied by position, so
 * list, query and table have to keep the same order. A caller may ask for the empty table alone,
 * and then no query is run.
 */
#include "accounting/balances/balance_v9.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/progress.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

namespace {

using data::TFieldType;

// Without a log manager the message is dropped and the balance goes on.
void Log(foundation::TSynLogInfo level, const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(level, text);
    }
}

// The name becomes part of the table names in the SQL text, where it can't be a bound value, so a
// name other than the two constants raises before a query is built from it. The comparison is
// exact, case included.
bool EstOfficiel(const std::string& racine)
{
    if (racine == kPlanComptableOfficiel) {
        return true;
    }
    if (racine == kPlanComptableInterne) {
        return false;
    }
    throw EBalance("Plan comptable inconnu : " + racine);
}

// Nom points at a string literal, so it stays valid after the list it came from is gone. Taille is
// given for the text columns and is 0 for the others. OfficielSeul marks a column that the
// internal chart's table leaves out.
struct Colonne {
    const char* Nom;
    TFieldType Type;
    int Taille;
    std::string Libelle;
    bool OfficielSeul = false;
};

// The order is a contract with the query, whose cells are copied by index. The years appear in the
// labels only, so the field names stay the same from one year to the next: for 2024 the labels
// read "Solde 2024", "Solde 2023" and "Budget 2025". The official chart keeps all 25 columns, the
// internal one 23.
std::vector<Colonne> Colonnes(int annee)
{
    const std::string n = std::to_string(annee);
    const std::string n1 = std::to_string(annee - 1);
    const std::string n2 = std::to_string(annee + 1);
    return {
        {"Numero", TFieldType::ftString, 60, "N° Compte"},
        {"Intitule", TFieldType::ftString, 300, "Libellé du compte"},
        {"SoldeCourant", TFieldType::ftCurrency, 0, "Solde " + n},
        {"SoldeDebit", TFieldType::ftCurrency, 0, "Solde débiteur " + n},
        {"SoldeCredit", TFieldType::ftCurrency, 0, "Solde créditeur " + n},
        {"TotalDebit", TFieldType::ftCurrency, 0, "Total débits " + n},
        {"TotalCredit", TFieldType::ftCurrency, 0, "Total crédits " + n},
        {"Budget", TFieldType::ftCurrency, 0, "Budget " + n},
        {"PourcentageRealise", TFieldType::ftFloat, 0, "% réalisé " + n},
        {"SoldeAnterieurnMoins1", TFieldType::ftCurrency, 0, "Solde " + n1},
        {"SoldeDebitnMoins1", TFieldType::ftCurrency, 0, "Solde débiteur " + n1},
        {"SoldeCreditnMoins1", TFieldType::ftCurrency, 0, "Solde créditeur " + n1},
        {"TotalDebitnMoins1", TFieldType::ftCurrency, 0, "Total débits " + n1},
        {"TotalCreditnMoins1", TFieldType::ftCurrency, 0, "Total crédits " + n1},
        {"BudgetnMoins1", TFieldType::ftCurrency, 0, "Budget " + n1},
        {"PourcentageRealisenMoins1", TFieldType::ftFloat, 0, "% réalisé " + n1},
        {"BudgetnPlus1", TFieldType::ftCurrency, 0, "Budget " + n2},
        {"Credit", TFieldType::ftBoolean, 0, "Compte créditeur par nature ?"},
        {"Cerfa", TFieldType::ftBoolean, 0, "Compte donnant lieu à reçu fiscal ?", true},
        {"CerfaRegulier", TFieldType::ftBoolean, 0,
         "Compte donnant lieu à reçu fiscal dans le cadre d'une activité réguliére ?", true},
        {"CompteTerminal", TFieldType::ftBoolean, 0, "Le compte est-il terminal ?"},
        {"Ordre", TFieldType::ftInteger, 0, "Information de tri"},
        {"Niveau", TFieldType::ftInteger, 0, "Niveau dans le plan comptable"},
        {"ComptePere", TFieldType::ftString, 60, "Sous compte du compte"},
        {"Comptable", TFieldType::ftBoolean, 0, "Origine comptable ?"},
    };
}

// The seven figures of one year under the names of that year's columns: the row's own or zeros.
std::string Figures(bool propres, const std::string& suffixe)
{
    // Both arrays are read with the same index, so a name and its expression have to stay at the
    // same rank.
    static const char* const kNoms[] = {"Solde",       "SoldeDebit", "SoldeCredit",       "TotalDebit",
                                        "TotalCredit", "Budget",     "PourcentageRealise"};
    // The percentage is worked out by the query: a balance of 750 on a budget of 1000 gives 75,
    // and a null or zero budget gives 0 instead of a division by zero. The 100.0 keeps the
    // calculation out of integer arithmetic.
    static const char* const kValeurs[] = {
        "SoldeCourant",
        "SoldeDebit",
        "SoldeCredit",
        "TotalDebit",
        "TotalCredit",
        "Budget",
        "CASE WHEN Budget IS NULL OR Budget = 0 THEN 0 ELSE ROUND((SoldeCourant * 100.0) / Budget, 2) END"};
    std::string texte;
    for (std::size_t i = 0; i < std::size(kNoms); ++i) {
        // the current balance of year N keeps its name; the previous year's is "SoldeAnterieur"
        const std::string nom = i == 0 ? (suffixe.empty() ? "SoldeCourant" : "SoldeAnterieur") : kNoms[i];
        // A branch that doesn't own these columns gives 0 for each of them, so summing the
        // branches leaves the figure of the year that does.
        texte += std::string(i == 0 ? "" : ", ") + (propres ? kValeurs[i] : "0") + " AS " + nom + suffixe;
    }
    return texte;
}

// The rows of one year of the user's copy that moved or have a budget; the year, user and sector
// are bound by name.
std::string RequeteAnnee(const std::string& table, const char* annee, const char* intituleN,
                         const char* intituleNm1, bool n, bool nm1, const char* budgetSuivant)
{
    // The three branches share this one shape because UNION ALL matches columns by position. An
    // account with no movement and no budget in a year gives no row for that year, but one that
    // has only a budget for N+1 still reaches the balance, with zeros for N and N-1.
    return std::string("SELECT Numero, ") + intituleN + " AS IntituleN, " + intituleNm1 +
           " AS IntituleNm1, " + Figures(n, {}) + ", " + Figures(nm1, "nMoins1") + ", " + budgetSuivant +
           " AS BudgetnPlus1 FROM " + table + " WHERE (Exercice = " + annee +
           ") AND (Utilisateur = :utilisateur) AND (Secteur = :secteur) AND (TotalDebit <> 0 OR TotalCredit "
           "<> 0 OR "
           "Budget <> 0)";
}

} // namespace

std::string SQLBalanceV9(int Annee, TID Utilisateur, const std::string& RacinePlanComptable, TID Secteur,
                         std::vector<foundation::Value>& Params)
{
    const bool officiel = EstOfficiel(RacinePlanComptable);
    const std::string user = RacinePlanComptable + "User";
    // Each branch fills its own year's columns, and the N+1 branch only the next budget. With
    // budgets of 100 in N-1, 120 in N and 150 in N+1, the three rows sum to BudgetnMoins1 100,
    // Budget 120 and BudgetnPlus1 150.
    const std::string n = RequeteAnnee(user, ":annee", "Intitule", "NULL", true, false, "0");
    const std::string nm1 = RequeteAnnee(user, ":anneeMoins1", "NULL", "Intitule", false, true, "0");
    const std::string np1 = RequeteAnnee(user, ":anneePlus1", "NULL", "NULL", false, false, "Budget");
    const auto somme = [](const char* colonne) { return std::string("SUM(b.") + colonne + ")"; };
    // The title comes from the chart, else from the user's row of year N, else from that of N-1.
    // An empty text counts as missing in the first two, and MAX passes over the NULL titles of the
    // other branches.
    std::string sql =
        "SELECT b.Numero AS Numero, COALESCE(NULLIF(p.Intitule, ''), NULLIF(MAX(b.IntituleN), ''), "
        "MAX(b.IntituleNm1)) AS Intitule";
    int position = 0;
    // This picks the 15 currency and float columns, from SoldeCourant to BudgetnPlus1. The ones
    // after them are written by hand below, so a text, Boolean or integer column added to the list
    // needs its place in the query too.
    for (const auto& colonne : Colonnes(Annee)) {
        // the first two are above, the chart's own from "Credit" on
        if (++position <= 2 || colonne.Type == TFieldType::ftBoolean ||
            colonne.Type == TFieldType::ftInteger || colonne.Type == TFieldType::ftString) {
            continue;
        }
        sql += ", " + somme(colonne.Nom) + " AS " + colonne.Nom;
    }
    sql += ", p.Credit AS Credit";
    // The internal chart's table has no such fields, and selecting them would shift the later
    // cells by two in the copy by position.
    if (officiel) {
        sql += ", p.Cerfa AS Cerfa, p.CerfaRegulier AS CerfaRegulier";
    }
    // The inner join drops an account that the chart of year N doesn't hold, even when the user
    // has figures for it. The name :annee is used a second time here and takes no second value.
    sql += ", p.CompteTerminal AS CompteTerminal, p.Ordre AS Ordre, p.Niveau AS Niveau, p.ComptePere AS "
           "ComptePere, 1 AS Comptable FROM (" +
           n + " UNION ALL " + nm1 + " UNION ALL " + np1 + ") b JOIN " + RacinePlanComptable +
           " p ON (p.Numero = b.Numero) AND (p.Exercice = :annee) GROUP BY b.Numero ORDER BY b.Numero";
    // the values of the names, in their order of first appearance
    Params = {foundation::Value(Annee), foundation::Value(Utilisateur), foundation::Value(Secteur),
              foundation::Value(Annee - 1), foundation::Value(Annee + 1)};
    return sql;
}

std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(data::TQDConnection& Connection,
                                                   const std::string& RacinePlanComptable, int Annee,
                                                   TID Utilisateur, TID Secteur,
                                                   foundation::TProgress* Progress, bool RempliTable)
{
    Log(foundation::TSynLogInfo::sllInfo,
        "BalanceV9Bis (Unit BalanceV9) RacinePlanComptable=" + RacinePlanComptable +
            "  RempliTable=" + (RempliTable ? "True" : "False"));
    // Checked whatever RempliTable says, so an unknown chart raises even when only the empty table
    // is wanted.
    const bool officiel = EstOfficiel(RacinePlanComptable);
    auto sub = foundation::TProgress::CreateSubProgress(
        Progress, 3,
        "Calcul de votre contexte en cours, veuillez patienter \"" + RacinePlanComptable + "\" ,...");
    std::unique_ptr<data::TQDMemoryTable> lignes;
    // The pointer stays null when only the structure is wanted, and the filling below is then
    // skipped.
    if (RempliTable) {
        std::vector<foundation::Value> params;
        const std::string sql = SQLBalanceV9(Annee, Utilisateur, RacinePlanComptable, Secteur, params);
        lignes = Connection.CreateMemory(sql, params);
    }
    sub->Next();

    auto table = std::make_unique<data::TQDMemoryTable>();
    std::vector<Colonne> colonnes;
    // The kept columns are gathered in the order of the table's fields, so colonnes[field] names
    // the right column in the error log.
    for (auto& colonne : Colonnes(Annee)) {
        if (officiel || !colonne.OfficielSeul) {
            table->AddFieldDef(colonne.Nom, colonne.Type, colonne.Taille);
            colonnes.push_back(std::move(colonne));
        }
    }
    for (const auto& colonne : colonnes) {
        table->FieldMarks(colonne.Nom).DisplayLabel = colonne.Libelle;
    }
    table->Open();
    sub->Next();
    if (lignes) {
        // The smaller of the two counts keeps the index within both tables.
        const int count = std::min(lignes->FieldCount(), table->FieldCount());
        for (lignes->First(); !lignes->Eof(); lignes->Next()) {
            table->Append();
            for (int field = 0; field < count; ++field) {
                const auto& valeur = lignes->Cell(field);
                // A value that the field refuses costs that cell alone: it is logged, replaced by
                // 0, and the row is still posted. The replacement is outside the try, so a refusal
                // of the 0 itself ends the load.
                try {
                    table->SetCell(field, valeur);
                } catch (const foundation::Error& e) {
                    Log(foundation::TSynLogInfo::sllError, "Erreur sur le champ " +
                                                               std::string(colonnes[field].Nom) +
                                                               "  valeur " + valeur.ToTextOr(""));
                    Log(foundation::TSynLogInfo::sllError, std::string("Message d'erreur ") + e.what());
                    table->SetCell(field, foundation::Value(0));
                }
            }
            table->Post();
        }
        // Filling leaves the cursor on the last rows, so the table is put back on its first one
        // for the caller.
        table->First();
    }
    sub->Next();
    return table;
}

std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(session::IBaseComptable& Base,
                                                   const std::string& RacinePlanComptable,
                                                   foundation::TProgress* Progress, bool RempliTable)
{
    // Having no user isn't an error here: the query is then run for user 0.
    const auto* user = Base.Utilisateur();
    return BalanceV9Bis(Base.Connection(), RacinePlanComptable, static_cast<int>(Base.AnneeExercice()),
                        user != nullptr ? user->ID : 0, Base.SecteurCourant(), Progress, RempliTable);
}

} // namespace ardela::accounting
