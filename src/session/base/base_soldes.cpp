// The balances of the open base's working context, single account values, the generation
// requests it starts and follows, the pricing band and the labels of deposit lists.
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/sql/sql_like.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/progress.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"

#include <cmath>

namespace ardela::session {

namespace {

using foundation::Money;
using foundation::Value;

// The returned scope must be kept in a named local, as the methods below do: it then lasts until
// the end of the calling method, whereas an unnamed result would end on its own line.
foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TBase." + operation};
}

// The bands of the organisation by its income of the last closed fiscal year, each bound a
// strict "below".
struct TrancheCA {
    std::int64_t Plafond;
    const char* Texte;
};
// TrancheTarifaire reads the bands from the top and stops at the first match, so the bounds must
// stay in ascending order: with 50000 placed ahead of 20000, an income of 15 000 would be labelled
// band 3.
constexpr TrancheCA kTranches[] = {
    {10000, "Tranche 1 (inférieur à 10 000 €) pour "},
    {20000, "Tranche 2 (entre 10 000 € et 20 000 €) pour "},
    {50000, "Tranche 3 (entre 20 000 € et 50 000 €) pour "},
    {100000, "Tranche 4 (entre 50 000 € et 100 000 €) pour "},
    {500000, "Tranche 5 (entre 100 000 € et 500 000 €) pour "},
};
// Taken when no bound above matches, hence from 500 000 exactly.
constexpr const char* kHorsBareme = "HORS Bareme (au-delà de 500 000 €) pour ";

} // namespace

// Built on demand: when the base holds no table, the working context is refreshed for the current
// year and sector, and the field is tested again. The result is never null, since a table still
// missing raises EBase.
std::shared_ptr<data::TQDMemoryTable> TBase::TableBalancePO()
{
    const auto trace = Trace("GetTableBalancePO");
    if (!d_->FTableBalancePO) {
        MetAJourContexteAndCo(AnneeExercice(), SecteurCourant(), false, nullptr);
    }
    if (!d_->FTableBalancePO) {
        // Called for its errors, the result being dropped: whatever it raises takes the place of
        // the more general message below.
        Moteur();
        throw EBase("La balance du plan comptable officiel n'a pu être construite");
    }
    return d_->FTableBalancePO;
}

// Follows the same path as TableBalancePO on the field of the internal chart: refresh when empty,
// test again, raise rather than return null.
std::shared_ptr<data::TQDMemoryTable> TBase::TableBalancePI()
{
    const auto trace = Trace("GetTableBalancePI");
    if (!d_->FTableBalancePI) {
        MetAJourContexteAndCo(AnneeExercice(), SecteurCourant(), false, nullptr);
    }
    if (!d_->FTableBalancePI) {
        Moteur();
        throw EBase("La balance du plan comptable interne n'a pu être construite");
    }
    return d_->FTableBalancePI;
}

// Drops both balances, then computes them again, the internal chart first. As the fields are
// emptied beforehand, an exception from the engine leaves the table not yet computed null rather
// than stale, and the next call of its accessor asks for a refresh.
void TBase::ResetTableBalances(foundation::TProgress* aProgress)
{
    // a caller that holds a table keeps it: only the base lets go of its share
    d_->FTableBalancePI.reset();
    d_->FTableBalancePO.reset();
    // a base opened by a tool without the accounting engine keeps no balances
    auto* moteur = MoteurComptable();
    if (moteur == nullptr) {
        return;
    }
    std::unique_ptr<foundation::TProgress> sub;
    // The three steps match the three calls of avance: one before each balance and one after the
    // last. Without a progress, sub stays null, avance does nothing and the engine receives a null
    // pointer.
    if (aProgress != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(aProgress, 3, {});
    }
    const auto avance = [&] {
        if (sub) {
            sub->Next();
        }
    };
    avance();
    d_->FTableBalancePI = moteur->BalanceV9Bis(*this, "PlanComptableInterne", sub.get(), IsComptable());
    avance();
    d_->FTableBalancePO = moteur->BalanceV9Bis(*this, "PlanComptableOfficiel", sub.get(), IsComptable());
    avance();
}

