#pragma once

// The rules of the wizard that takes an account out of the official chart of a year: which
// accounts may replace it, how its three boxes follow one another, and whether the account is
// deleted or only hidden once its uses are moved.

#include "foundation/core/ardela_consts.h"

#include <string>

namespace ardela::accounting {

// The account that goes, as the wizard found it.
struct TCompteQuiPart {
    std::string Numero;
    // Its nearest ancestor of the reference chart (empty when none).
    std::string Pere;
    bool Perso = false;
    // The account is terminal in the reference chart.
    bool ReferenceTerminal = false;
    // No other child of Pere in the year is a reference account or a personal sub-account.
    bool DernierEnfant = false;
    // The base type allows accounts outside the official chart.
    bool HorsPlanAutorise = false;
};

// One account of the year's official chart.
struct TCandidatRemplacement {
    std::string Numero;
    std::string Pere;
    bool Terminal = false;
    bool Perso = false;
    // The account (its parent, for a personal one) is in the reference chart, terminal there.
    bool Reference = false;
    bool ReferenceTerminal = false;
    bool PereReference = false;
    bool PereReferenceTerminal = false;
};

// Whether the account may replace the one that goes; TousLesComptes: "Afficher tous les comptes.".
bool CandidatOffert(const TCompteQuiPart& Part, const TCandidatRemplacement& R, bool TousLesComptes);

// The state of the wizard's boxes.
struct TCasesRemplacement {
    bool Efface = false; // "Ne pas remplacer ce compte, mais l'effacer."
    bool EffaceActif = true;
    bool Tous = false; // "Afficher tous les comptes."
    bool TousActif = true;
    bool CreerPerso = false; // "Créer un nouveau compte personnalisé ..."
    bool CreerPersoActif = true;
    bool CompteActif = true; // the list of candidates
    bool operator==(const TCasesRemplacement&) const = default;
};

// The boxes made consistent, in order: erasing only an unused account when no personal account is
// to be created, every account shown only when not forced and not erasing, a new personal account
// only when not erasing and the candidate is not the ancestor (unless the account was its last
// child), the candidate chosen only when not erasing. A disabled box is cleared.
TCasesRemplacement RegleCases(TCasesRemplacement Cases, bool Utilise, bool TousForces, bool DernierEnfant,
                              bool CandidatEstPere);

// The boxes on entering the information page, before the rules; Reference: the account is in the
// reference chart.
TCasesRemplacement CasesInitiales(bool Perso, bool Reference, bool Utilise);

// A moved account is deleted only when deleting a personal account or one outside the reference
// chart: a reference account is hidden.
bool SupprimeApresDeplacement(foundation::TTypeAction Action, bool Perso, bool Reference);

} // namespace ardela::accounting
