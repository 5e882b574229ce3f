/*
 * Crosses analytic codes with the accounts of classes 6 and 7 in a two-level tree, and also loads
 * a flat grid of the codes. The tree has either accounts on top and codes below or the reverse:
 * one query gives the tops, another the totals by pair of code and account, and the two are
 * matched in memory. Each node carries the where-clause that finds its ledger lines again. The
 * context supplies its filters as functions of a table prefix, so they fit queries with different
 * aliases. A selection can be written as a path of numbers and looked up again in a tree.
 */
#include "accounting/balances/tree_analytique.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_statement.h"
#include "data/sql/sql_like.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

namespace {

using foundation::Value;

// A user text as a LIKE pattern that matches only itself, quoted.
std::string Motif(const std::string& texte)
{
    return data::QuoteSqlText(data::EscapeLikePattern(texte)) + data::kLikeEscapeClause;
}

// Plans count from 0 and the database names from 1: plan 0 gives codeanalytique1 and plan 2 gives
// PlanAnalytique3User. Any other number raises before it gets into a column or table name.
int Index(int Plan)
{
    if (Plan < 0 || Plan > 2) {
        throw foundation::Error("Plan analytique inconnu : " + std::to_string(Plan));
    }
    return Plan;
}

std::string Texte(const data::TQDCustomDataSet& table, const char* colonne)
{
    const int field = table.FindField(colonne);
    return field < 0 ? std::string() : table.Cell(field).ToTextOr("");
}

} // namespace

std::string ColonneAnalytique(int Plan)
{
    return "codeanalytique" + std::to_string(Index(Plan) + 1);
}

std::string TableAnalytiqueUser(int Plan)
{
    return "PlanAnalytique" + std::to_string(Index(Plan) + 1) + "User";
}

std::string FiltreCodeAnalytique(int Plan, const std::string& Code)
{
    // The limit to classes 6 and 7 matches the one in the tree's queries, so the ledger lines
    // found for a code are of the same classes as its children.
    return "(" + ColonneAnalytique(Plan) + " like " + Motif(Code) +
           ") and ((compte like '7%') or (compte like '6%'))";
}

std::string FiltreCompte(const std::string& Compte)
{
    return "(compte like " + Motif(Compte) + ")";
}

std::string FiltreCodeEtCompte(int Plan, const std::string& Code, const std::string& Compte)
{
    return "(" + ColonneAnalytique(Plan) + " like " + Motif(Code) + ") and " + FiltreCompte(Compte);
}

TContexteAnalytique ContexteAnalytique(session::IBaseComptable& Base, int Plan)
{
    // The plan is checked before the cast, so a number outside 0 to 2 raises instead of becoming
    // an enum value.
    const auto index = static_cast<session::TPlanAnalytiques>(Index(Plan));
    auto& contexte = Base.ContexteComptable();
    // The functions hold references to the base and its context, so the result must not outlive
    // them. The filters are worked out at each call, not here. The analytic one is tied to this
    // plan, so the result goes with the same plan number in the loading functions.
    return {static_cast<int>(Base.AnneeExercice()),
            [&contexte, index](const std::string& prefix) {
                return contexte.PlanAnalytiqueWherePrefix(index, prefix, false);
            },
            [&contexte](const std::string& prefix) {
                return contexte.PlanComptableOfficielWherePrefix(false, prefix);
            },
            [&Base](const std::string& prefix) { return Base.GetDerniereGenerationFiltreEcriture(prefix); }};
}

std::unique_ptr<data::TQDMemoryTable> ChargeGrilleAnalytique(data::TQDConnection& Connection, int Plan,
                                                             const TContexteAnalytique& Contexte)
{
    // One table is read without an alias, hence the empty prefix. No order is asked for, so
    // callers can't count on one.
    return Connection.CreateMemory("SELECT Numero,Intitule,SoldeCourant,TotalCredit,TotalDebit,BudgetCredit,"
                                   "BudgetDebit FROM " +
                                       TableAnalytiqueUser(Plan) + "  WHERE (" +
                                       Contexte.WhereAnalytique({}) + ")",
                                   {});
}

