#pragma once

// The data behind the analytic view of the generated entries: the grid of an analytic chart, and
// the tree of analytic codes crossed with the income and expense accounts, each node with the
// where-clause on `Ecriture` that selects its ledger lines. Codes and account numbers are user
// text: the queries bind them and the node filters hold them as quoted literal patterns.

#include "accounting/balances/element_plan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDConnection;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

enum class TTreeAnalytiqueAffichage : std::uint8_t { taaSimple, taaNormal, taaCompta };

// The where-clauses the queries take from the open base, all made by the program; each gets the
// alias of its table.
struct TContexteAnalytique {
    int AnneeExercice = 0;
    std::function<std::string(const std::string& Prefix)> WhereAnalytique;  // the per-user analytic chart
    std::function<std::string(const std::string& Prefix)> WhereOfficiel;    // the per-user official chart
    std::function<std::string(const std::string& Prefix)> FiltreGeneration; // the last generation's lines
};

// The context of the open base for analytic chart Plan (0 to 2).
TContexteAnalytique ContexteAnalytique(session::IBaseComptable& Base, int Plan);

// "codeanalytique1" to "codeanalytique3"; raises for another chart index.
std::string ColonneAnalytique(int Plan);
// "PlanAnalytique1User" to "PlanAnalytique3User".
std::string TableAnalytiqueUser(int Plan);

// The ledger lines of an analytic code on income and expense accounts.
std::string FiltreCodeAnalytique(int Plan, const std::string& Code);
// The ledger lines of an account.
std::string FiltreCompte(const std::string& Compte);
// The ledger lines of a code on an account.
std::string FiltreCodeEtCompte(int Plan, const std::string& Code, const std::string& Compte);

struct TNoeudAnalytique {
    std::string Texte; // number and title
    TElementPlan Element;
    std::vector<TNoeudAnalytique> Enfants;
};

// The grid of the simple view: the analytic chart of the context.
std::unique_ptr<data::TQDMemoryTable> ChargeGrilleAnalytique(data::TQDConnection& Connection, int Plan,
                                                             const TContexteAnalytique& Contexte);
// The node of the grid's current row.
TElementPlan ElementGrille(const data::TQDMemoryTable& Grille, int Plan, const TContexteAnalytique& Contexte);

// The tree of the two tree views: codes with their accounts below (taaNormal) or accounts with
// their codes below (taaCompta); another view is taken as taaNormal, another index as 0.
std::vector<TNoeudAnalytique> ChargeArbreAnalytique(data::TQDConnection& Connection, int Plan,
                                                    TTreeAnalytiqueAffichage TypeAffichage,
                                                    const TContexteAnalytique& Contexte,
                                                    foundation::TProgress* Progress);

// The place of a selection path "top\child" ("top\" for a top node): the first top node whose
// text starts with the top part, then its first child starting with the child part. None for an
// empty path or tree, or when no top node matches.
struct TPositionNoeud {
    std::size_t Haut = 0;
    std::optional<std::size_t> Enfant;
};
std::optional<TPositionNoeud> TrouvePathSelect(const std::vector<TNoeudAnalytique>& Arbre,
                                               const std::string& Path);
// The path of a node: "top\child", or "top\" for a top node.
std::string PathSelect(const std::vector<TNoeudAnalytique>& Arbre, const TPositionNoeud& Position);

} // namespace ardela::accounting
