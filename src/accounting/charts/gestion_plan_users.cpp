// The per-user copies of the charts: built for the current user on first use, kept in step with
// the shared charts for every user and sector, rebuilt for a new fiscal year, and reordered.
#include "accounting/charts/copie_colonnes.h"
#include "accounting/charts/gestion_plan_server.h"
#include "accounting/charts/manage_comptes_users.h"
#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_batch.h"
#include "data/stores/util_synopse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"

#include <algorithm>

namespace ardela::accounting {

namespace {

using foundation::Value;

// Fills and maintains the tables that hold the users' own copies of the charts, kept by user,
// sector and fiscal year. The Prepare methods choose the source and destination clauses, and
// PreparePlanUser adds the missing numbers in one batch. The update methods let
// TManageComptesUsers spread the changes first, then rebuild the order of the copies. A full
// rebuild deletes and recreates the official copies of given users in a single batch. Both ways of
// building the official copy carry statement lines from one account to the next through IdSoldes,
// so they read the shared accounts sorted by Ordre.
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

std::string NomTable(const data::ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

// The condition goes into the statement as text with nothing bound, so its values must already be
// written inline.
void EffaceOu(data::TSQLRest& rest, const data::ClassDescriptor& table, const std::string& where)
{
    rest.Execute("DELETE FROM " + NomTable(table) + " WHERE " + where);
}

std::vector<data::TID> Identifiants(data::TSQLRest& rest, const data::ClassDescriptor& table)
{
    std::vector<data::TID> ids;
    for (const auto& row : rest.RetrieveList(table, "(1=1) ORDER BY ID", {}, "ID")) {
        ids.push_back(row->ID);
    }
    return ids;
}

// The statement lines of a terminal account come from the nearest account before it in the
// chart's order that has any: a personal account has none of its own.
struct IdSoldes {
    std::string CreditPlus, CreditMoins, DebitPlus, DebitMoins;

    // Replaces the four lines together as soon as one is filled, so that they come from the same
    // account: after an account with CreditPlus and DebitPlus, one with only DebitMoins leaves the
    // other three empty. An account with none keeps the previous set.
    void Retient(const data::TSQLPlanComptableOfficiel& compte)
    {
        if (!compte.IdSoldeCreditPlus.empty() || !compte.IdSoldeCreditMoins.empty() ||
            !compte.IdSoldeDebitPlus.empty() || !compte.IdSoldeDebitMoins.empty()) {
            *this = {compte.IdSoldeCreditPlus, compte.IdSoldeCreditMoins, compte.IdSoldeDebitPlus,
                     compte.IdSoldeDebitMoins};
        }
    }
    // Overwrites the four columns in each case: a terminal account receives the retained set, its
    // own if it had one, and any other account receives empty strings. When 601 has a line and the
    // terminal sub-account after it has none, the sub-account receives the line of 601, provided
    // Retient has seen 601 first.
    void Donne(data::TSQLPlanComptableOfficiel& copie) const
    {
        const IdSoldes vide;
        const IdSoldes& source = copie.CompteTerminal ? *this : vide;
        copie.IdSoldeCreditPlus = source.CreditPlus;
        copie.IdSoldeCreditMoins = source.CreditMoins;
        copie.IdSoldeDebitPlus = source.DebitPlus;
        copie.IdSoldeDebitMoins = source.DebitMoins;
    }
};

// The destination is known only at run time as a class descriptor, so the column is looked up by
// name. A table without it raises an exception instead of yielding a row tied to no user or
// sector.
void SetId(data::TSQLRecord& row, const char* colonne, data::TID valeur)
{
    const auto* propriete = row.ClassType().FindProperty(colonne);
    if (propriete == nullptr) {
        throw EGestionPlanServer("La table " + row.SQLTableName() + " n'a pas de colonne " + colonne,
                                 kErreurPlanInconnu);
    }
    propriete->SetValue(row, Value(valeur));
}

} // namespace

// Runs the three preparations one after the other, and an exception in one prevents the next.
// Without DropBefore the copies already present stay as they are and only missing accounts are
// added. p may be null: sub is then empty and null is handed down in its place.
void TGestionPlanServer::PrepareAllPlans(session::TContexteComptableCustom& aContexte, bool DropBefore,
                                         foundation::TProgress* p)
{
    Journal(foundation::TSynLogInfo::sllEnter,
            "TGestionPlanServer.PrepareAllPlans Exercice=" + std::to_string(aContexte.GetExerciceID()) +
                " DropBefore=" + Oui(DropBefore));
    std::unique_ptr<foundation::TProgress> sub;
    if (p != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(p, 3, "Préparation du plan officiel de l'utilisateur");
    }
    Internal_PreparePlanOfficielUser(aContexte, DropBefore, sub.get());
    foundation::Next(sub.get(), "Préparation du plan Interne de l'utilisateur");
    Internal_PreparePlanInterneUser(aContexte, DropBefore, sub.get());
    foundation::Next(sub.get(), "Préparation du plan Analytique de l'utilisateur");
    Internal_PreparePlanAnalytiqueUser(aContexte, DropBefore, sub.get());
    foundation::Next(sub.get());
}

void TGestionPlanServer::Internal_PreparePlanOfficielUser(session::TContexteComptableCustom& aContexte,
                                                          bool DropBefore, foundation::TProgress* p)
{
    Journal(foundation::TSynLogInfo::sllEnter,
            "TGestionPlanServer.Internal_PreparePlanOfficielUser Exercice=" +
                std::to_string(aContexte.GetExerciceID()) + " DropBefore=" + Oui(DropBefore));
    // the copy's clause whatever chart table the caller's context reads
    session::TContexteComptableSimple copie(aContexte.GetUtilisateurID(), aContexte.GetSecteurID(),
                                            aContexte.GetExerciceID());
    const std::string whereDest = copie.GetPlanComptableOfficielWhere(false);
    // Once the copies are gone, PreparePlanUser finds no number present and recreates them all.
    // This is how existing copies are refreshed here, as that method does not update them.
    if (DropBefore) {
        EffaceOu(FSQLRest, data::TSQLPlanComptableOfficielUser::StaticClass(), whereDest);
    }
    const data::TID secteur = aContexte.GetSecteurID();
    std::string whereSource = "(Exercice=" + session::InlineValue(aContexte.GetExerciceID()) + ")";
    // In sector 3 the source keeps the accounts with no sector, those with 0 and those with 3. In
    // sector 1 there is no filter, and the year's accounts are copied whatever their sector.
    if (secteur > 1) {
        whereSource +=
            " and ((Secteur is null) or (Secteur=0) or (Secteur=" + session::InlineValue(secteur) + "))";
    }
    PreparePlanUser(aContexte, data::TSQLPlanComptableOfficiel::StaticClass(), p, whereDest, whereSource,
                    data::TSQLPlanComptableOfficielUser::StaticClass());
}

void TGestionPlanServer::Internal_PreparePlanInterneUser(session::TContexteComptableCustom& aContexte,
                                                         bool DropBefore, foundation::TProgress* p)
{
    Journal(foundation::TSynLogInfo::sllEnter,
            "TGestionPlanServer.Internal_PreparePlanInterneUser Exercice=" +
                std::to_string(aContexte.GetExerciceID()) + " DropBefore=" + Oui(DropBefore));
    session::TContexteComptableSimple copie(aContexte.GetUtilisateurID(), aContexte.GetSecteurID(),
                                            aContexte.GetExerciceID());
    const std::string whereDest = copie.GetPlanComptableInterneWhere(false);
    if (DropBefore) {
        EffaceOu(FSQLRest, data::TSQLPlanComptableInterneUser::StaticClass(), whereDest);
    }
    // The internal chart is filtered on the fiscal year alone, so the copy does not depend on the
    // sector for its choice of accounts.
    PreparePlanUser(aContexte, data::TSQLPlanComptableInterne::StaticClass(), p, whereDest,
                    aContexte.GetWhereClause({session::TContexteWhereClause::wcExercice}),
                    data::TSQLPlanComptableInterneUser::StaticClass());
}

void TGestionPlanServer::Internal_PreparePlanAnalytiqueUser(session::TContexteComptableCustom& aContexte,
                                                            bool DropBefore, foundation::TProgress* p)
{
    Journal(foundation::TSynLogInfo::sllEnter,
            "TGestionPlanServer.Internal_PreparePlanAnalytiqueUser Exercice=" +
                std::to_string(aContexte.GetExerciceID()) + " DropBefore=" + Oui(DropBefore));
    const std::string whereSource = aContexte.GetWhereClause({session::TContexteWhereClause::wcExercice});
    for (const auto plan :
         {session::TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU, session::TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM,
          session::TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR}) {
        const auto& copie = session::TContexteComptableCustom::GetPlanAnalytiqueUser(plan);
        const std::string whereDest = aContexte.GetPlanAnalytiqueWhere(plan);
        if (DropBefore) {
            EffaceOu(FSQLRest, copie, whereDest);
        }
        PreparePlanUser(aContexte, session::TContexteComptableCustom::GetPlanAnalytiqueGlobal(plan), p,
                        whereDest, whereSource, copie);
    }
}

// Adds to the destination the source accounts whose number it lacks, for the context's user and
// sector; existing copies are neither changed nor removed, so a second run on the same chart finds
// nothing to add. The same code serves the official, internal and analytic charts, which is why
// columns are reached through class descriptors.
void TGestionPlanServer::PreparePlanUser(session::TContexteComptableCustom& aContexte,
                                         const data::ClassDescriptor& aSource, foundation::TProgress* p,
                                         const std::string& aWhereDest, const std::string& aWhereSource,
                                         const data::ClassDescriptor& aDest)
{
    Journal(foundation::TSynLogInfo::sllEnter,
            "TGestionPlanServer.PreparePlanUser Exercice=" + std::to_string(aContexte.GetExerciceID()) +
                " TableSource=" + NomTable(aSource) + " TableDest=" + NomTable(aDest) +
                " WhereSource=" + aWhereSource + " WhereDest=" + aWhereDest);
    if (aContexte.GetUtilisateurID() == -1) {
        return;
    }
    const bool analytique = aSource.InheritsFrom(data::TSQLPlanAnalytiqueBase::StaticClass());
    // The sort by Ordre is what lets IdSoldes find the nearest account before. Analytic charts are
    // read without it.
    const std::string whereSource = analytique ? aWhereSource : aWhereSource + " ORDER BY Ordre";
    Journal(foundation::TSynLogInfo::sllInfo,
            "Preparation requette sur \"" + NomTable(aSource) + "\"  Condition=\"" + whereSource + "\"");
    try {
        const auto sources = FSQLRest.RetrieveList(aSource, whereSource, {});
        std::vector<std::string> presents;
        // Only the numbers are needed to spot what is missing. They are kept as text and sorted,
        // because binary_search below gives right answers only on a sorted range.
        for (const auto& row : FSQLRest.RetrieveList(aDest, aWhereDest, {}, "ID,Numero")) {
            presents.push_back(row->ClassType().FindProperty("Numero")->GetValue(*row).ToText());
        }
        std::sort(presents.begin(), presents.end());
        const bool officiel = aDest.InheritsFrom(data::TSQLPlanComptableOfficiel::StaticClass());
        data::TSQLBatch batch(FSQLRest, aDest, data::BatchTransactionParLigne(FSQLRest, 5000));
        IdSoldes idSoldes;
        for (const auto& source : sources) {
            // Each source account is retained, even one already copied. Were the skipped ones left
            // out, a new sub-account under an existing 601 would receive the lines of some earlier
            // account.
            if (officiel) {
                idSoldes.Retient(static_cast<const data::TSQLPlanComptableOfficiel&>(*source));
            }
            const std::string numero = source->ClassType().FindProperty("Numero")->GetValue(*source).ToText();
            if (!std::binary_search(presents.begin(), presents.end(), numero)) {
                auto copie = data::TSQLRecord::CreateOf(aDest);
                // ID, user and sector are set after the copy, so that a value carried over from
                // the shared account is replaced: an account of sector 0 becomes a copy for the
                // context's sector.
                CopieColonnes(*source, *copie);
                copie->ID = 0;
                SetId(*copie, "Utilisateur", aContexte.GetUtilisateurID());
                SetId(*copie, "Secteur", aContexte.GetSecteurID());
                if (officiel) {
                    idSoldes.Donne(static_cast<data::TSQLPlanComptableOfficiel&>(*copie));
                }
                batch.Add(*copie);
                Journal(foundation::TSynLogInfo::sllInfo, "Compte " + numero + "  AJOUTE dans le plan user");
            }
            foundation::Next(p);
        }
        if (batch.Count() > 0) {
            data::TContexteErreurSystem contexte;
            contexte.Utilisateur = aContexte.GetUserName();
            contexte.Exercice = aContexte.GetExerciceID();
            contexte.Secteur = aContexte.GetSecteurID();
            // A batch that fails is turned into an exception, so that the caller does not go on
            // with an incomplete copy. Being thrown inside the try, it is also logged by the catch
            // below.
            if (!data::BatchSendAvecPisteAudit(FSQLRest, Signer(), contexte, batch,
                                               "[TGestionPlanServer.PreparePlanUser]")) {
                throw EGestionPlanServer(
                    "Le plan " + NomTable(aDest) + " de l'utilisateur n'a pu être préparé", kErreurEnvoiLot);
            }
        }
    } catch (const std::exception& e) {
        // written where the support looks, and still the caller's to handle
        Journal(foundation::TSynLogInfo::sllError,
                std::string("TGestionPlanServer.PreparePlanUser Globale - Exception ") + e.what());
        throw;
    }
}

void TGestionPlanServer::UpdateComptesTSQLPLanCompteOfficielUser(session::TContexteComptableCustom& Contexte,
                                                                 foundation::TProgress* aP)
{
    std::unique_ptr<foundation::TProgress> sub;
    if (aP != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(aP, 4, {});
    }
    TManageComptesUsers comptes(FSQLRest, sub.get(), Contexte);
    foundation::Next(sub.get());
    comptes.PropagePlanComptableOfficiel(sub.get());
    foundation::Next(sub.get(), "Envoi des données au serveur");
    foundation::Next(sub.get(), "Mise à jour de l'arborescence du plan");
    // Must follow the propagation: each user and sector has its own tree, which has to be rebuilt
    // with the accounts the propagation has just changed.
    UpdatePlanAllUserOrdreNiveau(data::TSQLPlanComptableOfficielUser::StaticClass(), Contexte.GetExerciceID(),
                                 sub.get());
    foundation::Next(sub.get());
}

void TGestionPlanServer::UpdateComptesTSQLPlanCompteInterneUser(session::TContexteComptableCustom& Contexte,
                                                                foundation::TProgress* aP)
{
    Journal(foundation::TSynLogInfo::sllEnter, "TGestionPlanServer.UpdateComptesTSQLPlanCompteInterneUser");
    TManageComptesUsers comptes(FSQLRest, nullptr, Contexte);
    std::unique_ptr<foundation::TProgress> sub;
    if (aP != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(aP, 3, "Mise à jour du plan interne");
    }
    comptes.UpdatePlanComptableInterne(sub.get());
    foundation::Next(sub.get(), "Envoi des données au serveur");
    foundation::Next(sub.get(), "Mise à jour de l'arborescence du plan");
    UpdatePlanAllUserOrdreNiveau(data::TSQLPlanComptableInterneUser::StaticClass(), Contexte.GetExerciceID(),
                                 sub.get());
    foundation::Next(sub.get());
}

// Propagates the account whatever its class, then reorders the copies of the chart it belongs to;
// an account of another class is propagated without reordering. The reordering covers all users
// and sectors of the year, so adding many accounts one by one repeats it each time.
void TGestionPlanServer::AddCompte_Users(const data::TSQLPlanComptableCustom& aCompte,
                                         session::TContexteComptableCustom& Contexte)
{
    Journal(foundation::TSynLogInfo::sllEnter, "TGestionPlanServer.AddCompte_Users");
    TManageComptesUsers comptes(FSQLRest, nullptr, Contexte);
    comptes.PropageCompte(aCompte);
    if (aCompte.InheritsFrom(data::TSQLPlanComptableOfficiel::StaticClass())) {
        UpdatePlanAllUserOrdreNiveau(data::TSQLPlanComptableOfficielUser::StaticClass(),
                                     Contexte.GetExerciceID(), nullptr);
    } else if (aCompte.InheritsFrom(data::TSQLPlanComptableInterne::StaticClass())) {
        UpdatePlanAllUserOrdreNiveau(data::TSQLPlanComptableInterneUser::StaticClass(),
                                     Contexte.GetExerciceID(), nullptr);
    }
}

// Counts the user's copies for the year in all sectors together, so copies in a single sector are
// enough for true. A count that comes back empty is read as 0.
bool TGestionPlanServer::ExistePlanComptableUser(data::TSQLRest& FSQLRest, data::TID UtilisateurID,
                                                 data::TID ExerciceID)
{
    const auto& table = data::TSQLPlanComptableOfficielUser::StaticClass();
    const auto nombre =
        FSQLRest.OneFieldValue("SELECT count(*) FROM " + NomTable(table) +
                               " WHERE (Utilisateur = " + session::InlineValue(UtilisateurID) +
                               ") AND (Exercice = " + session::InlineValue(ExerciceID) + ")");
    const std::int64_t total = nombre ? nombre->ToInt64Or(0) : 0;
    if (total == 0) {
        Journal(foundation::TSynLogInfo::sllWarning,
                "TGestionPlanServer.ExistePlanComptableUser " + NomTable(table) +
                    " non trouvé pour Utilisateur n° " + std::to_string(UtilisateurID) + "  pour Exercice " +
                    std::to_string(ExerciceID));
    }
    return total > 0;
}

// Queues the deletions and the additions together and sends them at the end. Each account is
// copied once per user and sector: 2 users, 3 sectors and 100 accounts make 600 additions. Unlike
// PreparePlanUser, it does not compare numbers, as the users' old copies for the year are deleted
// first, whatever their sector.
void TGestionPlanServer::EffaceEtRecontruitPlanOfficielUser(data::TSQLRest& RestClient,
                                                            const std::vector<data::TID>& ListeUtilisateurID,
                                                            data::TID Exercice)
{
    const auto& copies = data::TSQLPlanComptableOfficielUser::StaticClass();
    // One batch without automatic commits: the server (or the local store) runs it as one
    // transaction, so a failure keeps the copies as they were on either kind of base.
    data::TSQLBatch batch(RestClient, copies);
    for (const data::TID utilisateur : ListeUtilisateurID) {
        for (const auto& ancienne : RestClient.RetrieveList(copies, "(Exercice=?) and (Utilisateur=?)",
                                                            {Value(Exercice), Value(utilisateur)}, "ID")) {
            batch.Delete(ancienne->ID);
        }
    }
    const auto comptes = RestClient.RetrieveRows<data::TSQLPlanComptableOfficiel>(
        "(Exercice=?) ORDER BY Ordre", {Value(Exercice)});
    const auto secteurs = Identifiants(RestClient, data::TSQLSecteur::StaticClass());
    IdSoldes idSoldes;
    for (const auto& compte : comptes) {
        // Runs once per shared account and before its copies are made, so that a terminal account
        // with lines of its own passes on those and not the ones of the account before.
        idSoldes.Retient(compte);
        data::TSQLPlanComptableOfficielUser copie;
        CopieColonnes(compte, copie);
        for (const data::TID utilisateur : ListeUtilisateurID) {
            for (const data::TID secteur : secteurs) {
                // The same object serves for each user and sector, so ID returns to 0 at each turn
                // and the two keys are set again before Add.
                copie.ID = 0;
                copie.Utilisateur.value = utilisateur;
                copie.Secteur.value = secteur;
                idSoldes.Donne(copie);
                batch.Add(copie);
            }
        }
    }
    RestClient.BatchSend(batch);
}

// Rebuilds one tree per pair of user and sector: 4 users and 3 sectors make 12. aPlan must be an
// official or internal chart, otherwise ReconstruitArbreUser raises an exception on the first
// pair.
void TGestionPlanServer::UpdatePlanAllUserOrdreNiveau(const data::ClassDescriptor& aPlan,
                                                      data::TID ExerciceID, foundation::TProgress* aP)
{
    Journal(foundation::TSynLogInfo::sllEnter, "TGestionPlanServer.UpdatePlanAllUserOrdreNiveau");
    session::TContexteComptableSimple contexte(0, 0, ExerciceID);
    const auto secteurs = Identifiants(FSQLRest, data::TSQLSecteur::StaticClass());
    const auto utilisateurs = Identifiants(FSQLRest, data::TSQLUtilisateurBase::StaticClass());
    for (std::size_t i = 0; i < utilisateurs.size(); ++i) {
        for (const data::TID secteur : secteurs) {
            contexte.SetUtilisateurID(utilisateurs[i]);
            contexte.SetSecteurID(secteur);
            ReconstruitArbreUser(aPlan, contexte);
        }
        // The progress follows the index, from 0 of 3 to 3 of 3 with 4 users. With a single user
        // the maximum would be 0, so nothing is reported.
        if (aP != nullptr && utilisateurs.size() > 1) {
            aP->SetValues(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(utilisateurs.size() - 1),
                          aP->Msg());
        }
    }
}

// Picks the chart by class, so that a table derived from the official or internal chart, such as
// the users' copies, follows the same branch. The clause taken from the context limits the rebuild
// to its user, sector and year.
void TGestionPlanServer::ReconstruitArbreUser(const data::ClassDescriptor& aPlan,
                                              session::TContexteComptableCustom& aCtxt)
{
    // the caller's context keeps the chart tables it reads
    session::TContexteComptableSimple contexte(aCtxt.GetUtilisateurID(), aCtxt.GetSecteurID(),
                                               aCtxt.GetExerciceID());
    if (aPlan.InheritsFrom(data::TSQLPlanComptableOfficiel::StaticClass())) {
        // The table is set before the clause is asked for, as the clause depends on the chart
        // table the context reads.
        contexte.SetPlanComptableOfficiel(aPlan);
        ReconstruitArbre(aPlan, contexte.GetPlanComptableOfficielWhere(false));
    } else if (aPlan.InheritsFrom(data::TSQLPlanComptableInterne::StaticClass())) {
        contexte.SetPlanComptableInterne(aPlan);
        ReconstruitArbre(aPlan, contexte.GetPlanComptableInterneWhere(false));
    } else {
        throw EGestionPlanServer("ReconstruitArbreUser : le plan " + NomTable(aPlan) +
                                     " n'est ni le plan officiel ni le plan interne",
                                 kErreurPlanInconnu);
    }
}

} // namespace ardela::accounting
