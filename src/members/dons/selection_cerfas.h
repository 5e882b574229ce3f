#pragma once

// The set of receipts the tax-receipt screen works on, taken from the listed receipts in one of
// three ways, with its counts and what its buttons say and allow. Nothing here needs a display.

#include "data/orm/sql_id.h"

#include <string>
#include <vector>

namespace ardela::members {

// One listed receipt, as far as the selection needs it.
struct TRecuListe {
    data::TID ID = 0;
    bool Fixe = false;
    bool Pasrecufiscal = false;
    std::string Email;
};

// The radio buttons' tags.
enum class TModeSelection { Tout = 0, Multiple = 1, Courant = 2 };

// The IDs of the selection, in the list's order. `Affiches` are the rows the grid shows (its own
// filter may hide some), `Choisis` the rows picked, `Courant` the focused row (0: none). An ID
// that the list does not hold is never selected.
std::vector<data::TID> IdsSelection(const std::vector<TRecuListe>& Liste, TModeSelection Mode,
                                    const std::vector<data::TID>& Affiches,
                                    const std::vector<data::TID>& Choisis, data::TID Courant);

struct TComptesSelection {
    int Total = 0;
    int Fixes = 0;
    int NonFixes = 0;
    int AvecEmail = 0;
    int SansEmail = 0;
    int ANePasEnvoyer = 0;
};

TComptesSelection ComptesSelection(const std::vector<TRecuListe>& Liste, const std::vector<data::TID>& Ids);
// The unfixed receipts of the selection, in its order: those the fixing numbers.
std::vector<data::TID> IdsAFixer(const std::vector<TRecuListe>& Liste, const std::vector<data::TID>& Ids);

struct TBoutonSelection {
    std::string Texte;
    bool Actif = false;
};

struct TAffichageSelection {
    // total, fixed, not fixed, with e-mail, without, not to send
    std::vector<std::string> Comptes;
    TBoutonSelection Fixer;
    TBoutonSelection Imprimer;
    TBoutonSelection Envoyer;
};

TAffichageSelection AffichageSelection(const TComptesSelection& Comptes);

// The question asked before the fixing of that many receipts.
std::string QuestionFixer(int NonFixes);

} // namespace ardela::members
