/*
 * Carries accounts of the shared charts into the copies that users hold per sector, for one fiscal
 * year. The constructor reads the users, their authorised sectors and which chart copies exist
 * into a map, and later calls rely on that snapshot. An update call selects the shared rows by
 * their stamp, then passes each one through PropageListe and PropageCompte to the method for one
 * copy, which updates, adds or, for official accounts only, deletes a row. A chart copy created
 * after construction is therefore not served until a new object is built.
 */
#include "accounting/charts/manage_comptes_users.h"

#include "accounting/charts/copie_colonnes.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/numero_compte.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"

namespace ardela::accounting {

namespace {

using foundation::Value;

// Writes nothing when there is no log manager, so callers need no check of their own.
void JournalEntree(const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllEnter, texte);
    }
}

// The condition goes into the SQL as it stands, with no bound parameters, so the caller must pass
// a complete clause with its values already inlined. A query that returns no value counts as 0.
std::int64_t Compte(data::TSQLRest& rest, const data::ClassDescriptor& table, const std::string& where)
{
    const auto nombre = rest.OneFieldValue("SELECT count(*) FROM " + data::TSQLRecord::SQLTableNameOf(table) +
                                           " WHERE " + where);
    return nombre ? nombre->ToInt64Or(0) : 0;
}

std::string ClauseAnnee(data::TID exercice)
{
    return "(Exercice=" + session::InlineValue(exercice) + ")";
}

// A new copy of the account for that user, sector and year.
template <class TCopie, class TCompte>
void AjouteCopie(data::TSQLRest& rest, const TCompte& aCompte, data::TID U, data::TID S, data::TID exercice)
{
    TCopie nouvelle;
    CopieColonnes(aCompte, nouvelle);
    // The key fields are set after the column copy, so they win over whatever it brought along. ID
    // 0 marks a row to be added, not the shared account's own row.
    nouvelle.ID = 0;
    nouvelle.Numero = aCompte.Numero;
    nouvelle.Utilisateur.value = U;
    nouvelle.Exercice.value = exercice;
    nouvelle.Secteur.value = S;
    rest.Add(nouvelle);
}

} // namespace

TManageComptesUsers::TManageComptesUsers(data::TSQLRest& SQLRest, foundation::TProgress* p,
                                         session::TContexteComptableCustom& aCtxt)
    : FSQLRest(SQLRest), FExercice(aCtxt.GetExerciceID()),
      FtypeBase(static_cast<int>(data::TSQLConfig::getTypeBaseFromRest(SQLRest)))
{
    // FExercice must already be set here, because the load counts the copies of that year.
    ChargeUtilisateurs(p);
}

// A user without any authorised sector still gets an entry, with an empty list, which the
// propagation passes over.
void TManageComptesUsers::ChargeUtilisateurs(foundation::TProgress* p)
{
    FUtilisateurs.clear();
    for (const auto& row :
         FSQLRest.RetrieveList(data::TSQLUtilisateurBase::StaticClass(), "(1=1) ORDER BY ID", {}, "ID")) {
        session::TContexteUtilisateur utilisateur(&FSQLRest, row->ID, true);
        TSecteursDynArray secteurs;
        for (const data::TID secteur : utilisateur.GetSecteurIDAutorise()) {
            session::TContexteComptableSimple contexte(row->ID, secteur, FExercice);
            // One row is enough for a chart to count as present. With 0 official rows and 250
            // internal ones the entry is {secteur, false, true}, and later only internal accounts
            // reach that copy.
            secteurs.push_back({secteur,
                                Compte(FSQLRest, data::TSQLPlanComptableOfficielUser::StaticClass(),
                                       contexte.GetPlanComptableOfficielWhere(false)) > 0,
                                Compte(FSQLRest, data::TSQLPlanComptableInterneUser::StaticClass(),
                                       contexte.GetPlanComptableInterneWhere(false)) > 0});
        }
        FUtilisateurs.emplace(row->ID, std::move(secteurs));
        foundation::Next(p);
    }
}

// The dynamic type of the account picks the chart; an account of neither type does nothing. The
// presence flags are tested only here: the two methods below, when called directly, would add a
// row to a copy that had none.
void TManageComptesUsers::PropageCompte(const data::TSQLPlanComptableCustom& aCompte)
{
    const auto* officiel = dynamic_cast<const data::TSQLPlanComptableOfficiel*>(&aCompte);
    const auto* interne = dynamic_cast<const data::TSQLPlanComptableInterne*>(&aCompte);
    for (const auto& [utilisateur, secteurs] : FUtilisateurs) {
        for (const auto& secteur : secteurs) {
            if (officiel != nullptr && secteur.PlanOfficielPresent) {
                PropageCompteOfficielUser(*officiel, secteur.Secteur, utilisateur);
            } else if (interne != nullptr && secteur.PlanInternePresent) {
                PropageCompteInterneUser(*interne, secteur.Secteur, utilisateur);
            }
        }
    }
}

