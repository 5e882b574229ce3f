/*
 * Runs a screen's lock mode, its leaving over a pending edit and its queued list moves. Locking
 * goes through SetVerrouille, leaving through PeutFermer and then ConfirmeAbandonSaisie, which
 * call back the screen's own save and cancel. Charge and Last only queue; the view must call
 * TraiteMouvements later.
 */
#include "session/ecrans/controleur_ecran.h"

#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"

namespace ardela::session {

bool ConfirmeAbandonSaisie(int Etat, bool Modifie, const std::function<bool()>& Valide,
                           const std::function<void()>& Annule)
{
    switch (foundation::DemandeConfirmation(103, {foundation::Value(Etat), foundation::Value(Modifie)})) {
    case foundation::Answer::Yes:
        return Valide();
    case foundation::Answer::No:
        if (Annule) {
            Annule();
        }
        return true;
    default:
        return false;
    }
}

void ControleurEcran::SetVerrouille(bool Value)
{
    if (Value == verrouille_) {
        return;
    }
    // Stored before the callback, so a listener reads the new mode and setting the same value
    // again from inside it stops at the test above.
    verrouille_ = Value;
    if (OnVerrouillage) {
        OnVerrouillage(Value);
    }
}

bool ControleurEcran::PeutFermer(bool Forcee)
{
    if (!EnSaisie()) {
        return true;
    }
    if (Forcee) {
        Annule();
        return true;
    }
    return ConfirmeAbandonSaisie(
        EnInsertion() ? kEtatInsertion : kEtatEdition, Modifie(), [this] { return Valide(); },
        [this] { Annule(); });
}

void ControleurEcran::DemarreVerrouille()
{
    // The screen is created locked, so SetVerrouille(true) alone would return early and
    // OnVerrouillage would not run.
    SetVerrouille(false);
    SetVerrouille(true);
    SetConnecte(true);
}

bool ControleurEcran::Arrete(bool Forcee)
{
    if (Connecte() && !PeutFermer(Forcee)) {
        return false;
    }
    SetConnecte(false);
    return true;
}

TID ControleurEcran::SecteurNouvelleLigne(const DemandeSecteur& Demande) const
{
    if (base_.SecteurIsEditable()) {
        return base_.SecteurCourant();
    }
    // Without a Demande the choice is 0, refused like a cancel; 1 is refused too, 2 is accepted.
    const TID choisi = Demande ? Demande(kQuestionSecteur) : 0;
    if (choisi <= 1) {
        foundation::Interaction().MessageDialog(
            {kRefusSecteur, foundation::DialogType::Error, foundation::kButtonsOk});
        return 0;
    }
    return choisi;
}

void ControleurEcran::Charge(TID ID)
{
    mouvements_.push_back({false, ID});
    if (OnMouvement) {
        OnMouvement();
    }
}

void ControleurEcran::Last()
{
    mouvements_.push_back({true, 0});
    if (OnMouvement) {
        OnMouvement();
    }
}

void ControleurEcran::TraiteMouvements()
{
    while (connecte_ && !mouvements_.empty()) {
        const MouvementListe mouvement = mouvements_.front();
        // Removed before AllerA, which may queue further moves or disconnect; the loop tests both
        // again.
        mouvements_.pop_front();
        AllerA(mouvement);
    }
}

} // namespace ardela::session
