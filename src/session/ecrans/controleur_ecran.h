#pragma once

// What every screen of the accounting and members subsystems does the same way, without a
// display: its lock and edit modes, the question asked when it closes over a pending edit, the
// sector of a new row, and the moves of its list that it posts to itself.

#include "data/orm/sql_record.h"

#include <deque>
#include <functional>
#include <string>

namespace ardela::session {

class IBaseComptable;

using data::TID;

// A move of the screen's list asked before the current handler returned: to the row of a key,
// or to the last row.
struct MouvementListe {
    bool Dernier = false;
    TID ID = 0;
};

// Question 103 over a pending edit in that state (ControleurEcran::kEtatEdition or
// kEtatInsertion): Yes runs Valide, No runs Annule, Cancel neither. True when the screen may be
// left: after No, or after a save that reports it went through.
bool ConfirmeAbandonSaisie(int Etat, bool Modifie, const std::function<bool()>& Valide,
                           const std::function<void()>& Annule);

// The screen's state machine. Locked: browsing, the editors disabled and the list enabled;
// editing: one row, the other way round. Entering an edit unlocks, a successful save or a cancel
// locks. The screen gives the row's state and its save and cancel.
class ControleurEcran {
public:
    static constexpr const char* kQuestionSecteur = "Sur quel secteur voulez-vous enregistrer cette saisie ?";
    static constexpr const char* kRefusSecteur = "Action impossible sur ce secteur. Annulation en cours.";
    // The states that question 103 names.
    static constexpr int kEtatEdition = 2;
    static constexpr int kEtatInsertion = 3;

    // Asks the person for a sector with that question; 0 when cancelled.
    using DemandeSecteur = std::function<TID(const std::string& question)>;

    explicit ControleurEcran(IBaseComptable& Base) : base_(Base) {}
    virtual ~ControleurEcran() = default;
    ControleurEcran(const ControleurEcran&) = delete;
    ControleurEcran& operator=(const ControleurEcran&) = delete;

    IBaseComptable& Base() const { return base_; }
    bool Verrouille() const { return verrouille_; }
    // Switches the mode only on a change; the view follows through OnVerrouillage.
    void SetVerrouille(bool Value);
    std::function<void(bool Verrouille)> OnVerrouillage;

    // The row is being edited or inserted, and whether it was inserted.
    virtual bool EnSaisie() const = 0;
    virtual bool EnInsertion() const = 0;
    // Typed into since the edit began.
    virtual bool Modifie() const = 0;
    // Saves the pending edit; false when the row stays in edit with a message shown.
    virtual bool Valide() = 0;
    virtual void Annule() = 0;

    // The closing over a pending edit: a forced close (inactivity) cancels without asking;
    // otherwise question 103, Yes saves (a refused save keeps the screen), No cancels, Cancel
    // keeps the screen. True when the screen may close.
    bool PeutFermer(bool Forcee);

    // The sector of a new row: the context's when it may be edited, else the person's choice
    // (through Demande); 0, the refusal shown, for a choice of 1 or less.
    TID SecteurNouvelleLigne(const DemandeSecteur& Demande) const;

    // The moves are handled once the current handler is done; OnMouvement tells the view that
    // one waits, and the view calls TraiteMouvements from its event loop.
    void Charge(TID ID);
    void Last();
    std::function<void()> OnMouvement;
    bool MouvementEnAttente() const { return !mouvements_.empty(); }
    // Runs the waiting moves in order, through AllerA; none while not connected.
    void TraiteMouvements();

    bool Connecte() const { return connecte_; }
    void SetConnecte(bool Value) { connecte_ = Value; }
    // Connected and locked, unlocked first so that every dependent control starts in step.
    void DemarreVerrouille();
    // Disconnected unless the person keeps the screen over its pending edit (PeutFermer).
    bool Arrete(bool Forcee);

protected:
    // Moves the list; false when no row has that key.
    virtual bool AllerA(const MouvementListe& Mouvement) = 0;

private:
    IBaseComptable& base_;
    bool verrouille_ = true;
    bool connecte_ = false;
    std::deque<MouvementListe> mouvements_;
};

} // namespace ardela::session
