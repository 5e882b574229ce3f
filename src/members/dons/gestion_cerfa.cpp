#include "members/dons/gestion_cerfa.h"

#include "accounting/generation/parametre_generation.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/messages/interaction.h"
#include "session/aide/gestion_aide.h"
#include "session/roles/role_comptable.h"
#include "session/services/client_rest_service_ardela.h"

namespace ardela::members {

using foundation::TDateTime;

std::vector<int> AnneesCerfa(TDateTime DebutExercice, TDateTime FinExercice)
{
    std::vector<int> annees;
    for (int annee = foundation::YearOf(DebutExercice); annee <= foundation::YearOf(FinExercice); ++annee) {
        annees.push_back(annee);
    }
    return annees;
}

PeriodeCerfa PeriodeAnneeCerfa(int Annee, TDateTime DebutExercice, TDateTime FinExercice)
{
    return {Annee == foundation::YearOf(DebutExercice) ? DebutExercice : foundation::EncodeDate(Annee, 1, 1),
            Annee == foundation::YearOf(FinExercice) ? FinExercice : foundation::EncodeDate(Annee, 12, 31)};
}

std::string RefusAnneeNonFinie(int Annee, TDateTime Aujourdhui)
{
    if (foundation::YearOf(Aujourdhui) > Annee) {
        return {};
    }
    return "Pour générer \"en masse\" les reçus de l'année " + std::to_string(Annee) +
           "\rIl faut que l'année soit fini\rVous ne pourrais donc le faire qu'a partir du 1er janvier " +
           std::to_string(Annee + 1);
}

bool TGestionCERFA::FinaliseAnnee(session::IBaseComptable& Base, const std::function<bool()>& Execute)
{
    auto& interaction = foundation::Interaction();
    // the numbers run over every sector: only the first one makes them
    if (Base.SecteurCourant() > 1) {
        interaction.ShowMessage(kSecteurRefuse);
        return false;
    }
    const foundation::MessageRequest question{
        "Si vous continuez, toutes les saisies concernant les dons seront verrouillées !\r"
        "Si vous souhaitez simplement consulter les reçus fiscaux, vous devez utiliser l'écran Etat.\r"
        "Voulez-vous continuer ?",
        foundation::DialogType::Confirmation,
        {foundation::Button::Yes, foundation::Button::No, foundation::Button::Help}};
    auto reponse = interaction.MessageDialog(question);
    while (reponse == foundation::Answer::Help) {
        session::TGestionAide aide(&Base, false, session::TypeEcranAide::ea_RecuFiscaux);
        session::TGestionAide::ChargeWikiCourant();
        reponse = interaction.MessageDialog(question);
    }
    if (reponse != foundation::Answer::Yes) {
        return false;
    }
    if (Execute()) {
        interaction.ShowMessage(
            "Vos reçus fiscaux ont été validés. Vous pouvez les visualiser dans les états, ou "
            "les envoyer par mail depuis le menu \"administration\"");
    }
    return true;
}

bool TGestionCERFA::CreeRecusAnnee(session::IBaseComptable& Base, int Annee, const PeriodeCerfa& Periode)
{
    auto& interaction = foundation::Interaction();
    if (const std::string refus = RefusAnneeNonFinie(Annee, foundation::Now()); !refus.empty()) {
        interaction.ShowMessage(refus);
        return false;
    }
    const auto* utilisateur = Base.Utilisateur();
    const auto niveau =
        Base.LanceGeneration(foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgDates,
                             static_cast<int>(Base.AnneeExercice()), Periode.Debut, Periode.Fin,
                             utilisateur != nullptr ? utilisateur->ID : 0, accounting::ListeSecteur(1), false,
                             foundation::TGEOption::geoDateOp);
    if (niveau == foundation::TNiveauErreur::neError) {
        interaction.ShowMessage("Erreur lors de la génération");
        return false;
    }
    // the server makes the receipts of the year, with the split its base type asks for
    Base.Services().FinaliseCerfaAnnee(Annee);
    return true;
}

} // namespace ardela::members