void TManageComptesUsers::PropageCompteOfficielUser(const data::TSQLPlanComptableOfficiel& aCompte,
                                                    data::TID S, data::TID U)
{
    session::TContexteComptableSimple contexte(U, S, FExercice);
    data::TSQLPlanComptableOfficielUser copie;
    const bool existe = FSQLRest.Retrieve("numero = ? AND " + contexte.GetPlanComptableOfficielWhere(false),
                                          {Value(aCompte.Numero)}, copie);
    // An account no longer than the official width belongs to every copy. A longer one belongs
    // where its sector is 0, is S, or where S is 1. If the width were 6, "40100012" of sector 7
    // would go to the copies of sectors 7 and 1 only.
    const bool appartient =
        aCompte.Numero.size() <= static_cast<std::size_t>(foundation::TailleCompteOfficiel(FtypeBase)) ||
        aCompte.Secteur.value == 0 || aCompte.Secteur.value == S || S == 1;
    if (!appartient) {
        // This covers an account whose sector has changed: moved from 3 to 5, it is deleted from
        // the copy of sector 3 and added to that of sector 5.
        if (existe) {
            FSQLRest.Delete(data::TSQLPlanComptableOfficielUser::StaticClass(), copie.ID);
        }
        return;
    }
    if (existe) {
        copie.UpdateFromOfficiel(aCompte);
        // Set after the update, so that the row stays in the copy of S even when the shared
        // account has sector 0 or another one.
        copie.Secteur.value = S;
        FSQLRest.Update(copie);
        return;
    }
    AjouteCopie<data::TSQLPlanComptableOfficielUser>(FSQLRest, aCompte, U, S, FExercice);
}

// Unlike the official chart, there is no test on the account's own sector: the row is updated if
// its number is found in the copy, and added otherwise.
void TManageComptesUsers::PropageCompteInterneUser(const data::TSQLPlanComptableInterne& aCompte, data::TID S,
                                                   data::TID U)
{
    session::TContexteComptableSimple contexte(U, S, FExercice);
    data::TSQLPlanComptableInterneUser copie;
    if (FSQLRest.Retrieve("numero = ? AND " + contexte.GetPlanComptableInterneWhere(false),
                          {Value(aCompte.Numero)}, copie)) {
        copie.UpdateFromOfficiel(aCompte);
        copie.Secteur.value = S;
        FSQLRest.Update(copie);
        return;
    }
    AjouteCopie<data::TSQLPlanComptableInterneUser>(FSQLRest, aCompte, U, S, FExercice);
}

std::vector<std::unique_ptr<data::TSQLRecord>>
TManageComptesUsers::ComptesModifies(const data::ClassDescriptor& aPlan, const data::ClassDescriptor& aCopie)
{
    // The maximum is taken over the copies of all users and sectors of the year together, not copy
    // by copy.
    const auto plusRecent =
        FSQLRest.OneFieldValue("SELECT max(Modified) FROM " + data::TSQLRecord::SQLTableNameOf(aCopie) +
                               " WHERE " + ClauseAnnee(FExercice));
    // the stamps are ISO 8601 texts: an empty copy takes every row
    const Value depuis = plusRecent && !plusRecent->IsNull() ? *plusRecent : Value(std::string());
    // The bound is inclusive, so a row stamped at the same instant as the newest copy row is sent
    // again. That makes no duplicate, since the propagation looks the number up first and updates
    // the row it finds.
    return FSQLRest.RetrieveList(aPlan, "(Modified >= ?) AND " + ClauseAnnee(FExercice), {depuis});
}

// The rows must come from one of the shared chart tables, because the static_cast below is not
// checked at run time.
void TManageComptesUsers::PropageListe(const std::vector<std::unique_ptr<data::TSQLRecord>>& aComptes,
                                       foundation::TProgress* aP)
{
    if (aComptes.empty()) {
        return;
    }
    std::unique_ptr<foundation::TProgress> sub;
    if (aP != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(aP, static_cast<std::uint32_t>(aComptes.size()), {});
    }
    for (const auto& compte : aComptes) {
        // A row without an ID is not sent, but it still advances the progress, which was sized on
        // the whole list.
        if (compte->ID != 0) {
            PropageCompte(static_cast<const data::TSQLPlanComptableCustom&>(*compte));
        }
        foundation::Next(sub.get());
    }
}

void TManageComptesUsers::UpdatePlanComptableInterne(foundation::TProgress* aP)
{
    JournalEntree("TManageComptesUsers.UpdatePlanComptableInterne");
    // The list is complete before the first copy is written, so the stamps of the new writes
    // cannot shift the selection.
    PropageListe(ComptesModifies(data::TSQLPlanComptableInterne::StaticClass(),
                                 data::TSQLPlanComptableInterneUser::StaticClass()),
                 aP);
}

void TManageComptesUsers::PropagePlanComptableOfficiel(foundation::TProgress* aP)
{
    PropageListe(ComptesModifies(data::TSQLPlanComptableOfficiel::StaticClass(),
                                 data::TSQLPlanComptableOfficielUser::StaticClass()),
                 aP);
}

} // namespace ardela::accounting