std::shared_ptr<data::TQDMemoryTable> TBase::TableLienOfficielInterne()
{
    const auto trace = Trace("GetTableLienOfficielInterne");
    // Unlike the balances, this table is queried at each call. The field is emptied first so that
    // a failed query does not leave the former rows in it.
    d_->FTableLienOfficielInterne.reset();
    // The join is a LIKE with PI.Numero as the pattern, so a chart number holding a wildcard
    // covers several linked accounts: 60% would match both 601 and 607.
    d_->FTableLienOfficielInterne = ConnexionBaseParametrage().CreateMemory(
        "SELECT DISTINCT LCI.NumeroPlanInterne as Numero, PI.Intitule, LCI.NumeroPlanOfficiel  FROM "
        "LienCompteInterne LCI, PlanInterne PI WHERE (LCI.NumeroPlanInterne like "
        "PI.Numero)and(LCI.IdTypeBase=" +
            std::to_string(d_->FTypeBase) + ")",
        {});
    return d_->FTableLienOfficielInterne;
}

// Any one of the four accounting rights is enough; ResetTableBalances hands the answer to the
// engine with each balance.
bool TBase::IsComptable()
{
    const auto& droits = Droits().DroitsCompta;
    using data::TDroitCompta;
    return droits.Contains(TDroitCompta::dcLecture) || droits.Contains(TDroitCompta::dcEdition) ||
           droits.Contains(TDroitCompta::dcAjout) || droits.Contains(TDroitCompta::dcSuppression);
}

// A null aCtxt stands for the working context of the base.
Money TBase::GetValuePI(const std::string& aFieldName, const std::string& aNumero,
                        TContexteComptableCustom* aCtxt)
{
    return Moteur().GetValuePI(RestClient(), aFieldName, aCtxt != nullptr ? *aCtxt : ContexteComptable(),
                               aNumero);
}

Money TBase::GetValuePO(const std::string& aFieldName, const std::string& aNumero,
                        TContexteComptableCustom* aCtxt)
{
    return Moteur().GetValuePO(RestClient(), aFieldName, aCtxt != nullptr ? *aCtxt : ContexteComptable(),
                               aNumero);
}

Money TBase::GetValuePOH(const std::string& aFieldName, const std::string& aNumero,
                         TContexteComptableCustom* vCtxt)
{
    // The chart is set on a local copy: set on the context received, it would stay changed for
    // later readings by the caller, or by the whole base when vCtxt is null.
    TContexteComptableSimple copie(vCtxt != nullptr ? *vCtxt : ContexteComptable());
    copie.SetPlanComptableOfficiel(data::TSQLPlanComptableOfficiel::StaticClass());
    return Moteur().GetValuePO(RestClient(), aFieldName, copie, aNumero);
}

foundation::TNiveauErreur
TBase::LanceGeneration(foundation::TTypeGeneration TypeGeneration, foundation::TPeriodeGeneration TypePeriode,
                       int Exercice, foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode,
                       TID IDUtilisateur, const std::string& ListeSecteur, bool GenerationForce,
                       foundation::TGEOption DateOption, const TAttenteGeneration& Attente)
{
    auto& moteur = Moteur();
    // The ID is kept before the run, so that the label and the percentage of the last generation
    // can be read even when Execute fails. The end of the period is passed ahead of its start;
    // both have the same type, so the compiler would not notice an exchange.
    d_->fIDDerniereGeneration =
        moteur.EnregistreParam(RestClient(), TypeGeneration, DateOption, GenerationForce, ListeSecteur,
                               IDUtilisateur, FinPeriode, DebutPeriode, Exercice, TypePeriode);
    return moteur.Execute(RestClient(), d_->fIDDerniereGeneration, Attente);
}

std::string TBase::GetLibelleDerniereGeneration(bool, bool)
{
    data::TSQLParametreGeneration generation;
    if (d_->fIDDerniereGeneration > 0 && RestClient().Retrieve(d_->fIDDerniereGeneration, generation)) {
        return generation.MessageComplet;
    }
    return "Erreur : log de génération non trouvé";
}

