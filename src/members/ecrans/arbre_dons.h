#pragma once

// The donation history of a person or a family as a tree: one node per civil year with its
// total and its ratio to the year before, under it one node per donation with its label,
// account, form and nature.

#include "data/orm/sql_id.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "session/reference/reference_tables.h"

#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

struct LigneDon {
    foundation::TDateTime DateOperation;
    foundation::Money Montant;
    std::string Libelle;
    std::string Compte;
    std::int64_t FormeDon = 0;
    std::int64_t NatureDon = 0;
    std::int64_t NumCerfa = 0;
    data::TID NumeroLigneSaisie = 0;
    std::int64_t Exercice = 0;
};

struct NoeudDon {
    static constexpr data::TID kAnnee = -1;
    std::string Texte;
    // -1 on a year; the entry line on the nodes of a donation of the current exercise's year,
    // which a double click opens; none on the others.
    std::optional<data::TID> Numero;
    std::vector<NoeudDon> Enfants;
};

struct ReglesArbreDons {
    int AnneeExercice = 0;
    // The share of the exercise that the last generation covered, in whole percent.
    int PourcentageGeneration = 0;
    session::TListeObjets Formes;
    session::TListeObjets Natures;
    // The family's tree: no receipt mark, no entry number, the form and nature on every year.
    bool Famille = false;
};

// The lines in their order (by exercise and date); a year node closes when the civil year of
// the next line differs.
std::vector<NoeudDon> ArbreDons(const std::vector<LigneDon>& Lignes, const ReglesArbreDons& Regles);

// A person of a family with its donations, in their order.
struct DonateurFamille {
    std::string Titre;
    std::string Prenom;
    std::string Nom;
    // The person's receipts are the family's.
    bool CerfaFamille = false;
    std::vector<LigneDon> Lignes;
};

// The family's tree: a root per person with donations whose receipts are their own, named
// after them, then, when some persons' receipts are the family's, a root named after the
// family with all their donations together, by exercise and date. Under each root the years
// of the family's rules.
std::vector<NoeudDon> ArbreDonsFamille(const std::string& Intitule,
                                       const std::vector<DonateurFamille>& Personnes,
                                       const ReglesArbreDons& Regles);

// The rules of the open base: its exercise's year, the share of its last generation, its donation
// forms and natures.
ReglesArbreDons ReglesDeLaBase(session::IBaseComptable& Base);
// The person's entries on the accounts that give tax receipts, by exercise and date.
std::vector<LigneDon> LignesDonPersonne(session::IBaseComptable& Base, data::TID Personne);

// A ratio in whole percent, rounded half away from zero: "120 %".
std::string TextePourcentage(double Valeur);

} // namespace ardela::members
