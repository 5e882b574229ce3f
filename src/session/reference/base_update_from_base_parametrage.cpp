/*
 * Refreshes a member base from the reference base: keyword pairs, official and internal charts,
 * and the default analytic accounts. Update builds one object on the two bases, opens a nested
 * table change for each table of TablesModifiees, and runs the imports inside the innermost one:
 * the keywords once, then the three charts for each fiscal year. The chart steps work through the
 * chart server under the system user's context and leave a closed year alone. Two flags gather on
 * the object whether a chart changed, and reach the caller only once the whole change has
 * succeeded.
 */
#include "session/reference/base_update_from_base_parametrage.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_comptable.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "session/reference/table_transfer.h"

#include <functional>
#include <map>
#include <memory>

namespace ardela::session {

namespace {

using data::TID;
using foundation::Value;

constexpr const char* kUtilisateurSysteme = "ArDeLa - Système";

foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TBaseUpdateFromBaseParametrage." + operation};
}

std::string TableDe(const foundation::ClassDescriptor& classe)
{
    return data::TSQLRecord::SQLTableNameOf(classe);
}

// Raises instead of answering null because the constructor binds a reference to the result: the
// member base has to be connected before a refresh object is made.
data::TSQLRest& RestDe(data::TQDConnection& connection)
{
    auto* rest = connection.RestClient();
    if (rest == nullptr) {
        throw ETableTransfer("La base " + connection.DBName() + " n'est pas connectée");
    }
    return *rest;
}

// The context of the system user in a fiscal year: sector 1, no user.
std::unique_ptr<TContexteComptableSimple> ContexteSysteme(TID exercice)
{
    auto contexte = std::make_unique<TContexteComptableSimple>(-1, 1, exercice);
    contexte->SetUserName(kUtilisateurSysteme);
    return contexte;
}

// The analytic account "9999" of a fiscal year in the chart and in every user's copy.
template <class Plan, class PlanUser>
void CompteAnalytiqueParDefaut(data::TSQLRest& rest, TID exercice, const std::vector<TID>& utilisateurs)
{
    // Works on the base class of the chart row and of the users' copies, so both get the same
    // number, label, year and visibility; what only a copy has is set after the call.
    const auto remplit = [&](data::TSQLPlanAnalytiqueBase& compte) {
        compte.Numero = "9999";
        compte.Intitule = "Compte analytique par défaut";
        compte.Exercice.value = exercice;
        compte.Visible = true;
    };
    Plan compte;
    // An account found by number and year is left as it is, even with another label, so running
    // the refresh again adds no second "9999".
    if (!rest.Retrieve("(Numero=?) and (Exercice=?)", {Value("9999"), Value(exercice)}, compte)) {
        remplit(compte);
        rest.Add(compte);
    }
    // The copies are looked up one by one, whether or not the chart row was just added: a user
    // created since the last refresh gets a copy although the account itself was already there.
    for (const TID utilisateur : utilisateurs) {
        PlanUser copie;
        if (rest.Retrieve("(Numero=?) and (Exercice=?) and (Utilisateur=?)",
                          {Value("9999"), Value(exercice), Value(utilisateur)}, copie)) {
            continue;
        }
        remplit(copie);
        copie.Utilisateur.value = utilisateur;
        copie.Secteur.value = 1;
        rest.Add(copie);
    }
}

// The tables that the refresh writes, which its one change covers.
const std::vector<const foundation::ClassDescriptor*>& TablesModifiees()
{
    // A table that a new step of the refresh writes has to join this list, or a failure would
    // leave its rows half changed while the others go back.
    static const std::vector<const foundation::ClassDescriptor*> tables = {
        &data::TSQLListemotsclefs::StaticClass(),
        &data::TSQLPlanComptableOfficiel::StaticClass(),
        &data::TSQLPlanComptableOfficielUser::StaticClass(),
        &data::TSQLPlanComptableInterne::StaticClass(),
        &data::TSQLPlanComptableInterneUser::StaticClass(),
        &data::TSQLPlanAnalytique1::StaticClass(),
        &data::TSQLPlanAnalytique2::StaticClass(),
        &data::TSQLPlanAnalytique3::StaticClass(),
        &data::TSQLPlanAnalytique1User::StaticClass(),
        &data::TSQLPlanAnalytique2User::StaticClass(),
        &data::TSQLPlanAnalytique3User::StaticClass()};
    return tables;
}

// Runs the work so that a failure leaves every table of the list as it was.
void CommeUnSeulChangement(data::TQDConnection& base, std::size_t index, const std::function<void()>& travail)
{
    // Recursion nests one change per table: indexes 0 to 10 each wrap the next table, and index
    // 11, the size of the list, runs the work. An exception from the work thus passes through all
    // eleven changes on its way out.
    const auto& tables = TablesModifiees();
    if (index == tables.size()) {
        travail();
        return;
    }
    RunAsOneTableChange(base, TableDe(*tables[index]),
                        [&] { CommeUnSeulChangement(base, index + 1, travail); });
}

} // namespace

