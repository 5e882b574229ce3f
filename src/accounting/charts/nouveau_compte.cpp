/*
 * Works out which accounts can be added to the official chart of a year and writes the choice.
 * ListeSelection merges the year's accounts with the reference chart, Route picks one of three
 * ways for the chosen account and returns the accounts concerned, and one of the writing methods
 * then applies it through TGestionPlan. Each of those methods opens its own transaction and
 * commits as its last step, so leaving early by a return or an exception keeps nothing. The two
 * correction functions stand apart: they change rows of the open years through an audited batch.
 */
#include "accounting/charts/nouveau_compte.h"

#include "accounting/charts/gestion_plan.h"
#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_batch.h"
#include "data/sql/sql_like.h"
#include "foundation/core/ardela_consts.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <map>

namespace ardela::accounting {

namespace {

using foundation::Value;

constexpr const char* kErreurAjout = "Erreur lors de l'ajout du compte ";
// Joined to the caller's condition with AND, so the rows of closed years are left as they are.
constexpr const char* kExercicesOuverts = "(Exercice IN (SELECT ID FROM Exercices WHERE Cloturee = 0))";

// The rows of the open years that Where selects, changed by Change, each with its audit row.
void CorrigeComptes(session::IBaseComptable& Base, const std::string& Where,
                    const std::function<void(data::TSQLPlanComptableOfficiel&)>& Change,
                    const std::vector<std::string>& Colonnes, const std::string& Quoi)
{
    auto& rest = Base.RestClient();
    data::TPisteAudit piste(rest, Base.PisteAuditDataset().Signer(), Base.NomUtilisateur(),
                            Base.AnneeExercice());
    data::TSQLBatch batch(rest, data::TSQLPlanComptableOfficiel::StaticClass());
    // The audit rows go into the same batch as the account changes, so both are sent together.
    piste.SetBatch(&batch);
    const std::string table =
        data::TSQLRecord::SQLTableNameOf(data::TSQLPlanComptableOfficiel::StaticClass());
    // The condition is extended with AND, so any OR in Where must stand inside parentheses, or the
    // limit to open years would bind to its last part only.
    for (auto& compte :
         rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(Where + " AND " + kExercicesOuverts, {})) {
        // Change edits the row in place, so the earlier state has to be copied first for the
        // audit.
        const auto avant = compte;
        Change(compte);
        // Only the named columns are written. Colonnes must list every field that Change touches,
        // or the audit row would show a change the table never received.
        batch.Update(compte, Colonnes);
        piste.RecordUpdate(table, avant, compte, Quoi);
    }
    // No matching row is a normal outcome, not an error: the batch is detached and nothing is
    // sent.
    if (batch.Count() == 0) {
        piste.SetBatch(nullptr);
        return;
    }
    if (!piste.SendBatchCustom(Quoi)) {
        throw ENouveauCompte("Erreur lors de la reqette " + Quoi);
    }
}

} // namespace

std::vector<session::TSQLPlanOfficielComplet> PlanDeReference(data::TSQLRest& BaseParam,
                                                              std::int64_t TypeBase)
{
    for (const std::int64_t type : {TypeBase, std::int64_t{0}}) {
        auto lignes = BaseParam.RetrieveRows<session::TSQLPlanOfficielComplet>(
            "(IdTypeBase = ?) ORDER BY Numero", {Value(type)});
        // A type with rows of its own stops at the first pass. Type 3 without rows goes on to type
        // 0, whose result is returned even when empty.
        if (!lignes.empty() || type == 0) {
            return lignes;
        }
    }
    return {};
}

// The condition asks for at least one filled reference, so rows already cleared are not selected:
// a second run finds nothing to change and adds no audit rows.
void EffaceReferencesBilanComptesLongs(session::IBaseComptable& Base)
{
    CorrigeComptes(
        Base,
        "(length(Numero) >= 10) AND ((IdSoldeCreditPlus <> '') OR (IdSoldeCreditMoins <> '') OR "
        "(IdSoldeDebitPlus <> '') OR (IdSoldeDebitMoins <> ''))",
        [](data::TSQLPlanComptableOfficiel& compte) {
            compte.IdSoldeCreditPlus.clear();
            compte.IdSoldeCreditMoins.clear();
            compte.IdSoldeDebitPlus.clear();
            compte.IdSoldeDebitMoins.clear();
        },
        {"IdSoldeCreditPlus", "IdSoldeCreditMoins", "IdSoldeDebitPlus", "IdSoldeDebitMoins"},
        "Correction du bug #1386 dans  TEditPlanComptableForm.BPNouveauClick");
}

// Takes only non-terminal accounts with at least one of the three flags set; terminal accounts
// keep theirs.
void EffaceDrapeauxComptesNonTerminaux(session::IBaseComptable& Base)
{
    CorrigeComptes(
        Base, "(CompteTerminal = 0) AND ((Nominatif <> 0) OR (Cerfa <> 0) OR (CerfaRegulier <> 0))",
        [](data::TSQLPlanComptableOfficiel& compte) {
            compte.Nominatif = false;
            compte.Cerfa = false;
            compte.CerfaRegulier = false;
        },
        {"Nominatif", "Cerfa", "CerfaRegulier"},
        "Correction du bug #1546 dans  TEditPlanComptableForm.BPNouveauClick");
}

TRouteNouveauCompte RouteNouveauCompte(std::size_t ComptesDeLaBase, std::size_t SousComptesReference)
{
    // The count includes the chosen account, hence more than 1. With "512" and "5121" in the base
    // it is 2 and the first route is taken; with "512" alone and three reference sub-accounts, the
    // second; with none there either, the third.
    if (ComptesDeLaBase > 1) {
        return TRouteNouveauCompte::SousComptesExistants;
    }
    return SousComptesReference > 0 ? TRouteNouveauCompte::SousComptesOfficiels
                                    : TRouteNouveauCompte::CompteSimple;
}

// With the list "370", "401", "512" and Depart "40119", a Parent giving "4011" then "401" leads to
// position 1. The result is also 0 for an empty list, so the caller must check the size before
// using it as an index.
std::size_t PositionDepart(const std::vector<std::string>& Numeros, std::string Depart,
                           const std::function<std::string(const std::string&)>& Parent)
{
    // a parent is always shorter: the walk ends
    while (!Depart.empty()) {
        if (const auto it = std::find(Numeros.begin(), Numeros.end(), Depart); it != Numeros.end()) {
            return static_cast<std::size_t>(it - Numeros.begin());
        }
        std::string parent = Parent(Depart);
        // Parent comes from the caller and may return the same or a longer number. Dropping the
        // last character instead keeps each step shorter, without which the loop might not end.
        if (parent.size() >= Depart.size()) {
            parent = Depart.substr(0, Depart.size() - 1);
        }
        Depart = std::move(parent);
    }
    return 0;
}

// For "001", "002", "001" the result is 2, the position of the repeat and not of the first use.
// The texts themselves are compared, so "01" and "1" count as different; the numbers must be
// written to the same width.
std::optional<std::size_t> NumeroPersoRepete(const std::vector<std::string>& NumerosPerso)
{
    std::set<std::string> vus;
    for (std::size_t i = 0; i < NumerosPerso.size(); ++i) {
        if (!vus.insert(NumerosPerso[i]).second) {
            return i;
        }
    }
    return std::nullopt;
}

TAssistantNouveauCompte::TAssistantNouveauCompte(session::IBaseComptable& Base)
    : FBase(Base), FGPlan(std::make_unique<TGestionPlan>(Base)),
      FReference(PlanDeReference(Base.RestBaseParametrage(), Base.TypeBaseNum()))
{}

// Defined here because the header only declares TGestionPlan, and unique_ptr needs the complete
// type to delete it.
TAssistantNouveauCompte::~TAssistantNouveauCompte() = default;

// The map gives the sorting and the single row per number. As emplace leaves an existing entry
// alone, the order of the three passes decides which label is kept: the base's own comes before
// the reference chart's.
std::vector<TAssistantNouveauCompte::TLigne> TAssistantNouveauCompte::ListeSelection()
{
    const auto largeur = static_cast<std::size_t>(foundation::TailleCompteOfficiel(FBase.TypeBaseNum()));
    // The pointers refer to elements of FReference, which must not change while this map is in
    // use.
    std::map<std::string, const session::TSQLPlanOfficielComplet*> reference;
    for (const auto& ligne : FReference) {
        reference.emplace(ligne.Numero, &ligne);
    }
    std::map<std::string, std::string> liste;
    const auto comptes = FBase.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
        "(Exercice = ?) AND (CompteTerminal = ?)", {Value(FBase.AnneeExercice()), Value(true)});
    for (const auto& compte : comptes) {
        if (compte.Numero.size() <= largeur && reference.count(compte.Numero) > 0) {
            liste.emplace(compte.Numero, compte.Intitule);
        }
    }
    // An account longer than the official width is represented by its official parent, under the
    // reference label. Ten personal accounts below the same parent still give one row.
    for (const auto& compte : comptes) {
        if (compte.Numero.size() > largeur && reference.count(compte.ComptePere) > 0) {
            liste.emplace(compte.ComptePere, reference.at(compte.ComptePere)->Intitule);
        }
    }
    for (const auto& ligne : FReference) {
        if (ligne.CompteTerminal) {
            liste.emplace(ligne.Numero, ligne.Intitule);
        }
    }
    std::vector<TLigne> lignes;
    for (auto& [numero, intitule] : liste) {
        lignes.push_back({numero, intitule});
    }
    return lignes;
}

