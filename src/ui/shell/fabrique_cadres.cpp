/*
 * Keeps two registries, screen makers by number and utilities by action name, in which an unknown
 * key gives a null result.
 */
#include "ui/shell/fabrique_cadres.h"

namespace ardela::ui {

void FabriqueCadres::Enregistre(int Numero, Createur createur)
{
    createurs_[Numero] = std::move(createur);
}

std::unique_ptr<TFrameCadreDetail> FabriqueCadres::Cree(int Numero, QWidget* owner) const
{
    const auto createur = createurs_.find(Numero);
    if (createur == createurs_.end()) {
        return nullptr;
    }
    return createur->second(owner);
}

void FabriqueCadres::EnregistreUtilitaire(const std::string& Action, Utilitaire utilitaire)
{
    utilitaires_[Action] = std::move(utilitaire);
}

const FabriqueCadres::Utilitaire* FabriqueCadres::TrouveUtilitaire(const std::string& Action) const
{
    const auto utilitaire = utilitaires_.find(Action);
    // The pointer aims into the map: registering the same action again changes the function it
    // points to.
    return utilitaire == utilitaires_.end() ? nullptr : &utilitaire->second;
}

} // namespace ardela::ui
