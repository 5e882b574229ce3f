// The chart operations that take their rows from the reference base of the base type.
#include "accounting/charts/gestion_plan_server_ex.h"

#include "accounting/charts/copie_colonnes.h"
#include "accounting/charts/plan_base_parametrage.h"
#include "data/audit/piste_audit_action.h"
#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
#include "data/sql/sql_like.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/contexts/contexte_comptable.h"
#include "session/reference/records_reference.h"

namespace ardela::accounting {

namespace {

using foundation::Value;

// Adds accounts to the shared charts from the rows of a reference base, merges that base's changes
// into accounts already present, and restores personal accounts from the history. An addition
// climbs to the nearest ancestor in the chart, writes the missing accounts from the top down,
// rebuilds the tree of the fiscal year, copies the account to the users when asked and records it
// in the audit trail before the commit. The last class forwards its calls to a server it holds and
// turns a refused addition into an exception.
void Journal(foundation::TSynLogInfo niveau, const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(niveau, texte);
    }
}

std::string Oui(bool valeur)
{
    return valeur ? "True" : "False";
}

const data::ClassDescriptor& PlanOfficiel()
{
    return data::TSQLPlanComptableOfficiel::StaticClass();
}

const data::ClassDescriptor& PlanInterne()
{
    return data::TSQLPlanComptableInterne::StaticClass();
}

std::string ClauseExercice(session::TContexteComptableCustom& contexte)
{
    return contexte.GetWhereClause({session::TContexteWhereClause::wcExercice});
}

// Escapes the wildcards of LIKE before adding the final one: 601 gives 601%. The statement must
// carry data::kLikeEscapeClause for the escapes to be read. The pattern also matches the number
// itself, so a caller that wants only the accounts below excludes it.
std::string CommencePar(const std::string& numero)
{
    return data::EscapeLikePattern(numero) + "%";
}

// The reference rows of the base type only (official chart).
std::string WhereTypeBase()
{
    return "(IdTypeBase=?)";
}

// The reference rows of the base type and those common to every type (internal chart).
std::string WhereTypeBaseLarge()
{
    // Two placeholders, bound in this order: the type of the base, then the value of the common
    // rows, for which the caller passes 0.
    return "(" + WhereTypeBase() + " or (IdTypeBase is null) or (IdTypeBase=?))";
}

// The account one character shorter for an official account, the official account itself for
// a personal sub-account.
std::string ParentOfficiel(const std::string& Officiel, std::int64_t Perso)
{
    // 6012 with Perso -1 gives 601, and with Perso 3 gives 6012. A one-character number gives an
    // empty string, which the callers read as the top of the chart.
    return Perso < 1 ? Officiel.substr(0, Officiel.size() - 1) : Officiel;
}

bool Valide(data::TSQLRecord& row)
{
    std::string message;
    if (data::FiltreValideRecord(row, false, message)) {
        return true;
    }
    Journal(foundation::TSynLogInfo::sllWarning, "Compte refusé : " + message);
    return false;
}

} // namespace

// Links to Parent the accounts of the year whose number starts with it. Rows already linked to
// Parent are left out, so they are not written again. aPlan must be a class derived from
// TSQLPlanComptableCustom, since the rows are cast to it.
void TGestionPlanServer::RattacheDescendants(const data::ClassDescriptor& aPlan,
                                             session::TContexteComptableCustom& Contexte,
                                             const std::string& Parent)
{
    for (auto& row : FSQLRest.RetrieveList(
             aPlan,
             std::string("(numero LIKE ?") + data::kLikeEscapeClause +
                 ") AND (Numero <> ?) AND (ComptePere <> ?) AND (exercice = ?)",
             {Value(CommencePar(Parent)), Value(Parent), Value(Parent), Value(Contexte.GetExerciceID())},
             "ID,ComptePere")) {
        static_cast<data::TSQLPlanComptableCustom&>(*row).ComptePere = Parent;
        // The rows were read with ID and ComptePere alone, so the update names that one column and
        // keeps the unloaded ones out of the write.
        FSQLRest.Update(*row, {"ComptePere"});
    }
}

