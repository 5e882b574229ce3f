/*
 * Runs the creation of tax receipts on the client side, for a whole civil year or for one person.
 * Both ways regenerate the ledger lines of the period first, and the server is asked for receipts
 * only when that generation did not end in error. For the year, one method checks the sector and
 * asks for confirmation before it hands over to a callback, and another does the work for a year
 * and period already chosen. For one person a single method goes from the first question to the
 * server call, and reads the unnumbered donation lines twice: before the generation to propose
 * dates, after it to count.
 */
#include "members/dons/gestion_cerfa.h"

#include "accounting/generation/parametre_generation.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "members/dons/generation_cerfa.h"
#include "session/aide/gestion_aide.h"
#include "session/roles/role_comptable.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>

namespace ardela::members {

using foundation::TDateTime;
using foundation::Value;

namespace {

// The person's unnumbered and live donation lines of that civil year, within the period when
// one is given.
std::vector<data::TSQLHistoriqueDon> LignesNonNumerotees(data::TSQLRest& Rest, std::int64_t NumPersonne,
                                                         int Annee,
                                                         const std::optional<PeriodeCerfa>& Periode)
{
    // A line still without a receipt may hold NULL or 0 as its number, so both are tested: an
    // equality with 0 alone would miss the NULL rows in SQL.
    std::string where =
        "(ExerciceCivil=?) and (Adherent=?) and ((NumCerfa is Null) or (NumCerfa=0)) and (Annule=?)";
    // The values are bound by position, so their order must follow the question marks above: year,
    // person, cancelled flag, then the two dates when a period is given.
    std::vector<Value> params{Value(std::int64_t{Annee}), Value(NumPersonne), Value(false)};
    if (Periode) {
        where += " and (DateOperation>=?) and (DateOperation<=?)";
        // The start is bound as received, time included; only the end is widened, so a period
        // ending on 31 March still takes a line dated that day at 15:00.
        params.emplace_back(Periode->Debut);
        // the last day counts whole, as the server counts it
        params.emplace_back(foundation::EncodeDateTime(foundation::YearOf(Periode->Fin),
                                                       foundation::MonthOf(Periode->Fin),
                                                       foundation::DayOf(Periode->Fin), 23, 59, 59, 999));
    }
    return Rest.RetrieveRows<data::TSQLHistoriqueDon>(where, params);
}

// Regenerates every type of entry between the two dates of the period, for sector 1 and in the
// current accounting year, using the operation date option. The user's ID is passed along, or 0
// when the session has no user. On an error the user is told here, so callers just stop on false
// and show nothing more.
bool Generation(session::IBaseComptable& Base, const PeriodeCerfa& Periode, foundation::TProgress* Progress)
{
    foundation::Next(Progress, "Génération des écritures");
    const auto* utilisateur = Base.Utilisateur();
    const auto niveau =
        Base.LanceGeneration(foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgDates,
                             static_cast<int>(Base.AnneeExercice()), Periode.Debut, Periode.Fin,
                             utilisateur != nullptr ? utilisateur->ID : 0, accounting::ListeSecteur(1), false,
                             foundation::TGEOption::geoDateOp);
    // The error level alone stops the process; with any other level the receipts go ahead.
    if (niveau == foundation::TNiveauErreur::neError) {
        foundation::Interaction().ShowMessage("Erreur lors de la génération");
        return false;
    }
    return true;
}

} // namespace

// Both ends are included. A fiscal year from 1 September 2023 to 31 August 2024 gives 2023 and
// 2024; one that matches the civil year gives a single entry. An end in an earlier year than the
// start gives an empty list.
std::vector<int> AnneesCerfa(TDateTime DebutExercice, TDateTime FinExercice)
{
    std::vector<int> annees;
    for (int annee = foundation::YearOf(DebutExercice); annee <= foundation::YearOf(FinExercice); ++annee) {
        annees.push_back(annee);
    }
    return annees;
}

// Takes the fiscal year's own bound when it falls in that civil year, otherwise 1 January or 31
// December. With a fiscal year from 1 September 2023 to 31 August 2024, 2023 gives 1 September to
// 31 December 2023 and 2024 gives 1 January to 31 August 2024. The year must be one of those
// AnneesCerfa returns, as nothing here checks it.
PeriodeCerfa PeriodeAnneeCerfa(int Annee, TDateTime DebutExercice, TDateTime FinExercice)
{
    return {Annee == foundation::YearOf(DebutExercice) ? DebutExercice : foundation::EncodeDate(Annee, 1, 1),
            Annee == foundation::YearOf(FinExercice) ? FinExercice : foundation::EncodeDate(Annee, 12, 31)};
}

// Compares years alone: for 2024, 31 December 2024 is still refused and 1 January 2025 passes. The
// day is a parameter, so the rule does not depend on the clock; CreeRecusAnnee passes the current
// time.
std::string RefusAnneeNonFinie(int Annee, TDateTime Aujourdhui)
{
    if (foundation::YearOf(Aujourdhui) > Annee) {
        return {};
    }
    return "Pour générer \"en masse\" les reçus de l'année " + std::to_string(Annee) +
           "\rIl faut que l'année soit fini\rVous ne pourrais donc le faire qu'a partir du 1er janvier " +
           std::to_string(Annee + 1);
}

// The return value tells whether the user confirmed, not whether receipts were made: when the
// callback answers false the success message is skipped, yet the result is still true.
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
    // Help is not an answer to the question, so the same question comes back after the help page,
    // as many times as the user asks for it. The loop ends on another answer, and anything but Yes
    // gives up.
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

// The order matters: the year is checked before the log, the progress window and the generation,
// so a refused year changes nothing. The period bounds the ledger lines, while the server call
// receives the year alone.
bool TGestionCERFA::CreeRecusAnnee(session::IBaseComptable& Base, int Annee, const PeriodeCerfa& Periode,
                                   const TProgression& Progression)
{
    auto& interaction = foundation::Interaction();
    if (const std::string refus = RefusAnneeNonFinie(Annee, foundation::Now()); !refus.empty()) {
        interaction.ShowMessage(refus);
        return false;
    }
    // The log manager may be absent, in which case the run goes on without a trace.
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        const auto& reglages = foundation::CurrentFormatSettings();
        log->Log(
            foundation::TSynLogInfo::sllInfo,
            "TCerfaAnneeForm.GenererCerfa_Interne  Debut=" + foundation::DateToStr(Periode.Debut, reglages) +
                " Fin=" + foundation::DateToStr(Periode.Fin, reglages));
    }
    // The callback opens the window, so it is called only once the year is accepted. Without a
    // callback the parent progress is null.
    foundation::TProgress* fenetre = Progression ? Progression() : nullptr;
    const auto etapes =
        foundation::TProgress::CreateSubProgress(fenetre, 4, "Calcul en cours, veuillez patienter ...");
    // Generation has already shown its error, and the server must not make receipts from entries
    // that failed to regenerate.
    if (!Generation(Base, Periode, etapes.get())) {
        return false;
    }
    // the server makes the receipts of the year, with the split its base type asks for
    foundation::Next(etapes.get(), "Finalisation des reçus fiscaux");
    Base.Services().FinaliseCerfaAnnee(Annee);
    return true;
}

