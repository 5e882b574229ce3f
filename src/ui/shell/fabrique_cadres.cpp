#include "ui/shell/fabrique_cadres.h"

#include "session/base/base.h"
#include "ui/screens/cadre_accueil.h"
#include "ui/screens/cadre_bp_table_format.h"
#include "ui/screens/calendrier_ardela.h"

namespace ardela::ui {

namespace {

constexpr int kEcranAccueil = 20;

} // namespace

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

void FabriqueCadres::EnregistreUtilitaireComptable(const std::string& Action, UtilitaireComptable utilitaire)
{
    EnregistreUtilitaire(Action, [utilitaire = std::move(utilitaire)](session::TBase& Base, QWidget* parent) {
        return utilitaire(Base, parent);
    });
}

const FabriqueCadres::Utilitaire* FabriqueCadres::TrouveUtilitaire(const std::string& Action) const
{
    const auto utilitaire = utilitaires_.find(Action);
    return utilitaire == utilitaires_.end() ? nullptr : &utilitaire->second;
}

void RegisterShellFrames(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(kEcranAccueil, [](QWidget* owner) { return std::make_unique<TCadreAccueil>(owner); });
    fabrique.Enregistre(TCadreBP_TableFormat::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCadreBP_TableFormat>(owner); });
    fabrique.Enregistre(TCalendrierArDeLa::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCalendrierArDeLa>(owner); });
}

} // namespace ardela::ui