TGestionPlanServerEx::TGestionPlanServerEx(data::TSQLRest& SQLRest, data::TSQLRest& BaseParam, int IdTypeBase,
                                           data::ISignatureService* aSigner)
    : TGestionPlanServer(SQLRest, aSigner), FBaseParam(BaseParam), FIdTypeBase(IdTypeBase)
{}

// Works by recursion: each call adds its missing parent before itself, and Iteration counts the
// depth, 0 being the requested account. With only 6 in the chart, a request for 6012 calls itself
// for 601 and then 60, and the rows are written in the order 60, 601, 6012.
bool TGestionPlanServerEx::AddCompteTSQLPlanComptableOfficiel(session::TContexteComptableCustom& Contexte,
                                                              const std::string& Officiel, std::int64_t Perso,
                                                              const std::string& Intitule, bool AddToUsers,
                                                              bool BypassBaseParam, int Iteration)
{
    Journal(foundation::TSynLogInfo::sllEnter, "TGestionPlanServerEx.AddCompteTSQLPlanComptableOfficiel " +
                                                   Officiel + " " + std::to_string(Perso) + " " + Intitule +
                                                   " " + Oui(AddToUsers) + " " + Oui(BypassBaseParam));
    if (Officiel.empty()) {
        return true;
    }
    if (!IsCompteOfficiel(Officiel)) {
        throw EGestionPlanServer("Appel AddCompteTSQLPlanComptableOfficiel sur compte perso",
                                 kErreurParentNonOfficiel);
    }
    // The limit applies to the encoded number, official and personal parts together. The test
    // stands before the check pass and the transaction, so nothing has to be undone.
    if (Perso > 0 && EncodeCompteOfficiel(Officiel, Perso).size() >
                         static_cast<std::size_t>(foundation::TailleCompteComplet(TypeBase()))) {
        Journal(foundation::TSynLogInfo::sllWarning,
                "TGestionPlanServerEx.AddCompteTSQLPlanComptableOfficiel numéro personnel trop long : " +
                    std::to_string(Perso));
        return false;
    }
    // Every row of the chain is built and checked before the first is written, and the signer
    // that the audit needs is asked first, so that a refusal writes nothing even on a store that
    // holds no transaction; the transaction covers the failures of the writes themselves.
    if (Iteration == 0) {
        Signer();
        if (!PeutAjouterCompteOfficiel(Contexte, Officiel, Perso, Intitule, BypassBaseParam)) {
            return false;
        }
    }
    data::TScopedTransaction transaction(Rest());
    const std::string parent = ParentOfficiel(Officiel, Perso);
    // Ancestors are asked for with Perso -1, so that each is an official account even when the
    // request is for a personal one. The parent of 6012 with Perso 3 is 6012 itself, added first
    // when missing.
    if (!parent.empty() && !ExistCompte(PlanOfficiel(), Contexte, parent) &&
        !AddCompteTSQLPlanComptableOfficiel(Contexte, parent, -1, Intitule, AddToUsers, BypassBaseParam,
                                            Iteration + 1)) {
        return false;
    }
    data::TSQLPlanComptableOfficiel compte;
    // The row is built again rather than kept from the check pass, because the parent may only now
    // be in the chart and a personal sub-account copies columns from it.
    if (!NouveauCompteOfficiel(Contexte, Officiel, Perso, Intitule, BypassBaseParam, Iteration, compte)) {
        return false;
    }
    Rest().Add(compte);
    // A new official account takes over the longer numbers already in the chart. A personal
    // sub-account instead changes its official account, which is hidden and stops being terminal
    // now that an account stands below it.
    if (Perso < 1) {
        RattacheDescendants(PlanOfficiel(), Contexte, Officiel);
    } else {
        CompteVisible(PlanOfficiel(), Contexte, Officiel, false);
        CompteTerminal(PlanOfficiel(), Contexte, Officiel, false);
    }
    ReconstruitArbre(PlanOfficiel(), ClauseExercice(Contexte));
    if (AddToUsers) {
        AddCompte_Users(compte, Contexte);
    }
    // The audit entry is written before the commit, so it goes in with the account. compte.ID is
    // read only after Add, the row having been built with ID 0.
    AuditPlanCompteChange(Rest(), Signer(), Contexte, compte.ID, compte.Numero,
                          data::TSQLRecord::SQLTableNameOf(PlanOfficiel()),
                          data::TPisteAuditRecordState::rsAdd);
    transaction.Commit();
    return true;
}