std::string TAssistantNouveauCompte::CompteParent(const std::string& Compte)
{
    return FGPlan->CompteParentPO(FBase.ContexteComptable(), Compte);
}

TRouteNouveauCompte TAssistantNouveauCompte::Route(const std::string& Compte, std::vector<TLigne>& ListCompte)
{
    ListCompte.clear();
    std::vector<TLigne> base;
    // The typed number is escaped, so a wildcard character in it is matched literally; only the
    // added "%" is a pattern. The chosen account itself matches too, as RouteNouveauCompte
    // expects.
    for (const auto& compte : FBase.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
             std::string("(Numero LIKE ?") + data::kLikeEscapeClause + ") AND (Exercice = ?) ORDER BY Numero",
             {Value(data::EscapeLikePattern(Compte) + "%"), Value(FBase.AnneeExercice())})) {
        base.push_back({compte.Numero, compte.Intitule});
    }
    std::vector<TLigne> sousComptes;
    for (const auto& ligne : FReference) {
        // The chosen account is left out here, so this count covers only accounts strictly below
        // it.
        if (ligne.CompteTerminal && ligne.Numero != Compte && ligne.Numero.starts_with(Compte)) {
            sousComptes.push_back({ligne.Numero, ligne.Intitule});
        }
    }
    const auto route = RouteNouveauCompte(base.size(), sousComptes.size());
    switch (route) {
    case TRouteNouveauCompte::SousComptesExistants:
        // The chosen account was needed for the count but is not one of its own sub-accounts.
        std::copy_if(base.begin(), base.end(), std::back_inserter(ListCompte),
                     [&](const TLigne& l) { return l.Numero != Compte; });
        break;
    case TRouteNouveauCompte::SousComptesOfficiels:
        ListCompte = std::move(sousComptes);
        break;
    case TRouteNouveauCompte::CompteSimple:
        // At most one row remains here, since two would have led to the first route; the list is
        // empty when the base has none.
        ListCompte = std::move(base);
        break;
    }
    return route;
}

