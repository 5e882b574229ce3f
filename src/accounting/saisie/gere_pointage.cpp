/*
 * Prepares and sends the reconciliation of accounting lines, and computes the balance of the lines
 * already reconciled. DemandePointer, DemandeDepointer and DemandeMultiple turn a person's choices
 * into one TDemandePointage without touching the base; a choice they refuse raises EPointage, and
 * an empty result means there is nothing to send. Pointe then hands that request and the line IDs
 * to the server. SoldePointe reads the base directly, so it reflects a change once the server has
 * written it.
 */
#include "accounting/saisie/gere_pointage.h"

#include "data/connection/qd_connection.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/value.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "session/services/client_rest_service_ardela.h"

namespace ardela::accounting {

namespace {

using foundation::TDateTime;
using foundation::Value;

// An empty optional and a date before 1 January 1900 both count as no date; 1 January 1900 itself
// passes. The functions below test dates through it, so they agree on what is missing.
bool AUneDate(std::optional<TDateTime> date)
{
    return date && *date >= foundation::EncodeDate(1900, 1, 1);
}

constexpr const char* kReleveVide = "Merci d'initialiser le nom du relevé";
constexpr const char* kDateVide = "Merci de choisir une date de valeur";

// The reconciled lines of the account in one year and the context's sector.
foundation::Money SoldeAnnee(session::IBaseComptable& Base, session::TContexteComptableCustom& Contexte,
                             const std::string& Compte)
{
    auto& connexion = Base.Connection();
    const auto& sql = connexion.QDStatement();
    // Each sum has its own coalesce: with no matching line a sum is NULL, and one NULL would make
    // the whole difference NULL. Debits of 500 and credits of 200 give 300.
    const Value solde = connexion.ValueFromSQL(
        "select coalesce(" + sql.FixSum("montantdebit") + ",0)-coalesce(" + sql.FixSum("montantcredit") +
            ",0) from ecriture where (compte=:c) and (pointer=:p) and (Exercice=:e) and (Secteur=:s)",
        {Value(Compte), Value(true), Value(Contexte.GetExerciceID()), Value(Contexte.GetSecteurID())});
    return solde.ToMoneyOr(foundation::Money());
}

} // namespace

TDemandePointage DemandePointer(const std::string& Releve, std::optional<TDateTime> DateValeur)
{
    if (Releve.empty()) {
        throw EPointage(kReleveVide);
    }
    if (!AUneDate(DateValeur)) {
        throw EPointage(kDateVide);
    }
    // The values follow the field order of TDemandePointage: each Modif flag comes just before the
    // value it governs.
    return {true, Releve, true, *DateValeur, true, true};
}

std::optional<TDemandePointage> DemandeDepointer(foundation::Answer Reponse, const std::string& ReleveLigne,
                                                 std::optional<TDateTime> DateValeurLigne)
{
    switch (Reponse) {
    case foundation::Answer::Yes:
        // The flags stay on with an empty statement and no date, which erases both columns; flags
        // off would leave them as they are.
        return TDemandePointage{true, {}, true, {}, true, false};
    case foundation::Answer::No:
        return TDemandePointage{
            true, ReleveLigne, true, AUneDate(DateValeurLigne) ? *DateValeurLigne : TDateTime(), true, false};
    default:
        return std::nullopt;
    }
}

std::optional<TDemandePointage> DemandeMultiple(const TChoixMultiple& Choix)
{
    using P = TChoixMultiple::Pointage;
    if (Choix.AvecPointage && Choix.Choix == P::Aucun) {
        throw EPointage("Merci de choisir une valeur de pointage : Pointer ou Dépointer");
    }
    if (Choix.AvecPointage && Choix.Choix == P::Pointer && !AUneDate(Choix.DateValeur)) {
        throw EPointage(kDateVide);
    }
    if (Choix.AvecReleve && Choix.Releve.empty()) {
        throw EPointage("Merci d'initialiser un nom de relevé");
    }
    // This comes after the checks, so a ticked box with a missing value raises rather than passing
    // for no request.
    if (!Choix.AvecReleve && !Choix.AvecDateValeur && !Choix.AvecPointage) {
        return std::nullopt;
    }
    TDemandePointage demande;
    if (Choix.AvecReleve) {
        demande.ModifReleve = true;
        demande.Releve = Choix.Releve;
    }
    if (Choix.AvecDateValeur) {
        demande.ModifDateValeur = true;
        demande.DateValeur = AUneDate(Choix.DateValeur) ? *Choix.DateValeur : TDateTime();
    }
    if (Choix.AvecPointage) {
        demande.ModifPointer = true;
        demande.Pointer = Choix.Choix == P::Pointer;
    }
    return demande;
}

TDateTime DateCalendrier(std::optional<TDateTime> DateValeur, TDateTime DateOperation)
{
    return AUneDate(DateValeur) ? *DateValeur : foundation::IncDay(DateOperation, 10);
}

void Pointe(session::IBaseComptable& Base, const std::vector<std::int64_t>& IDs,
            const TDemandePointage& Demande, bool DepuisVirement)
{
    // With no line there is neither a warning nor a call to the server.
    if (IDs.empty()) {
        return;
    }
    if (DepuisVirement) {
        foundation::Interaction().MessageDialog(
            {"Attention, une des écritures est issue d'un VIREMENT\rquand vous la pointez/dépointez, \rvous "
             "pointez/dépointez automatiquement sa contrepartie",
             foundation::DialogType::Warning});
    }
    const auto* utilisateur = Base.Utilisateur();
    Base.Services().PointerEcriture(IDs, Demande.ModifReleve, Demande.Releve, Demande.ModifDateValeur,
                                    Demande.DateValeur, Demande.ModifPointer, Demande.Pointer,
                                    utilisateur != nullptr ? utilisateur->LogonName : std::string());
}

foundation::Money SoldePointe(session::IBaseComptable& Base, const std::string& Compte, bool AvecNMoins1)
{
    auto& contexte = Base.ContexteComptable();
    foundation::Money solde = SoldeAnnee(Base, contexte, Compte);
    if (AvecNMoins1) {
        const auto precedent = session::TContexteComptableSimple::CreateNMoins1(contexte, 1);
        // With 300 this year, 1000 the year before and 900 brought forward, the result is 300 +
        // 1000 - 900 = 400; without the subtraction the 900 would count twice.
        solde = solde + SoldeAnnee(Base, *precedent, Compte) -
                Base.GetValuePOH("soldeanterieurnmoins1", Compte, nullptr);
    }
    return solde;
}

} // namespace ardela::accounting