// Joins the three tables in memory: words and pairs are read whole into maps by ID, then each link
// row is resolved through them, which takes three reads however many links there are.
std::vector<data::TSQLListemotsclefs> ListeMotsClefsReference(data::TSQLRest& bp, std::int64_t typeBase)
{
    std::map<TID, TSQLMots> mots;
    for (auto& mot : bp.RetrieveRows<TSQLMots>("", {})) {
        mots.emplace(mot.ID, std::move(mot));
    }
    std::map<TID, TSQLCoupleMot> couples;
    for (auto& couple : bp.RetrieveRows<TSQLCoupleMot>("", {})) {
        couples.emplace(couple.ID, std::move(couple));
    }
    std::vector<data::TSQLListemotsclefs> liste;
    // A link whose base type is 0 or null is generic and is taken for any base type, next to those
    // of the type asked.
    for (const auto& lien : bp.RetrieveRows<TSQLLienMot>(
             "(IdTypeBase=?) or (IdTypeBase=0) or (IdTypeBase is null)", {Value(typeBase)})) {
        const auto couple = couples.find(lien.IdCoupleMot);
        // A link to a pair that is gone, or a pair with one of its words gone, gives no line, so
        // the list can be shorter than the links read.
        if (couple == couples.end()) {
            continue;
        }
        const auto mot1 = mots.find(couple->second.IdMot1);
        const auto mot2 = mots.find(couple->second.IdMot2);
        if (mot1 == mots.end() || mot2 == mots.end()) {
            continue;
        }
        data::TSQLListemotsclefs ligne;
        ligne.Mot1 = mot1->second.Mot;
        ligne.Mot2 = mot2->second.Mot;
        // The line has one sort key, taken from the first word; that of the second word is not
        // carried over.
        ligne.Mottri1 = mot1->second.MotTri;
        ligne.NumeroPlanOfficiel = lien.NumeroPlanOfficiel;
        // ImportListeMotsClefs counts and deletes the rows with Perso above 0, so this mark is
        // what lets the next refresh find and replace these lines.
        ligne.Perso = 1;
        liste.push_back(std::move(ligne));
    }
    return liste;
}

// The members are initialised in the order the class declares them, and reading the base type uses
// FSQLBase, so FTypeBase has to stay declared after it. A configuration value that gives no
// integer makes the base type -1.
TBaseUpdateFromBaseParametrage::TBaseUpdateFromBaseParametrage(data::TQDConnection& base,
                                                               data::TSQLRest& baseParam,
                                                               data::ISignatureService& signer,
                                                               IGestionPlanServerEx& plans)
    : FBase(base), FSQLBase(RestDe(base)), FSQLBaseParam(baseParam), FSigner(signer), FPlans(plans),
      FTypeBase(
          static_cast<int>(TInfoConfig::GetValeur(FSQLBase, signer, "Base_TypeBase", 0, 0, {}).ToInt64Or(-1)))
{}