// Builds the row in memory and stores nothing, which lets the check pass and the real addition
// share it. The model's columns are copied first, so that the values set afterwards for this chart
// replace them.
bool TGestionPlanServerEx::NouveauCompteOfficiel(session::TContexteComptableCustom& Contexte,
                                                 const std::string& Officiel, std::int64_t Perso,
                                                 const std::string& Intitule, bool BypassBaseParam,
                                                 int Iteration, data::TSQLPlanComptableOfficiel& compte)
{
    session::TSQLPlanOfficielComplet reference;
    // the generic rows of the model (type 0) serve the types that have no row of their own
    const auto modele = [&](std::int64_t type) {
        return FBaseParam.Retrieve("(numero=?) and " + WhereTypeBase(), {Value(Officiel), Value(type)},
                                   reference);
    };
    // The row of the base's own type wins, and type 0 is tried only when it is missing. The test
    // on FIdTypeBase spares a second identical query when that type is already 0.
    const bool avecReference = modele(FIdTypeBase) || (FIdTypeBase != 0 && modele(0));
    if (!avecReference && !BypassBaseParam) {
        return false;
    }
    if (avecReference) {
        CopieColonnes(reference, compte);
    }
    compte.ID = 0;
    compte.Numero = EncodeCompteOfficiel(Officiel, Perso);
    // Sector ids of 1 or less are stored as 0, which the users' copies treat as common to the
    // sectors. An account added from sector 3 keeps 3.
    compte.Secteur.value = Contexte.GetSecteurID() > 1 ? Contexte.GetSecteurID() : 0;
    compte.Exercice.value = Contexte.GetExerciceID();
    compte.Ordre = 0;
    compte.Visible = true;
    // Ancestors receive the same title argument with a higher Iteration, and keep the title of
    // their model row.
    if (!Intitule.empty() && Iteration == 0) {
        compte.Intitule = Intitule;
    }
    if (Perso < 1) {
        compte.ComptePere = ParentOfficiel(Officiel, Perso);
    } else {
        // The model lookup uses Officiel and not the encoded number, so a personal sub-account
        // starts from the model row of its official account. The four columns copied below then
        // follow the official account of the chart when one is found, so a local setting there
        // passes down.
        compte.ComptePere = Officiel;
        compte.CompteTerminal = true;
        data::TSQLPlanComptableOfficiel base;
        if (Rest().Retrieve("Numero=?", {Value(Officiel)}, base)) {
            compte.Nominatif = base.Nominatif;
            compte.Cerfa = base.Cerfa;
            compte.CerfaRegulier = base.CerfaRegulier;
            compte.Mutualisation = base.Mutualisation;
        }
    }
    return Valide(compte);
}

// Goes up the chain as the addition would, without writing, until an ancestor is present or the
// top is reached. For 6012 with Perso 3 and only 60 in the chart, it checks 6012 with Perso 3,
// then 6012, then 601, and returns true on finding 60.
bool TGestionPlanServerEx::PeutAjouterCompteOfficiel(session::TContexteComptableCustom& Contexte,
                                                     const std::string& Officiel, std::int64_t Perso,
                                                     const std::string& Intitule, bool BypassBaseParam)
{
    std::string numero = Officiel;
    std::int64_t perso = Perso;
    for (int iteration = 0;; ++iteration) {
        data::TSQLPlanComptableOfficiel compte;
        if (!NouveauCompteOfficiel(Contexte, numero, perso, Intitule, BypassBaseParam, iteration, compte)) {
            return false;
        }
        // The next number is computed while perso still has its old value, so a personal account
        // leads to its official one unshortened. After that each turn drops one character, which
        // ends the loop.
        numero = ParentOfficiel(numero, perso);
        perso = -1;
        if (numero.empty() || ExistCompte(PlanOfficiel(), Contexte, numero)) {
            return true;
        }
    }
}

