/*
 * Builds and runs the toolbox commands that act on the charts of the current fiscal year. Each
 * item reads the open base for the year shown in its question, fills a TCommandeAssistance and
 * lets Execute run it. The bulk deletion and copying are calls to the support services, while
 * PrepareAllPlans rebuilds from the client. The Recopie items chain two operations: the chart is
 * replaced first, and the users' copies are renewed only if that succeeded.
 */
#include "support/assistance/plans_assistance.h"

#include "accounting/charts/gestion_plan.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "support/assistance/services_assistance.h"

#include <functional>

namespace ardela::support {

namespace {

void Information(const std::string& texte)
{
    foundation::Interaction().MessageDialog(
        {texte, foundation::DialogType::Information, foundation::kButtonsOk});
}

std::string Annee(std::int64_t exercice)
{
    return std::to_string(exercice);
}

// The copies of the internal or analytic charts deleted for every user, then the current
// user's rebuilt from the base's charts.
bool EffaceEtPrepare(session::TBase& base, const char* plans)
{
    // The deletion must come first: it covers every user, so running it after the rebuild would
    // take away the current user's new copies. An error raised here also prevents the rebuild.
    EffacePlansUtilisateursAssistance(base.Services(), plans, base.AnneeExercice());
    accounting::TGestionPlan(base).PrepareAllPlans(base.ContexteComptable(), false);
    return true;
}

TCommandeAssistance CopiesUtilisateurs(const std::string& confirmation, const std::string& audit,
                                       const char* plans)
{
    // Fields not set here keep their defaults: OK and Cancel buttons, no backup, no progress
    // window and the end message "Fait".
    TCommandeAssistance commande;
    commande.Confirmation = confirmation;
    commande.Audit = audit;
    commande.Ecran = TCommandeAssistance::TEcran::Ferme;
    // The pointer itself is captured, not its text, so `plans` must outlive the command. The
    // callers pass string literals, which do.
    commande.Travail = [plans](session::TBase& base, foundation::TProgress*) {
        return EffaceEtPrepare(base, plans);
    };
    return commande;
}

} // namespace

// Opens its own audit bracket because it is called in two ways: as the work of
// EffacePlanOfficielUser and directly by RecopiePlanOfficiel, where no command surrounds it.
bool ReconstruitPlansOfficielsUtilisateurs(session::TBase& base)
{
    auto& piste = base.PisteAuditDataset();
    const auto debut = piste.DebutFonctionSpeciale("Correction du plan officiel user des utilisateurs");
    foundation::ScopeGuard<std::function<void()>> surErreur(
        [&piste, debut] { piste.FinFonctionSpeciale(debut); });
    EffacePlansUtilisateursAssistance(base.Services(), "Officiel", base.AnneeExercice());
    // Shown while the guard is still armed, so an exception from the dialog also closes the
    // bracket.
    Information("Fin de la reconstrction des plans users");
    surErreur.Dismiss();
    piste.FinFonctionSpeciale(debut);
    return true;
}

// Audit stays empty here: the work writes its own bracket, and a text would put a second one
// around it.
bool EffacePlanOfficielUser(IEnvironnementAssistance& environnement)
{
    // This pointer only serves to put the year in the question. Execute asks the environment for
    // the base again and hands that one to the work.
    const auto* base = environnement.BaseCourante();
    if (base == nullptr) {
        return false;
    }
    TCommandeAssistance commande;
    commande.Confirmation =
        "Cet utilitaire efface le plan OFFICIEL de TOUS les utilisateurs sur l'exercice " +
        Annee(base->AnneeExercice()) +
        "\rpuis reconstruit les plans (uniquement pour l'utilisateur courant) et corrige "
        "l'arborescence du plan officiel, voulez-vous continuer?";
    commande.Ecran = TCommandeAssistance::TEcran::Ferme;
    commande.Travail = [](session::TBase& courante, foundation::TProgress*) {
        return ReconstruitPlansOfficielsUtilisateurs(courante);
    };
    // the rebuilding says it is done itself
    commande.MessageFin.clear();
    return commande.Execute(environnement);
}

bool EffacePlanInterneUser(IEnvironnementAssistance& environnement)
{
    const auto* base = environnement.BaseCourante();
    if (base == nullptr) {
        return false;
    }
    const std::string n = Annee(base->AnneeExercice());
    // "Interne" is the name the deletion service expects for these copies; it is separate from the
    // wording of the question and of the audit text.
    return CopiesUtilisateurs(
               "Cet utilitaire efface le plan INTERNE de TOUS les utilisateurs sur l'exercice " + n +
                   "\rpuis reconstruit les plans (uniquement pour l'utilisateur courant), "
                   "voulez-vous continuer?",
               "Effacement du plan INTERNE de TOUS les utilisateurs sur l'exercice " + n +
                   " puis reconstruction des plans pour l'utilisateur courant",
               "Interne")
        .Execute(environnement);
}

bool EffacePlanAnaUser(IEnvironnementAssistance& environnement)
{
    const auto* base = environnement.BaseCourante();
    if (base == nullptr) {
        return false;
    }
    const std::string n = Annee(base->AnneeExercice());
    // One call with "Analytiques" covers the analytic charts together, whereas
    // RecopiePlanAnalytique replaces a single chart by its number.
    return CopiesUtilisateurs(
               "Cet utilitaire efface les plans ANALYTIQUES de TOUS les utilisateurs sur l'exercice " + n +
                   "\rpuis reconstruit les plans (uniquement pour l'utilisateur courant), "
                   "voulez-vous continuer?",
               "Effacement des plans ANALYTIQUES de TOUS les utilisateurs sur l'exercice " + n +
                   " puis reconstruction des plans uniquement pour l'utilisateur courant",
               "Analytiques")
        .Execute(environnement);
}

// Replaces one chart table of the current year after checking that the source year exists. The
// result is true only when the person agreed and the server call returned without raising, which
// is what the callers rely on before renewing the users' copies.
bool RecopiePlan(IEnvironnementAssistance& environnement, std::int64_t source, const std::string& table,
                 bool analytique)
{
    auto* base = environnement.BaseCourante();
    if (base == nullptr) {
        return false;
    }
    data::TSQLExercices exercice;
    // The year itself is the key of the record. Zero and negative values are turned away before
    // the query, and the record read is used only as proof that the year exists. The check comes
    // before the question, so nobody confirms a deletion that has no source to copy from.
    if (source <= 0 || !base->RestClient().Retrieve(source, exercice)) {
        Information("Cet utilitaire ne fonctionne que si l'exercice " + Annee(source) +
                    " est présent dans la base");
        return false;
    }
    const std::string n = Annee(base->AnneeExercice());
    TCommandeAssistance commande;
    commande.Confirmation = "Cet utilitaire efface purement et simplement le plan " + table +
                            " de l'exercice " + n + "\rPuis recopie celui de l'exercice " + Annee(source) +
                            " à sa place\r voulez-vous continuer?";
    commande.Audit =
        analytique ? "Recopie du plan analytique \"" + table + "\"" + Annee(source) + " dans l'exercice " + n
                   : "Recopie du plan officiel " + Annee(source) + " dans l'exercice " + n;
    commande.TitreProgress = "Effacement du plan de l'exercice courant ...";
    // `source` and `table` are captured by value, so the work does not depend on this function's
    // parameters. The target year is read from the base that Execute supplies.
    commande.Travail = [source, table](session::TBase& courante, foundation::TProgress* progress) {
        if (progress != nullptr) {
            // The server does everything in one call and reports no intermediate step, so the
            // three units are counted together once it has returned.
            progress->SetMaximum(3);
        }
        // the deletion and the copies are one transaction of the server
        RecopiePlanAssistance(courante.Services(), table, source, courante.AnneeExercice());
        if (progress != nullptr) {
            progress->Inc(3, "Transfert du plan");
        }
        return true;
    };
    return commande.Execute(environnement);
}

void RecopiePlanOfficiel(IEnvironnementAssistance& environnement, int decalage)
{
    auto* base = environnement.BaseCourante();
    // With a current year of 2024, a `decalage` of -1 copies from 2023 and +1 from 2025. A missing
    // source, a cancelled question or an absent base ends here, before the users' copies are
    // touched.
    if (base == nullptr ||
        !RecopiePlan(environnement, base->AnneeExercice() + decalage, "PlanComptableOfficiel", false)) {
        return;
    }
    // The base is asked for again after the dialogs of RecopiePlan instead of reusing the earlier
    // pointer, and the follow-up is skipped when none is open.
    if (auto* courante = environnement.BaseCourante()) {
        ReconstruitPlansOfficielsUtilisateurs(*courante);
        Information("Fait");
    }
}

void RecopiePlanInterne(IEnvironnementAssistance& environnement)
{
    auto* base = environnement.BaseCourante();
    if (base != nullptr &&
        RecopiePlan(environnement, base->AnneeExercice() - 1, "PlanComptableInterne", false)) {
        // This follow-up asks its own question. Refusing it leaves the chart replaced and the
        // users' internal copies as they were.
        EffacePlanInterneUser(environnement);
    }
}

void RecopiePlanAnalytique(IEnvironnementAssistance& environnement, int numero)
{
    auto* base = environnement.BaseCourante();
    // `numero` goes straight into the table name: 2 gives "PlanAnalytique2". The caller must
    // therefore pass the number of an existing analytic chart. The && chain runs the second
    // command only after a successful copy, and shows the last message only if both succeeded.
    if (base != nullptr &&
        RecopiePlan(environnement, base->AnneeExercice() - 1, "PlanAnalytique" + std::to_string(numero),
                    true) &&
        EffacePlanAnaUser(environnement)) {
        Information("Fait");
    }
}

} // namespace ardela::support