TElementPlan ElementGrille(const data::TQDMemoryTable& Grille, int Plan, const TContexteAnalytique& Contexte)
{
    // Reads the grid's current row, so the grid has to be placed on the wanted row first.
    return {Contexte.AnneeExercice, Grille, true, FiltreCodeAnalytique(Plan, Texte(Grille, "Numero"))};
}

std::vector<TNoeudAnalytique> ChargeArbreAnalytique(data::TQDConnection& Connection, int Plan,
                                                    TTreeAnalytiqueAffichage TypeAffichage,
                                                    const TContexteAnalytique& Contexte,
                                                    foundation::TProgress* Progress)
{
    auto progress = foundation::TProgress::CreateSubProgress(Progress, 4, "Préparation du plan");
    progress->SetWeight({1, 1, 1, 7});
    // The name functions would raise on such a plan; the tree falls back on the first one instead.
    if (Plan < 0 || Plan > 2) {
        Plan = 0;
    }
    const bool compta = TypeAffichage == TTreeAnalytiqueAffichage::taaCompta;
    const std::string c = ColonneAnalytique(Plan);
    const std::string analytique = TableAnalytiqueUser(Plan);
    const std::string officiel = "PlanComptableOfficielUser";
    // The values go to the names in their order of first appearance, so each query has to mention
    // :six before :sept.
    const std::vector<Value> classes = {Value("6%"), Value("7%")};

    // The tests on ledger columns in the WHERE discard the unmatched rows of the LEFT JOIN, so
    // only an account or code with ledger lines becomes a top node. DISTINCT is needed because the
    // join repeats it for each of those lines.
    const std::string haut =
        compta
            ? "SELECT DISTINCT ps.* FROM " + officiel +
                  " ps LEFT JOIN Ecriture e ON e.compte = ps.numero WHERE (e." + c + " IS NOT NULL) AND (" +
                  Contexte.WhereOfficiel("ps") + ") AND (" + Contexte.FiltreGeneration("e") +
                  ") AND ((ps.numero LIKE :six) OR (ps.numero LIKE :sept)) ORDER BY ps.numero, e." + c
            : "SELECT DISTINCT pa.* FROM " + analytique + " pa LEFT JOIN Ecriture e ON e." + c +
                  " = pa.numero WHERE (" + Contexte.WhereAnalytique("pa") + ") AND (" +
                  Contexte.FiltreGeneration("e") +
                  ") AND (e.compte LIKE :six OR e.compte LIKE :sept) ORDER BY pa.numero";
    auto lignesHaut = Connection.CreateMemory(haut, classes);
    progress->Next();

    const auto& statement = Connection.QDStatement();
    // Here numerosub is the parent's number and numero the child's own. For a ledger line on
    // account 606 with code A1, the display by account gives numerosub 606 and numero A1, and the
    // other display the reverse.
    const std::string colonnes =
        compta ? "e." + c + " as numero, pa.intitule as intitule, ps.numero as numerosub"
               : "e." + c + " as numerosub, ps.numero as numero, ps.intitule as intitule";
    // Grouping gives one row per pair of code and account in both displays. The test on
    // pa.intitule drops the lines whose code has no titled entry in the user's analytic chart.
    const std::string sous =
        "SELECT " + colonnes + ", ps.credit AS credit, " + statement.FixSum("e.montantcredit") +
        " AS TotalCredit, " + statement.FixSum("e.montantdebit") +
        " AS TotalDebit FROM Ecriture e LEFT JOIN " + officiel + " ps ON ps.numero = e.compte LEFT JOIN " +
        analytique + " pa ON pa.numero = e." + c +
        " WHERE ((compte LIKE :six) OR (compte LIKE :sept)) AND (pa.intitule IS NOT NULL) AND (" +
        Contexte.FiltreGeneration("e") + ") AND (" + Contexte.WhereOfficiel("ps") + ") AND (" +
        Contexte.WhereAnalytique("pa") + ") GROUP BY " + c + ", compte ORDER BY compte, " + c;
    auto lignesSous = Connection.CreateMemory(sous, classes);
    progress->Next();

    std::vector<TNoeudAnalytique> arbre;
    // With no top node the progress still gets one step, not zero.
    auto parHaut =
        foundation::TProgress::CreateSubProgress(progress.get(), std::max(1, lignesHaut->RecordCount()), {});
    for (lignesHaut->First(); !lignesHaut->Eof(); lignesHaut->Next()) {
        const std::string numero = Texte(*lignesHaut, "Numero");
        // The flag is the opposite of the one given to the children: one level is analytic, with
        // its balance taken as credit minus debit, and the other follows the normal side of the
        // account.
        TNoeudAnalytique noeud{
            numero + " " + Texte(*lignesHaut, "Intitule"),
            TElementPlan(Contexte.AnneeExercice, *lignesHaut, !compta,
                         compta ? FiltreCompte(numero) : FiltreCodeAnalytique(Plan, numero)),
            {}};
        // The child rows are read from the start for each top, so children keep the query's order.
        // A top that matches none stays in the tree without children.
        for (lignesSous->First(); !lignesSous->Eof(); lignesSous->Next()) {
            const std::string sub = Texte(*lignesSous, "numerosub");
            if (!foundation::SameText(sub, numero)) {
                continue;
            }
            const std::string enfant = Texte(*lignesSous, "numero");
            // The clause takes the code first and the account second, so the parent's and child's
            // numbers swap places with the display. The child rows have no budget columns, so
            // those amounts read as 0.
            noeud.Enfants.push_back({enfant + " " + Texte(*lignesSous, "intitule"),
                                     TElementPlan(Contexte.AnneeExercice, *lignesSous, compta,
                                                  compta ? FiltreCodeEtCompte(Plan, enfant, numero)
                                                         : FiltreCodeEtCompte(Plan, numero, enfant)),
                                     {}});
        }
        arbre.push_back(std::move(noeud));
        parHaut->Next();
    }
    return arbre;
}