bool TBaseUpdateFromBaseParametrage::Update(data::TQDConnection& base, data::TSQLRest& baseParam,
                                            data::ISignatureService& signer, IGestionPlanServerEx& plans,
                                            bool& PlanComptableOfficielModified,
                                            bool& PlanComptableInterneModified, TID exercice)
{
    const auto trace = Trace("Update");
    // Built before the table changes open, so a base that is not connected raises here with
    // nothing started.
    TBaseUpdateFromBaseParametrage miseAJour(base, baseParam, signer, plans);
    CommeUnSeulChangement(base, 0, [&] {
        miseAJour.ImportListeMotsClefs();
        miseAJour.ImportTablesFormat();
        // A year number the base does not have gives an empty list: the keywords are still
        // refreshed and no chart is touched.
        const auto exercices = exercice != 0
                                   ? RestDe(base).RetrieveRows<data::TSQLExercices>("ID=?", {Value(exercice)})
                                   : RestDe(base).RetrieveRows<data::TSQLExercices>("", {});
        for (const auto& annee : exercices) {
            miseAJour.MAJPlanOfficiel(annee.ID, false);
            miseAJour.MAJPlanInterne(annee.ID);
            miseAJour.MAJPlanAnalytiques(annee.ID);
        }
    });
    // Reached only when the change went through; after an exception the caller's two variables
    // keep the values they had.
    PlanComptableOfficielModified = miseAJour.FPlanComptableOfficielModified;
    PlanComptableInterneModified = miseAJour.FPlanComptableInterneModified;
    return true;
}

void TBaseUpdateFromBaseParametrage::Message(const std::string& texte)
{
    data::PisteAuditPostMessageSystem(FSQLBase, FSigner, texte, 0);
}

// A year that is not found answers false, like an open one. Update passes only the IDs of years it
// has just read.
bool TBaseUpdateFromBaseParametrage::Cloture(TID exercice)
{
    data::TSQLExercices annee;
    return FSQLBase.Retrieve(exercice, annee) && annee.Cloturee;
}

void TBaseUpdateFromBaseParametrage::ImportListeMotsClefs()
{
    const auto trace = Trace("ImportListeMotsClefs");
    const std::string table = TableDe(data::TSQLListemotsclefs::StaticClass());
    // -1 stands for a count that could not be read, and forces the list to be written again.
    int compteBase = -1;
    try {
        compteBase = FBase.TableRecordCount(table, "(Perso>:p)", {Value(std::int64_t{0})});
    } catch (const foundation::Error&) {
        compteBase = -1;
    }
    const auto reference = ListeMotsClefsReference(FSQLBaseParam, FTypeBase);
    // Only the counts are compared: 120 rows against 120 leaves the list alone, 120 against 121
    // replaces it whole. The -1 is tested first because the cast would turn it into a huge number.
    if (compteBase != -1 && static_cast<std::size_t>(compteBase) == reference.size()) {
        return;
    }
    // Rows whose Perso is not above 0 stay. Between this delete and the last add the list is
    // incomplete, and it is the change opened by Update that brings the old rows back if an add
    // fails.
    FBase.ExecSQL("DELETE FROM " + table + " WHERE Perso>0", {});
    for (auto ligne : reference) {
        FSQLBase.Add(ligne);
    }
    Message("Mise à jour des mots clefs [TBaseUpdateFromBaseParametrage.ImportListeMotsClefs]");
}

void TBaseUpdateFromBaseParametrage::ImportTablesFormat()
{
    Message("Mise à jour des informations dans TableFormat");
}

