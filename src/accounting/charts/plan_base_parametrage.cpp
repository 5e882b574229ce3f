/*
 * Copies rows of the reference model charts into chart rows of a base. The two merge functions
 * change an existing row in memory, column by column, and report whether something differed, so
 * writing the row is left to the caller. CreateFromBaseParametrage reads the internal model once,
 * then adds, for each model row, the year's row followed by one copy per sector and user pair. It
 * neither sends the batch nor opens a transaction: both belong to the caller.
 */
#include "accounting/charts/plan_base_parametrage.h"

#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/work/progress.h"
#include "session/reference/records_reference.h"

namespace ardela::accounting {

namespace {

// Sets the value and marks the row changed when it differs (texts compared exactly).
template <class T>
void Affecte(T& cible, const T& valeur, bool& change)
{
    // The flag is raised but never lowered, so one variable started at false gathers the outcome
    // of a whole run of calls.
    if (!(cible == valeur)) {
        cible = valeur;
        change = true;
    }
}

// The columns that the internal chart and its copies take from the model row.
void CopieModeleInterne(data::TSQLPlanComptableInterne& plan, const session::TSQLPlanInterne& modele,
                        data::TID exercice)
{
    plan.Numero = modele.Numero;
    plan.Intitule = modele.Intitule;
    plan.Credit = modele.Credit;
    plan.ComptePere = modele.ComptePere;
    plan.CompteTerminal = modele.CompteTerminal;
    plan.Ordre = modele.Ordre;
    plan.Niveau = modele.Niveau;
    plan.Comptable = modele.Comptable;
    plan.Exercice = {exercice};
}

} // namespace

// The model rows are already those of the base's type: IdTypeBase changes nothing here.
bool UpdateFromBPInterne(data::TSQLPlanComptableInterne& Plan, const session::TSQLPlanInterne& From,
                         int /*IdTypeBase*/)
{
    // Numero, CompteTerminal, Niveau and Exercice stay as the row has them. The numbers are not
    // compared either, so the caller must pair the right rows.
    bool change = false;
    Affecte(Plan.Credit, From.Credit, change);
    Affecte(Plan.Intitule, From.Intitule, change);
    Affecte(Plan.Comptable, From.Comptable, change);
    Affecte(Plan.ComptePere, From.ComptePere, change);
    Affecte(Plan.Ordre, From.Ordre, change);
    return change;
}

bool UpdateFromBPOfficiel(data::TSQLPlanComptableOfficiel& Plan, const session::TSQLPlanOfficielComplet& From,
                          int IdTypeBase, bool IsComptePerso)
{
    constexpr int kTypeBaseFlagsDuModele = 13;
    bool change = false;
    Affecte(Plan.Credit, From.credit, change);
    Affecte(Plan.Emprunt, From.Emprunt, change);
    Affecte(Plan.Engagement, From.Engagement, change);
    Affecte(Plan.Immo, From.Immo, change);
    if (!IsComptePerso) {
        Affecte(Plan.Intitule, From.Intitule, change);
        Affecte(Plan.ComptePere, From.ComptePere, change);
        Affecte(Plan.Niveau, From.Niveau, change);
    }
    Affecte(Plan.Journal, From.Journal, change);
    // On another base type the row keeps its own four values, and a difference in them does not
    // count as a change.
    if (IdTypeBase == kTypeBaseFlagsDuModele) {
        Affecte(Plan.Mutualisation, From.Mutualisation, change);
        Affecte(Plan.Nominatif, From.Nominatif, change);
        Affecte(Plan.Cerfa, From.Cerfa, change);
        Affecte(Plan.CerfaRegulier, From.CerfaRegulier, change);
    }
    Affecte(Plan.Paiement, From.Paiement, change);
    Affecte(Plan.Salaire, From.Salaire, change);
    // A personal account that still holds a statement line gets it emptied and reports a change;
    // merging it a second time finds the texts equal and reports none.
    const std::string vide;
    Affecte(Plan.IdSoldeCreditPlus, IsComptePerso ? vide : From.IdSoldeCreditPlus, change);
    Affecte(Plan.IdSoldeCreditMoins, IsComptePerso ? vide : From.IdSoldeCreditMoins, change);
    Affecte(Plan.IdSoldeDebitPlus, IsComptePerso ? vide : From.IdSoldeDebitPlus, change);
    Affecte(Plan.IdSoldeDebitMoins, IsComptePerso ? vide : From.IdSoldeDebitMoins, change);
    return change;
}

void CreateFromBaseParametrage(data::TSQLRest& RestBase, data::TSQLRest& RestBP, data::TID Exercice,
                               const std::vector<data::TID>& ListeSecteur,
                               const std::vector<data::TID>& ListeUtilisateur, data::TSQLBatch* Batch,
                               foundation::TProgress* p)
{
    auto modeles = RestBP.RetrieveList(session::TSQLPlanInterne::StaticClass(), {}, {});
    std::unique_ptr<foundation::TProgress> progression;
    if (p != nullptr) {
        // Steps are counted in model rows, not rows written: 400 model rows with 2 sectors and 3
        // users make 400 steps for 2800 added rows. Without p the pointer stays null and is still
        // handed to Next.
        progression = foundation::TProgress::CreateSubProgress(p, static_cast<std::uint32_t>(modeles.size()),
                                                               "PlanInterne");
    }
    const auto ajoute = [&](data::TSQLRecord& plan) {
        if (Batch != nullptr) {
            Batch->Add(plan);
        } else {
            RestBase.Add(plan);
        }
    };
    for (auto& ligne : modeles) {
        // Ownership leaves the list here, so each model row is freed at the end of its turn.
        const auto modele = foundation::CheckedOwnerCast<session::TSQLPlanInterne>(std::move(ligne));
        data::TSQLPlanComptableInterne plan;
        CopieModeleInterne(plan, *modele, Exercice);
        ajoute(plan);
        // If either list is empty there are no copies, only the year's own row.
        for (const data::TID secteur : ListeSecteur) {
            for (const data::TID utilisateur : ListeUtilisateur) {
                data::TSQLPlanComptableInterneUser copie;
                // The same helper fills the copy, so it cannot drift from the year's row; only the
                // sector and the user are set apart.
                CopieModeleInterne(copie, *modele, Exercice);
                copie.Secteur = {secteur};
                copie.Utilisateur = {utilisateur};
                ajoute(copie);
            }
        }
        foundation::Next(progression.get());
    }
}

} // namespace ardela::accounting