std::optional<TPositionNoeud> TrouvePathSelect(const std::vector<TNoeudAnalytique>& Arbre,
                                               const std::string& Path)
{
    if (Path.empty() || Arbre.empty()) {
        return std::nullopt;
    }
    // The path "606\A1" splits into 606 and A1, while "606\" leaves the child empty and selects
    // the top alone.
    const auto separateur = Path.rfind('\\');
    const std::string haut = separateur == std::string::npos ? Path : Path.substr(0, separateur);
    const std::string enfant = separateur == std::string::npos ? std::string() : Path.substr(separateur + 1);
    for (std::size_t i = 0; i < Arbre.size(); ++i) {
        // The comparison is with the start of the displayed text, number then title, and the first
        // match in tree order is taken.
        if (!Arbre[i].Texte.starts_with(haut)) {
            continue;
        }
        TPositionNoeud position{i, std::nullopt};
        // A child that isn't found doesn't void the search: the position of its parent is returned
        // alone.
        if (!enfant.empty()) {
            const auto& enfants = Arbre[i].Enfants;
            for (std::size_t j = 0; j < enfants.size(); ++j) {
                if (enfants[j].Texte.starts_with(enfant)) {
                    position.Enfant = j;
                    break;
                }
            }
        }
        return position;
    }
    return std::nullopt;
}

std::string PathSelect(const std::vector<TNoeudAnalytique>& Arbre, const TPositionNoeud& Position)
{
    // The at() calls raise when the position doesn't fit this tree, as one kept from before a
    // reload may not.
    const auto& haut = Arbre.at(Position.Haut);
    // A top node is written with a closing separator, "606\", which the search reads back as a
    // path without a child.
    if (!Position.Enfant) {
        return haut.Element.Numero() + "\\";
    }
    return haut.Element.Numero() + "\\" + haut.Enfants.at(*Position.Enfant).Element.Numero();
}

} // namespace ardela::accounting