bool TAssistantNouveauCompte::Visible(const std::string& Compte)
{
    const auto compte = FGPlan->GetCompteOfficiel(FBase.ContexteComptable(), Compte);
    // An ID of 0 is taken to mean that the account was not found, which counts as not visible.
    return compte->ID != 0 && compte->Visible;
}

std::int64_t TAssistantNouveauCompte::Usages(const std::string& Compte)
{
    return FGPlan->CountUsageComptePO(FBase.ContexteComptable(), Compte);
}

bool TAssistantNouveauCompte::ActiveCompteSimple(const std::string& Compte)
{
    data::TScopedTransaction transaction(FBase.RestClient());
    if (FGPlan->ExistComptePO(Compte)) {
        // An account already in the chart may be hidden or non-terminal, so both flags are set
        // again rather than a second row added.
        FGPlan->CompteVisible(Compte, true);
        FGPlan->CompteTerminal(Compte, true);
    } else if (!FGPlan->AddCompte(Compte, -1, {}, false)) {
        // Leaves without a commit, so the caller gets false and the chart is unchanged.
        return false;
    }
    // Runs before the commit, so the order and levels change together with the account or not at
    // all.
    FGPlan->UpdatePlanOrdreNiveau();
    transaction.Commit();
    return true;
}

// Remplacant may be one of the sub-accounts, so they are all added before the uses are moved. A
// failure on any of them throws, and those added before it are not kept.
void TAssistantNouveauCompte::ActiveSousComptesOfficiels(const std::string& Compte,
                                                         const std::vector<TLigne>& SousComptes,
                                                         const std::set<std::string>& Coches,
                                                         const std::string& Remplacant)
{
    data::TScopedTransaction transaction(FBase.RestClient());
    for (const auto& sousCompte : SousComptes) {
        // Sub-accounts the chart already has are not added again, so a partly activated set can be
        // completed.
        if (!FGPlan->ExistComptePO(sousCompte.Numero) &&
            !FGPlan->AddCompte(sousCompte.Numero, -1, {}, false)) {
            throw ENouveauCompte(kErreurAjout + sousCompte.Numero);
        }
        if (Coches.count(sousCompte.Numero) == 0) {
            FGPlan->CompteVisible(sousCompte.Numero, false);
        }
        FGPlan->AddComptePere(sousCompte.Numero);
    }
    // the account is a reference one: hidden, not deleted
    FGPlan->DeplaceComptePO(FBase.ContexteComptable(), Compte, Remplacant, true, false);
    // The account may be offered from the reference chart without being in the base, in which case
    // there is no flag to clear.
    if (FGPlan->ExistComptePO(Compte)) {
        FGPlan->CompteTerminal(Compte, false);
    }
    FGPlan->UpdatePlanOrdreNiveau();
    transaction.Commit();
}