// The generation is looked up by user, sector and year, not by fIDDerniereGeneration, so one
// started in an earlier session is found too.
std::string TBase::GetDerniereGenerationFiltreEcriture(const std::string& Prefix)
{
    const auto* user = Utilisateur();
    data::TSQLParametreGeneration generation;
    if (user != nullptr &&
        RestClient().Retrieve("(Utilisateur=?) and (Secteur=?) and (Exercice=?)",
                              {Value(user->ID), Value(SecteurCourant()), Value(AnneeExercice())},
                              generation)) {
        return Moteur().GetEcritureWhere(RestClient(), generation.ID, Prefix);
    }
    // False for each row: the caller can put the result in a WHERE as it is, and without a user or
    // a generation it selects nothing.
    return "(1=2)";
}

double TBase::GetPourcentageDerniereGeneration()
{
    data::TSQLParametreGeneration generation;
    if (d_->fIDDerniereGeneration <= 0 || !RestClient().Retrieve(d_->fIDDerniereGeneration, generation)) {
        return 0;
    }
    const double exercice = std::abs(FinExercice() - DebutExercice());
    // a fiscal year of a single instant covers nothing to divide by
    if (exercice == 0) {
        return 0;
    }
    // Compares the period of the generation with the fiscal year, not the advancement of the run,
    // and cuts to a whole percent: 181 days out of 365 give 49.58, hence 49.
    return std::trunc(std::abs(generation.DateFin - generation.DateDebut) * 100 / exercice);
}

// Finds the closed year with the highest ID, then the history row of account 7 in sector 1 for
// that year. A lookup that finds nothing returns a sentence of its own instead of raising.
std::string TBase::TrancheTarifaire()
{
    Value dernier;
    Connection().TryValueFromSQL("SELECT MAX(ID) FROM " +
                                     data::TSQLRecord::SQLTableNameOf(data::TSQLExercices::StaticClass()) +
                                     " WHERE Cloturee = :Cloturee",
                                 {Value(true)}, dernier);
    // MAX over no closed year still yields one row, holding null, which becomes 0 here and takes
    // the exit below.
    const TID exercice = dernier.ToInt64Or(0);
    if (exercice <= 0) {
        return "Pas d'exercice en ligne cloturé";
    }
    data::TSQLPlanComptableOfficielHistorique historique;
    if (!RestClient().Retrieve("(Secteur=?)and(Numero=?)and(Exercice=?)",
                               {Value(1), Value("7"), Value(exercice)}, historique)) {
        return "CA incohérent () pour " + std::to_string(exercice);
    }
    for (const auto& tranche : kTranches) {
        // The comparison is strict: 9 999 gives band 1, 10 000 exactly gives band 2.
        if (historique.SoldeCourant < Money::FromUnits(tranche.Plafond)) {
            return tranche.Texte + std::to_string(exercice);
        }
    }
    return kHorsBareme + std::to_string(exercice);
}

std::string TBase::GetLibelleBordereaux(int TypeFormat, const std::string& Compte, TID Adherent)
{
    data::TSQLPlanComptableOfficiel compte;
    // The number is escaped, so a % or _ in it counts as a plain character. An account not found
    // gives an empty title, not an error.
    const std::string intitule =
        RestClient().Retrieve(std::string("(Exercice=?) and (Numero like ?") + data::kLikeEscapeClause + ")",
                              {Value(AnneeExercice()), Value(data::EscapeLikePattern(Compte))}, compte)
            ? compte.Intitule
            : std::string();
    data::TSQLPersonne personne;
    if (Adherent > 0 && RestClient().Retrieve(Adherent, personne)) {
        return intitule + " - " + personne.Nom + " " + personne.Prenom + " - (" +
               std::to_string(personne.ID) + ")";
    }
    // Reached when no person was found: format 1 still names the ID asked for, so 0 gives
    // "(ID=0)", and the other formats return the title alone.
    if (TypeFormat == 1) {
        return intitule + " - Personne inconnu (ID=" + std::to_string(Adherent) + ")";
    }
    return intitule;
}

} // namespace ardela::session