// Follows the ComptePere of the model rows instead of shortening the number, so the parent is
// whichever account the model names. There is no separate check pass: rows are written as the
// recursion returns, and a refusal leaves before the Commit.
bool TGestionPlanServerEx::AddCompteTSQLPlanComptableInterne(session::TContexteComptableCustom& Contexte,
                                                             const std::string& NumeroCompte, bool AddToUsers)
{
    Journal(foundation::TSynLogInfo::sllEnter,
            "TGestionPlanServerEx.AddCompteTSQLPlanComptableInterne " + NumeroCompte + " " + Oui(AddToUsers));
    if (NumeroCompte.empty()) {
        return true;
    }
    session::TSQLPlanInterne reference;
    if (!FBaseParam.Retrieve(
            "(numero=?) and " + WhereTypeBaseLarge(),
            {Value(NumeroCompte), Value(static_cast<std::int64_t>(FIdTypeBase)), Value(std::int64_t{0})},
            reference)) {
        return false;
    }
    data::TScopedTransaction transaction(Rest());
    if (!reference.ComptePere.empty() && !ExistCompte(PlanInterne(), Contexte, reference.ComptePere) &&
        !AddCompteTSQLPlanComptableInterne(Contexte, reference.ComptePere, AddToUsers)) {
        return false;
    }
    data::TSQLPlanComptableInterne compte;
    CopieColonnes(reference, compte);
    compte.ID = 0;
    compte.Numero = NumeroCompte;
    compte.Visible = true;
    compte.Exercice.value = Contexte.GetExerciceID();
    if (!Valide(compte)) {
        return false;
    }
    Rest().Add(compte);
    RattacheDescendants(PlanInterne(), Contexte, NumeroCompte);
    ReconstruitArbre(PlanInterne(), ClauseExercice(Contexte));
    if (AddToUsers) {
        AddCompte_Users(compte, Contexte);
        UpdatePlanAllUserOrdreNiveau(data::TSQLPlanComptableInterneUser::StaticClass(),
                                     Contexte.GetExerciceID());
    }
    AuditPlanCompteChange(Rest(), Signer(), Contexte, compte.ID, compte.Numero,
                          data::TSQLRecord::SQLTableNameOf(PlanInterne()),
                          data::TPisteAuditRecordState::rsAdd);
    transaction.Commit();
    return true;
}

void TGestionPlanServerEx::AjouteComptePersoDepuisHistorique(session::TContexteComptableCustom& Contexte)
{
    const auto historique = Rest().RetrieveRows<data::TSQLPlanComptableOfficielHistorique>(
        "(Exercice=?) and (Secteur=?)", {Value(Contexte.GetExerciceID()), Value(std::int64_t{1})});
    for (const auto& ligne : historique) {
        // Presence is tested here because the addition looks only for the parent and not for the
        // account itself.
        if (!IsComptePerso(ligne.Numero) || ExistCompte(PlanOfficiel(), Contexte, ligne.Numero)) {
            continue;
        }
        data::TSQLPlanComptableOfficiel suivant;
        // The title comes from the same number in the fiscal year whose id is one higher. When it
        // is empty, NouveauCompteOfficiel keeps the title of the model row.
        Rest().Retrieve("(Numero=?) and (Exercice=?)",
                        {Value(ligne.Numero), Value(Contexte.GetExerciceID() + 1)}, suivant);
        std::string officiel;
        std::int64_t perso = 0;
        DecodeCompteOfficiel(Contexte, ligne.Numero, officiel, perso, false);
        if (!AddCompteTSQLPlanComptableOfficiel(Contexte, officiel, perso, suivant.Intitule, true, false,
                                                0)) {
            Journal(foundation::TSynLogInfo::sllWarning,
                    "TGestionPlanServerEx.AjouteComptePersoDepuisHistorique compte non restauré : " +
                        ligne.Numero);
        }
    }
}