void TBaseUpdateFromBaseParametrage::MAJPlanOfficiel(TID exercice, bool comptesPersoDepuisHistorique)
{
    const auto trace = Trace("MAJPlanOfficiel");
    if (Cloture(exercice)) {
        return;
    }
    Message("Début de la màj plan comptable Officiel [TBaseUpdateFromBaseParametrage.MAJPlanOfficiel]");
    const auto systeme = ContexteSysteme(exercice);
    auto& contexte = *systeme;
    // Only the rows of the base's own type are read here, whereas the internal chart also takes
    // those of type 0.
    for (const auto& reference : FSQLBaseParam.RetrieveRows<TSQLPlanOfficielComplet>(
             "(IdTypeBase=?)", {Value(std::int64_t{FTypeBase})})) {
        data::TSQLPlanComptableOfficiel compte;
        if (!FSQLBase.Retrieve("(Numero=?)and(Exercice=?)", {Value(reference.Numero), Value(exercice)},
                               compte)) {
            // The add is given just the number; the reference row itself is applied by the update
            // below, which therefore runs for new accounts as well as old ones.
            FPlans.AddCompteTSQLPlanComptableOfficiel(contexte, reference.Numero);
            FPlanComptableOfficielModified = true;
        }
        if (FPlans.UpdateCompteOffFromBPOfficiel(contexte, reference)) {
            FPlanComptableOfficielModified = true;
        }
    }
    // Comes before the users' copies are brought up to date. Update passes false, so this step
    // runs only for a direct caller.
    if (comptesPersoDepuisHistorique) {
        FPlans.AjouteComptePersoDepuisHistorique(contexte);
    }
    // Called once after the loop, when the official accounts have their final values, and even
    // when no account changed.
    FPlans.UpdateComptesTSQLPLanCompteOfficielUser(contexte);
    Message("Fin de la màj plan comptable Officiel sur exercice " + std::to_string(exercice) +
            " [TBaseUpdateFromBaseParametrage.MAJPlanOfficiel]");
}

void TBaseUpdateFromBaseParametrage::MAJPlanInterne(TID exercice)
{
    const auto trace = Trace("MAJPlanInterne");
    if (Cloture(exercice)) {
        return;
    }
    const auto systeme = ContexteSysteme(exercice);
    auto& contexte = *systeme;
    // Type 0 holds the internal accounts common to the base types; with a base type of 3, the rows
    // of types 3 and 0 are read.
    for (const auto& reference : FSQLBaseParam.RetrieveRows<TSQLPlanInterne>(
             "(IdTypeBase=?) OR (IdTypeBase=?)", {Value(std::int64_t{FTypeBase}), Value(std::int64_t{0})})) {
        data::TSQLPlanComptableInterne compte;
        if (!FSQLBase.Retrieve("(Numero=?)and(Exercice=?)", {Value(reference.Numero), Value(exercice)},
                               compte)) {
            FPlans.AddCompteTSQLPlanComptableInterne(contexte, reference.Numero, true);
            FPlanComptableInterneModified = true;
        }
        if (FPlans.UpdateCompteInterneFromBPInterne(contexte, reference)) {
            FPlanComptableInterneModified = true;
        }
    }
    // Has to follow the loop, since it carries into the users' copies what the loop changed.
    FPlans.UpdateComptesTSQLPlanCompteInterneUser(contexte);
    Message("Fin de la màj plan comptable Interne sur exercice " + std::to_string(exercice) +
            " [TBaseUpdateFromBaseParametrage.MAJPlanInterne]");
}

// Neither flag is set by this step: adding a default analytic account is not reported as a chart
// change.
void TBaseUpdateFromBaseParametrage::MAJPlanAnalytiques(TID exercice)
{
    if (Cloture(exercice)) {
        return;
    }
    // The users are read once, with their ID alone, and the same list serves the three analytic
    // charts.
    std::vector<TID> utilisateurs;
    for (const auto& utilisateur :
         FSQLBase.RetrieveList(data::TSQLUtilisateurBase::StaticClass(), "", {}, "ID")) {
        utilisateurs.push_back(utilisateur->ID);
    }
    CompteAnalytiqueParDefaut<data::TSQLPlanAnalytique1, data::TSQLPlanAnalytique1User>(FSQLBase, exercice,
                                                                                        utilisateurs);
    CompteAnalytiqueParDefaut<data::TSQLPlanAnalytique2, data::TSQLPlanAnalytique2User>(FSQLBase, exercice,
                                                                                        utilisateurs);
    CompteAnalytiqueParDefaut<data::TSQLPlanAnalytique3, data::TSQLPlanAnalytique3User>(FSQLBase, exercice,
                                                                                        utilisateurs);
}

} // namespace ardela::session