// Nothing is written before the generation, so leaving at the first question, for lack of lines or
// at the choice of dates has no effect. Past that point the ledger lines are already regenerated,
// even if the user refuses the last question.
void TGestionCERFA::FinaliseCourantAnnee(session::IBaseComptable& Base, std::int64_t NumPersonne,
                                         const TChoixPeriode& ChoisitPeriode, const TProgression& Progression)
{
    auto& interaction = foundation::Interaction();
    if (Base.SecteurCourant() > 1) {
        interaction.ShowMessage(kSecteurRefuse);
        return;
    }
    if (interaction.MessageDialog(
            {"Attention, vous allez générer un reçu fiscal pour la personne sélectionnée.\n\r"
             "Cette action est irréversible et entrainera le blocage des saisies concernées.\n\r"
             "Si vous continuez, veuillez indiquer les dates concernant le reçu fiscal dans l'écran suivant.",
             foundation::DialogType::Confirmation,
             {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
        return;
    }
    // the lines are dated by civil year: those of every civil year the fiscal year covers
    auto& rest = Base.RestClient();
    // No period is given here, so a line counts by its civil year alone. For a fiscal year from
    // September 2023 to August 2024, a line of February 2023 is therefore collected too and can
    // widen the proposed dates.
    std::vector<data::TSQLHistoriqueDon> lignes;
    for (const int annee : AnneesCerfa(Base.DebutExercice(), Base.FinExercice())) {
        auto deLAnnee = LignesNonNumerotees(rest, NumPersonne, annee, std::nullopt);
        lignes.insert(lignes.end(), deLAnnee.begin(), deLAnnee.end());
    }
    if (lignes.empty()) {
        interaction.ShowMessage("Il n'y a pas de don pour générer un reçu à cette personne sur cet exercice");
        return;
    }
    // The list is known not to be empty here, so its first line can seed both bounds. The loop
    // then widens them: lines of 10 May, 3 March and 8 June propose 3 March to 8 June.
    PeriodeCerfa proposee{lignes.front().DateOperation, lignes.front().DateOperation};
    for (const auto& ligne : lignes) {
        proposee.Debut = std::min(proposee.Debut, ligne.DateOperation);
        proposee.Fin = std::max(proposee.Fin, ligne.DateOperation);
    }
    const auto periode = ChoisitPeriode(proposee);
    if (!periode) {
        return;
    }
    // a receipt counts one civil year: the server would refuse the period after the generation
    if (periode->Fin < periode->Debut ||
        foundation::YearOf(periode->Debut) != foundation::YearOf(periode->Fin)) {
        interaction.ShowMessage("La période d'un reçu fiscal est dans une seule année civile");
        return;
    }
    foundation::TProgress* fenetre = Progression ? Progression() : nullptr;
    const auto etapes =
        foundation::TProgress::CreateSubProgress(fenetre, 4, "Calcul en cours, veuillez patienter ...");
    if (!Generation(Base, *periode, etapes.get())) {
        return;
    }
    // what the receipt will count: the person's own lines of the period, after the generation
    const auto comptees = LignesNonNumerotees(rest, NumPersonne, foundation::YearOf(periode->Debut), periode);
    foundation::Money total;
    for (const auto& ligne : comptees) {
        total += ligne.Montant;
    }
    data::TSQLPersonne personne;
    // The record supplies the name and address of the last question; without it the process stops
    // by an exception before the server is called.
    if (!rest.Retrieve(NumPersonne, personne)) {
        throw ECerfa("Personne " + std::to_string(NumPersonne) + " introuvable");
    }
    const auto& reglages = foundation::CurrentFormatSettings();
    // Added to both closing messages, since the regeneration has taken place whether the receipt
    // is made or abandoned.
    const std::string regeneree =
        "\rATTENTION les écritures ont été regénérées sur la période, pensez à re-générer";
    const auto reponse = interaction.MessageDialog(
        {"Nous allons générer un reçu fiscal pour \r" + personne.NomCompletEnLigne() + " demeurant \r" +
             personne.AdresseCompleteEnLigne() + "\r" + std::to_string(comptees.size()) +
             " don/cotisation(s) pour un montant total de " + total.ToFixed(2, reglages) +
             "€\rsur la période du " + foundation::DateToStr(periode->Debut, reglages) + " au " +
             foundation::DateToStr(periode->Fin, reglages) +
             "\rVoulez-vous continuer (aucune modification n'est possible par la suite sur les saisies et le "
             "reçu) ?",
         foundation::DialogType::Confirmation,
         {foundation::Button::Ok, foundation::Button::Cancel}});
    if (reponse != foundation::Answer::Ok) {
        interaction.ShowMessage("Création du reçu abandonné : " + regeneree);
        return;
    }
    foundation::Next(etapes.get(), "Finalisation des reçus fiscaux");
    Base.Services().FinaliseCerfaPersonne(static_cast<int>(NumPersonne), periode->Debut, periode->Fin);
    interaction.ShowMessage("Le reçu à été finalisé : \rIl est disponible dans les états habituels" +
                            regeneree);
}

} // namespace ardela::members