// Returns true when at least one row was written. A terminal model account 601 updates 601 and the
// longer numbers beginning with it; one that is not terminal updates 601 alone.
bool TGestionPlanServerEx::UpdateCompteOffFromBPOfficiel(session::TContexteComptableCustom& Contexte,
                                                         const session::TSQLPlanOfficielComplet& From)
{
    // a terminal model account carries its changes to the personal sub-accounts of the base
    auto comptes =
        From.CompteTerminal
            ? Rest().RetrieveRows<data::TSQLPlanComptableOfficiel>(
                  std::string("(Numero LIKE ?") + data::kLikeEscapeClause + ") AND (exercice = ?)",
                  {Value(CommencePar(From.Numero)), Value(Contexte.GetExerciceID())})
            : Rest().RetrieveRows<data::TSQLPlanComptableOfficiel>(
                  "(Numero = ?) AND (exercice = ?)", {Value(From.Numero), Value(Contexte.GetExerciceID())});
    bool modifie = false;
    for (auto& compte : comptes) {
        // The list holds longer numbers beginning with this one, so accounts stand below it in
        // this chart, even though the model sees it as terminal.
        if (compte.Numero == From.Numero && comptes.size() > 1 && compte.CompteTerminal) {
            compte.CompteTerminal = false;
            Rest().Update(compte);
            modifie = true;
        }
        if (UpdateFromBPOfficiel(compte, From, FIdTypeBase, IsComptePerso(compte.Numero))) {
            Rest().Update(compte);
            modifie = true;
        }
    }
    return modifie;
}

// Returns false both when the year has no such account and when the merge changes nothing. The
// order of the two conditions ensures that the account is read before the merge.
bool TGestionPlanServerEx::UpdateCompteInterneFromBPInterne(session::TContexteComptableCustom& Contexte,
                                                            const session::TSQLPlanInterne& From)
{
    data::TSQLPlanComptableInterne compte;
    if (!Rest().Retrieve("(Numero = ?) AND (exercice = ?)",
                         {Value(From.Numero), Value(Contexte.GetExerciceID())}, compte) ||
        !UpdateFromBPInterne(compte, From, FIdTypeBase)) {
        return false;
    }
    Rest().Update(compte);
    return true;
}

TPlansDepuisReference::TPlansDepuisReference(data::TSQLRest& SQLRest, data::TSQLRest& BaseParam,
                                             int IdTypeBase, data::ISignatureService* aSigner)
    : FServeur(SQLRest, BaseParam, IdTypeBase, aSigner)
{}

void TPlansDepuisReference::AddCompteTSQLPlanComptableOfficiel(session::TContexteComptableCustom& contexte,
                                                               const std::string& numero)
{
    // The empty title leaves the model's title in place. Since BypassBaseParam is false, an
    // account absent from the model ends in the exception, as does one refused by the validation.
    if (!FServeur.AddCompteTSQLPlanComptableOfficiel(contexte, numero, -1, {}, true, false, 0)) {
        throw EGestionPlanServer("Le compte " + numero + " n'a pu être ajouté au plan comptable officiel",
                                 kErreurCompteNonAjoute);
    }
}

bool TPlansDepuisReference::UpdateCompteOffFromBPOfficiel(session::TContexteComptableCustom& contexte,
                                                          const session::TSQLPlanOfficielComplet& reference)
{
    return FServeur.UpdateCompteOffFromBPOfficiel(contexte, reference);
}

void TPlansDepuisReference::AjouteComptePersoDepuisHistorique(session::TContexteComptableCustom& contexte)
{
    FServeur.AjouteComptePersoDepuisHistorique(contexte);
}

void TPlansDepuisReference::UpdateComptesTSQLPLanCompteOfficielUser(
    session::TContexteComptableCustom& contexte)
{
    FServeur.UpdateComptesTSQLPLanCompteOfficielUser(contexte);
}

// valide is handed on as AddToUsers: with false the account enters the shared chart but is not
// copied to the users.
void TPlansDepuisReference::AddCompteTSQLPlanComptableInterne(session::TContexteComptableCustom& contexte,
                                                              const std::string& numero, bool valide)
{
    if (!FServeur.AddCompteTSQLPlanComptableInterne(contexte, numero, valide)) {
        throw EGestionPlanServer("Le compte " + numero + " n'a pu être ajouté au plan comptable interne",
                                 kErreurCompteNonAjoute);
    }
}

bool TPlansDepuisReference::UpdateCompteInterneFromBPInterne(session::TContexteComptableCustom& contexte,
                                                             const session::TSQLPlanInterne& reference)
{
    return FServeur.UpdateCompteInterneFromBPInterne(contexte, reference);
}

void TPlansDepuisReference::UpdateComptesTSQLPlanCompteInterneUser(
    session::TContexteComptableCustom& contexte)
{
    FServeur.UpdateComptesTSQLPlanCompteInterneUser(contexte);
}

} // namespace ardela::accounting
