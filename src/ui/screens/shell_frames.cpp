/*
 * Gives the factory three lambdas, one for each screen number, that build the screen for the owner
 * widget passed to them.
 */
#include "ui/screens/shell_frames.h"

#include "ui/screens/cadre_accueil.h"
#include "ui/screens/cadre_bp_table_format.h"
#include "ui/screens/calendrier_ardela.h"

namespace ardela::ui {

namespace {

// The other two screens declare their number in their own class; this one gets it here.
constexpr int kEcranAccueil = 20;

} // namespace

void RegisterShellFrames(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(kEcranAccueil, [](QWidget* owner) { return std::make_unique<TCadreAccueil>(owner); });
    fabrique.Enregistre(TCadreBP_TableFormat::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCadreBP_TableFormat>(owner); });
    fabrique.Enregistre(TCalendrierArDeLa::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCalendrierArDeLa>(owner); });
}

} // namespace ardela::ui