std::vector<std::string>
TAssistantNouveauCompte::NumerosPersoLibres(const std::vector<TLigne>& ListCompte) const
{
    std::vector<std::string> numeros;
    for (const auto& ligne : ListCompte) {
        numeros.push_back(ligne.Numero);
    }
    std::vector<std::string> libres;
    FGPlan->GetListNumPersoDisponible(numeros, libres);
    return libres;
}

std::string TAssistantNouveauCompte::EncodeCompte(const std::string& Officiel,
                                                  const std::string& NumeroPerso) const
{
    // The text is converted to a number, so "007" is passed on as 7. Text that does not start with
    // a number, or a value too large, makes stoll throw a standard exception, not ENouveauCompte.
    return FGPlan->EncodeCompteOfficiel(Officiel, std::stoll(NumeroPerso));
}

void TAssistantNouveauCompte::CreeSousComptesPerso(const std::string& Compte,
                                                   const std::vector<TNouveauSousCompte>& Nouveaux,
                                                   bool DeplaceUsages)
{
    // Nothing is opened or written for an empty list, and the call to front() further down relies
    // on this test.
    if (Nouveaux.empty()) {
        return;
    }
    data::TScopedTransaction transaction(FBase.RestClient());
    // The official account has to be there before its sub-accounts. The -1 stands where a personal
    // number is passed in the loop below, and here the account added is the official one itself.
    if (!FGPlan->ExistComptePO(Compte) && !FGPlan->AddCompte(Compte, -1, {}, false)) {
        throw ENouveauCompte(kErreurAjout + Compte);
    }
    for (const auto& nouveau : Nouveaux) {
        if (!FGPlan->AddCompte(Compte, std::stoll(nouveau.NumeroPerso), nouveau.Intitule, false)) {
            throw ENouveauCompte(kErreurAjout + EncodeCompte(Compte, nouveau.NumeroPerso));
        }
    }
    if (DeplaceUsages) {
        auto& contexte = FBase.ContexteComptable();
        // The order of Nouveaux matters: its first entry receives the balance and the uses. This
        // comes after the loop because the target must exist by then.
        const std::string premier = EncodeCompte(Compte, Nouveaux.front().NumeroPerso);
        FGPlan->DeplaceSoldeComptePO(contexte, Compte, premier, false);
        FGPlan->RemplaceComptePO(contexte, Compte, premier);
    }
    FGPlan->UpdatePlanOrdreNiveau();
    transaction.Commit();
}

} // namespace ardela::accounting
