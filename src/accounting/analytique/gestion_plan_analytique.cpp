/*
 * Maintains the analytic charts of an accounting base for one fiscal year: a shared table per
 * chart and, beside it, a table of copies per user and sector. Accounts are added through a cached
 * dataset, while the copies, the renumbering and the checks go through the REST store, so a
 * dataset is refreshed after the store has changed under it. Every change to a shared account has
 * to reach the copies too, either at once or through the later catch-up that compares modification
 * stamps. Methods that take an optional batch fill the caller's and leave the sending to it, or
 * else make and send their own.
 */
#include "accounting/analytique/gestion_plan_analytique.h"

#include "accounting/charts/copie_colonnes.h"
#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_query.h"
#include "data/datasets/edit_guard.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_model.h"
#include "data/signatures/sql_signed_record.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/reference_tables.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <optional>

namespace ardela::accounting {

namespace {

using data::ClassDescriptor;
using foundation::TPlanAnalytiques;
using foundation::Value;

// Passed to BatchTransactionParLigne for the batches made here; the renumbering batch does not use
// it, since it must hold as one transaction.
constexpr std::size_t kLignesParTransaction = 5000;
// These codes travel with EGestionPlanAnalytique, so that a caller can tell the failures apart
// without reading the French text.
constexpr int kErreurCompteIntrouvable = 1;
constexpr int kErreurNumeroInvalide = 2;
// The entries' analytic columns hold this many characters.
constexpr std::size_t kLongueurCodeMax = 17;
constexpr const char* kNumeroInvalide = "Le numéro de compte analytique doit compter de 1 à 17 caractères.";
constexpr int kErreurPeriodeCloturee = 3;
constexpr const char* kPeriodeCloturee =
    "Ce compte analytique est utilisé par des saisies d'une période clôturée : son numéro ne peut plus "
    "être modifié.";
// The Status that DelCompte leaves out when it counts the entries using an account.
constexpr std::int64_t kStatusSupprimee = 1;
// The order in which PlanDeNom searches and the loops over all charts run.
constexpr TPlanAnalytiques kPlans[] = {TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU,
                                       TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM,
                                       TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR};

// A cast by number: the two enumerations must list the charts in the same order, or a chart would
// be served from another's tables.
session::TPlanAnalytiques IndexSession(TPlanAnalytiques aType)
{
    return static_cast<session::TPlanAnalytiques>(aType);
}

const ClassDescriptor& TablePartagee(TPlanAnalytiques aType)
{
    return session::TContexteComptableCustom::GetPlanAnalytiqueGlobal(IndexSession(aType));
}

const ClassDescriptor& TableUtilisateur(TPlanAnalytiques aType)
{
    return session::TContexteComptableCustom::GetPlanAnalytiqueUser(IndexSession(aType));
}

std::string Nom(const ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

// The entry column that holds an account of the chart, in entries and ledger lines alike.
std::string ColonneSaisie(TPlanAnalytiques aType)
{
    // Columns count from 1 and the enumeration from 0, so the chart of value 0 gives
    // CodeAnalytique1 and the chart of value 2 gives CodeAnalytique3.
    return "CodeAnalytique" + std::to_string(static_cast<int>(aType) + 1);
}

TPlanAnalytiques PlanDeNom(const std::string& aTypeStr)
{
    // Only the names of the shared tables are compared.
    const auto trouve = std::find_if(std::begin(kPlans), std::end(kPlans), [&](TPlanAnalytiques plan) {
        return foundation::SameText(Nom(TablePartagee(plan)), aTypeStr);
    });
    return trouve != std::end(kPlans) ? *trouve : TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU;
}

// The slot of the chart in FPlanAna, which has three: the enumeration's values must stay within 0
// to 2.
std::size_t Index(TPlanAnalytiques aType)
{
    return static_cast<std::size_t>(aType);
}

std::unique_ptr<data::TSQLPlanAnalytiqueBase> NouvelleLigne(const ClassDescriptor& table)
{
    // The record is made from the descriptor at run time, which lets the same code handle the
    // shared and the user tables of all three charts through their common base.
    return foundation::CheckedOwnerCast<data::TSQLPlanAnalytiqueBase>(data::TSQLRecord::CreateOf(table));
}

std::string Caption(const std::string& libelle)
{
    return "Ajout d'un compte analytique dans le plan " + libelle;
}

// The smallest code "1", "2" … that the chart does not hold.
std::string NumeroPropose(data::TQDTable& plan)
{
    // A gap is filled before the end is reached: with codes 1, 2 and 4 in the chart, the loop
    // stops at 3.
    std::int64_t n = 1;
    while (plan.Locate("Numero", {Value(std::to_string(n))})) {
        ++n;
    }
    return std::to_string(n);
}

bool NumeroValide(const std::string& numero)
{
    // The length is taken in characters, not bytes, so an accented letter, two bytes in UTF-8,
    // does not use up two of the places.
    const auto caracteres = foundation::Utf8Length(numero);
    return caracteres >= 1 && caracteres <= kLongueurCodeMax;
}

} // namespace

// The base and its REST client are held by reference, so both must outlive this object.
TGestionPlanAnalytique::TGestionPlanAnalytique(session::IBaseComptable& aBase, TPlanAnalytiques aType)
    : FBase(aBase), FSQLRest(aBase.RestClient()), FTypePlan(aType)
{}

TGestionPlanAnalytique::TGestionPlanAnalytique(session::IBaseComptable& aBase, const std::string& aTypeStr)
    : TGestionPlanAnalytique(aBase, PlanDeNom(aTypeStr))
{}

TGestionPlanAnalytique::~TGestionPlanAnalytique() = default;

std::string TGestionPlanAnalytique::ClauseExercice() const
{
    // Asked of the context at each call, whereas a dataset of GetPlanAnalytiques gets its clause
    // once, when it is created.
    return FBase.ContexteComptable().GetWhereClause(
        session::TContexteWhereClauseSet{session::TContexteWhereClause::wcExercice});
}

data::TQDTable& TGestionPlanAnalytique::GetPlanAnalytiques(TPlanAnalytiques aType)
{
    // A reference to the slot, so that the table created below stays in the cache for the next
    // call.
    auto& plan = FPlanAna[Index(aType)];
    if (!plan) {
        plan = data::CreateTable(FBase.Connection(), Nom(TablePartagee(aType)),
                                 FBase.ContexteUtilisateur().GetWhereClause(true, false));
    }
    // Tested apart from the creation: a cached dataset that was closed in the meantime is opened
    // again rather than replaced.
    if (!plan->Active()) {
        plan->Open();
    }
    return *plan;
}

data::TQDTable& TGestionPlanAnalytique::GetPlanAnalytiques(const std::string& aTypeStr)
{
    return GetPlanAnalytiques(PlanDeNom(aTypeStr));
}

bool TGestionPlanAnalytique::IsNumCompteExiste(const std::string& aNum)
{
    return IsNumCompteExiste(aNum, FTypePlan);
}

bool TGestionPlanAnalytique::IsNumCompteExiste(const std::string& aNum, TPlanAnalytiques aType,
                                               data::TID* aID)
{
    // Cleared before the search, so that a caller who gets false reads 0 and not an earlier ID.
    if (aID != nullptr) {
        *aID = 0;
    }
    auto ligne = NouvelleLigne(TablePartagee(aType));
    // the column ignores case: only the same code counts
    if (!FSQLRest.Retrieve("(Numero=?) AND " + ClauseExercice(), {Value(aNum)}, *ligne) ||
        ligne->Numero != aNum) {
        // With A1 in the chart, a search for a1 finds the row but fails the exact comparison: the
        // code counts as absent and aID stays 0.
        return false;
    }
    if (aID != nullptr) {
        *aID = ligne->ID;
    }
    return true;
}

std::string TGestionPlanAnalytique::DemandeNumero(TPlanAnalytiques aType, const std::string& Libelle)
{
    // Worked out once, before the loop: after a refused answer the same proposal comes back.
    const std::string propose = NumeroPropose(GetPlanAnalytiques(aType));
    while (true) {
        const auto numero = foundation::Interaction().InputBox(
            {Caption(Libelle), "Indiquez le numéro de compte souhaité", propose, false});
        if (!numero) {
            // An exception and not an empty string, because AddCompte would otherwise carry on and
            // insert an account without a code.
            throw foundation::EAbort();
        }
        if (!NumeroValide(*numero)) {
            foundation::Interaction().ShowMessage(kNumeroInvalide);
            continue;
        }
        // Checked against the store by exact code, after the length, so that an invalid code never
        // costs a query.
        if (!IsNumCompteExiste(*numero, aType)) {
            return *numero;
        }
        foundation::Interaction().ShowMessage("Ce numéro de compte existe déjà dans le plan \"" + Libelle +
                                              "\", veuillez en choisir un autre.");
    }
}

std::string TGestionPlanAnalytique::DemandeTypeActivite(const std::string& Libelle)
{
    // The valid types depend on the year and on the kind of base; the same three values serve the
    // list shown and the check of the answer.
    auto& reference = FBase.RestBaseParametrage();
    const auto exercice = static_cast<std::int32_t>(FBase.AnneeExercice());
    const std::int64_t typeBase = FBase.TypeBaseNum();
    while (true) {
        const auto type = foundation::Interaction().InputBox(
            {Caption(Libelle),
             "Indiquez le type d'activité lucrative \r" +
                 session::TSQLPlanLucratif::GetListeLibelleTexte(reference, exercice, typeBase),
             "A", false});
        if (!type) {
            throw foundation::EAbort();
        }
        if (session::TSQLPlanLucratif::IsCorrecteNumero(reference, exercice, *type, typeBase)) {
            // The answer is checked as it was typed and put in capitals only when it is returned.
            return foundation::Majuscule(*type);
        }
        foundation::Interaction().ShowMessage("\"" + *type +
                                              "\" n'est pas un type correct d'activité lucrative");
    }
}

std::string TGestionPlanAnalytique::AddCompte(TPlanAnalytiques aType)
{
    const std::string libellePlan = FBase.getC_LABEL_PLAN_ANALYTIQUES(aType);
    const auto intitule =
        foundation::Interaction().InputBox({Caption(libellePlan), "Intitulé du nouveau compte", {}, false});
    // Nothing has been opened or written at this point, so an empty result is enough to report the
    // cancellation.
    if (!intitule) {
        return {};
    }
    // All the questions are asked before the insertion starts, so an abort in one of them leaves
    // no half-filled row in the dataset.
    auto& plan = GetPlanAnalytiques(aType);
    const std::string numero = DemandeNumero(aType, libellePlan);
    std::optional<std::string> typeActivite;
    // The activity type is asked only for the lucrative chart, and only in the kinds of base
    // listed by that set; elsewhere the column is not written.
    if (aType == TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR &&
        foundation::TypesBaseAnalytiqueParCompteInterne().contains(FBase.TypeBaseNum())) {
        typeActivite = DemandeTypeActivite(libellePlan);
    }
    data::EditGuard ajout(plan, data::EditGuard::Mode::Insert);
    // The amount columns are found by their type, so one added to the table later also starts at
    // zero without a change here.
    for (const auto& champ : plan.FieldDefs()) {
        if (champ.DataType == data::TFieldType::ftFloat || champ.DataType == data::TFieldType::ftCurrency) {
            plan.SetFieldValue(champ.Name, Value(0.0));
        }
    }
    plan.SetFieldValue("Numero", Value(numero));
    plan.SetFieldValue("Intitule", Value(*intitule));
    plan.SetFieldValue("Visible", Value(true));
    plan.SetFieldValue("Exercice", Value(FBase.AnneeExercice()));
    if (typeActivite) {
        plan.SetFieldValue("TypeActivite", Value(*typeActivite));
    }
    ajout.Post();
    // Has to follow Post: AjouteCompteUsers reads the account back from the store by its code and
    // raises when it is not there.
    AjouteCompteUsers(aType, numero);
    return numero;
}

void TGestionPlanAnalytique::EnvoieBatch(data::TSQLBatch& batch, const std::string& quoi)
{
    // An empty batch is not sent and counts as a success; a refused one becomes an exception,
    // which callers cannot overlook as they could a false.
    if (batch.Count() > 0 && !FBase.EnvoieBatchAvecPisteAudit(batch, quoi)) {
        throw EGestionPlanAnalytique("Les plans analytiques des utilisateurs n'ont pas pu être mis à jour " +
                                     quoi);
    }
}

void TGestionPlanAnalytique::AjouteCompteUsers(TPlanAnalytiques aType, const std::string& aNumero,
                                               data::TSQLBatch* aBatch)
{
    const ClassDescriptor& tableUtilisateur = TableUtilisateur(aType);
    // The copies are built from the stored row, so they carry what the shared chart holds and not
    // what a caller has in memory.
    auto compte = NouvelleLigne(TablePartagee(aType));
    if (!FSQLRest.Retrieve("(Numero=?) AND " + ClauseExercice(), {Value(aNumero)}, *compte)) {
        throw EGestionPlanAnalytique("Le compte du " + Nom(tableUtilisateur) + " numéro " + aNumero +
                                         " n'a pas pu être trouvé.",
                                     kErreurCompteIntrouvable);
    }
    auto copie = NouvelleLigne(tableUtilisateur);
    // The qualified name picks the year-aware initialisation of that base class; the year comes
    // from the shared account itself, not from the context.
    copie->TSQLRecordExercice::InitializeExercice(*compte, compte->Exercice.value);
    const auto& colonnes = data::TSQLRecordProperties::Of(tableUtilisateur);
    // A user whose Data is null or empty gets no copies.
    const auto utilisateurs = FSQLRest.RetrieveList(data::TSQLUtilisateurBase::StaticClass(),
                                                    "(Data IS NOT NULL) AND (length(Data) > 0)", {}, "ID");
    const auto secteurs = FSQLRest.RetrieveList(data::TSQLSecteur::StaticClass(), {}, {}, "ID,Nom");
    std::optional<data::TSQLBatch> propre;
    // Without a batch from the caller, one is made here; std::optional keeps it alive until the
    // end of the method, since aBatch then points into it.
    if (aBatch == nullptr) {
        propre.emplace(FSQLRest, tableUtilisateur,
                       data::BatchTransactionParLigne(FSQLRest, kLignesParTransaction));
        aBatch = &*propre;
    }
    for (const auto& secteur : secteurs) {
        for (const auto& utilisateur : utilisateurs) {
            // The variable has only the base type of the charts, so the user and sector columns
            // are reached by name through the descriptors of the user table.
            colonnes.Find("Utilisateur")->FromSql(*copie, data::SqlFromValue(Value(utilisateur->ID)));
            colonnes.Find("Secteur")->FromSql(*copie, data::SqlFromValue(Value(secteur->ID)));
            // One row for each pair: 3 users and 4 sectors give 12. The same record is filled
            // again for the next pair, so its values must be taken at this call.
            aBatch->Add(*copie);
        }
    }
    // A batch received from the caller is left unsent: the rows are not in the store when the
    // method returns.
    if (propre) {
        EnvoieBatch(*propre, "[TGestionPlanAnalytique.AjouteCompteUsers]");
    }
}

void TGestionPlanAnalytique::EffaceCompteUsers(TPlanAnalytiques aType, const std::string& aNumero)
{
    // The condition names neither user nor sector, so the copies of all of them go for the year.
    data::EmptyTable(FBase.Connection(), Nom(TableUtilisateur(aType)),
                     "(Numero=:Numero) AND " + ClauseExercice(), {Value(aNumero)});
}

std::int64_t TGestionPlanAnalytique::DelCompte(TPlanAnalytiques aType, const std::string& aNumero,
                                               bool ForceEffacement)
{
    // the chart is shared by the sectors: the entries of every sector count
    const auto utilises =
        FSQLRest.RetrieveList(data::TSQLSaisie::StaticClass(),
                              "(" + ColonneSaisie(aType) + "=?) AND " + ClauseExercice() + " AND (Status<>?)",
                              {Value(aNumero), Value(kStatusSupprimee)}, "ID");
    const auto count = static_cast<std::int64_t>(utilises.size());
    // Unless forced, a result above zero means that nothing was deleted. When forced, the count
    // only tells how many entries still carry the code, since the entries themselves are not
    // changed.
    if (count > 0 && !ForceEffacement) {
        return count;
    }
    // The shared account and its copies go under one transaction, committed after both deletions,
    // so that no copy is left behind by a failure between the two.
    data::ConnectionTransaction transaction(FBase.Connection());
    data::EmptyTable(FBase.Connection(), Nom(TablePartagee(aType)),
                     "(Numero=:Numero) AND " + ClauseExercice(), {Value(aNumero)});
    EffaceCompteUsers(aType, aNumero);
    transaction.Commit();
    // A dataset that was never asked for, or is closed, is not opened just to be refreshed; it
    // will read the chart when it is opened.
    if (FPlanAna[Index(aType)] && FPlanAna[Index(aType)]->Active()) {
        FPlanAna[Index(aType)]->Refresh();
    }
    return count;
}

std::int64_t TGestionPlanAnalytique::DelCompte(const std::string& aNumero)
{
    // Never forced: a result other than 0 tells that the account is still there.
    return DelCompte(FTypePlan, aNumero, false);
}

void TGestionPlanAnalytique::EffaceCompteSurExercice(session::IBaseComptable& aBase, TPlanAnalytiques aType)
{
    // This object opens no dataset, so DelCompte has none to refresh; a dataset held by another
    // instance keeps its rows until it is refreshed.
    TGestionPlanAnalytique gestion(aBase, aType);
    const auto comptes = aBase.RestClient().RetrieveList(TablePartagee(aType), "Exercice=?",
                                                         {Value(aBase.AnneeExercice())}, "ID,Numero");
    for (const auto& compte : comptes) {
        // Each account has its own transaction: if one fails, those before it stay deleted.
        gestion.DelCompte(aType, static_cast<const data::TSQLPlanAnalytiqueBase&>(*compte).Numero, true);
    }
}

void TGestionPlanAnalytique::DelCompte_UsersSecteurExercice(session::IBaseComptable& aBase,
                                                            TPlanAnalytiques aType)
{
    auto& contexte = aBase.ContexteComptable();
    const std::string clause = contexte.GetWhereClause(session::TContexteWhereClauseSet{
        session::TContexteWhereClause::wcExercice, session::TContexteWhereClause::wcSecteur});
    // Only the copies are emptied here; the shared chart keeps its accounts.
    data::EmptyTable(aBase.Connection(), Nom(TableUtilisateur(aType)), clause);
}

void TGestionPlanAnalytique::DelCompte_UsersSecteurExercice(session::IBaseComptable& aBase)
{
    for (const TPlanAnalytiques plan : kPlans) {
        DelCompte_UsersSecteurExercice(aBase, plan);
    }
}

bool TGestionPlanAnalytique::UpdateNumeroCompte(const std::string& aNewNum)
{
    // All the checks come before the batch is built, so a refusal leaves the store as it was.
    if (!NumeroValide(aNewNum)) {
        throw EGestionPlanAnalytique(kNumeroInvalide, kErreurNumeroInvalide);
    }
    // Giving the account the code it already has ends here too. A change of case alone, a1 to A1,
    // passes, because the comparison is exact.
    if (IsNumCompteExiste(aNewNum)) {
        return false;
    }
    auto& plan = PlanAnalytique();
    // The account is the dataset's current row: the caller must have placed the cursor on it
    // beforehand.
    const std::string ancien = plan.FieldValue("Numero").ToText();
    const std::string colonne = ColonneSaisie(FTypePlan);
    const std::string exercice = ClauseExercice();
    // a signed entry of a closed period stays as it was signed
    const std::string utilise = "(" + colonne + "=?) AND " + exercice;
    // Unlike in DelCompte, there is no condition on Status: an entry marked as deleted also blocks
    // the change. One dated on the closing day itself counts as closed.
    if (!FSQLRest
             .RetrieveList(data::TSQLSaisie::StaticClass(), utilise + " AND (DateOperation<=?)",
                           {Value(ancien), Value(FBase.DateFinPeriodeCloture())}, "ID")
             .empty()) {
        throw EGestionPlanAnalytique(kPeriodeCloturee, kErreurPeriodeCloturee);
    }
    auto& signataire = FBase.PisteAuditDataset().Signer();
    data::TPisteAudit piste(FSQLRest, signataire, FBase.NomUtilisateur(), FBase.AnneeExercice());
    // The entries and their ledger lines (re-signed, each with its audit row), the copies and the
    // chart row go in one batch: the store runs it as one transaction.
    data::TSQLBatch batch(FSQLRest, TablePartagee(FTypePlan));
    piste.SetBatch(&batch);
    for (const ClassDescriptor* table :
         {&data::TSQLSaisie::StaticClass(), &data::TSQLEcriture::StaticClass()}) {
        for (auto& ligne : FSQLRest.RetrieveList(*table, utilise, {Value(ancien)})) {
            // The row is copied before it changes, because the audit record needs the values of
            // both states.
            auto avant = data::TSQLRecord::CreateOf(*table);
            CopieColonnes(*ligne, *avant);
            table->FindProperty(colonne)->SetValue(*ligne, Value(aNewNum));
            auto& signe = static_cast<data::TSQLSignedRecord&>(*ligne);
            // Signed once the new code is in the row, so that the signature is made on the values
            // that will be stored.
            signe.Signe(signataire, data::TSQLSignedRecord::GetSignature(FSQLRest, *table, ligne->ID - 1));
            // Only these two columns are sent, and they must go together: the code without its
            // signature would not match what was signed.
            batch.Update(*ligne, {colonne, "Signature"});
            piste.RecordUpdate(Nom(*table), *avant, *ligne, {});
        }
    }
    // The copies and the shared account share a base class, so one loop renames both.
    for (const ClassDescriptor* table : {&TableUtilisateur(FTypePlan), &TablePartagee(FTypePlan)}) {
        for (auto& ligne : FSQLRest.RetrieveList(*table, "(Numero=?) AND " + exercice, {Value(ancien)})) {
            static_cast<data::TSQLPlanAnalytiqueBase&>(*ligne).Numero = aNewNum;
            batch.Update(*ligne, {"Numero"});
        }
    }
    // On a refusal the dataset is not refreshed.
    if (!piste.SendBatchCustom("[TGestionPlanAnalytique.UpdateNumeroCompte]")) {
        return false;
    }
    // The batch went past the dataset, which would still show the old code without this.
    plan.Refresh();
    return true;
}

void TGestionPlanAnalytique::UpdComptes_User()
{
    foundation::TProgress progress(static_cast<std::uint32_t>(std::size(kPlans)));
    progress.SetMsg("Mise à jour des plans analytiques en cours.");
    // one batch per chart: a batch carries the rows of one table to a server
    for (const TPlanAnalytiques plan : kPlans) {
        // No batch is passed, so each call makes and sends its own before the next chart starts.
        UpdComptes_User(plan, &progress, nullptr);
        progress.Next();
    }
}

void TGestionPlanAnalytique::UpdComptes_User(TPlanAnalytiques aType, foundation::TProgress* aP,
                                             data::TSQLBatch* aBatch)
{
    const ClassDescriptor& tableUtilisateur = TableUtilisateur(aType);
    const std::string exercice = ClauseExercice();
    std::optional<data::TSQLBatch> propre;
    if (aBatch == nullptr) {
        propre.emplace(FSQLRest, tableUtilisateur,
                       data::BatchTransactionParLigne(FSQLRest, kLignesParTransaction));
        aBatch = &*propre;
    }
    // The newest stamp among all the year's copies serves as the mark: only shared accounts
    // modified after it are read again. With the mark at noon, an account changed at 11 is skipped
    // and one changed at 13 is taken.
    const auto dernier =
        FSQLRest.OneFieldValue("SELECT Max(Modified) FROM " + Nom(tableUtilisateur) + " WHERE " + exercice);
    // no copy yet: every account of the year is newer
    const Value depuis = dernier && !dernier->HoldsNoValue() ? *dernier : Value(std::string());
    const auto comptes =
        FSQLRest.RetrieveList(TablePartagee(aType), "(Modified > ?) AND " + exercice, {depuis});
    std::unique_ptr<foundation::TProgress> sous;
    // Without a progress from the caller, none is shown and the steps below are skipped.
    if (aP != nullptr) {
        sous = foundation::TProgress::CreateSubProgress(aP, 2, "Mise à jour du plan");
        sous->SetMaximum(static_cast<std::uint32_t>(comptes.size()));
    }
    for (const auto& enregistrement : comptes) {
        const auto& compte = static_cast<const data::TSQLPlanAnalytiqueBase&>(*enregistrement);
        const auto copies =
            FSQLRest.RetrieveList(tableUtilisateur, "(Numero = ?) AND " + exercice, {Value(compte.Numero)});
        // New rows are made only for an account with no copy at all; where some exist, those are
        // updated and none is added. Passing aBatch on keeps additions and updates in one batch.
        if (copies.empty()) {
            AjouteCompteUsers(aType, compte.Numero, aBatch);
        }
        for (const auto& copie : copies) {
            auto& ligne = static_cast<data::TSQLPlanAnalytiqueBase&>(*copie);
            ligne.CopyFrom(compte);
            aBatch->Update(ligne);
        }
        if (sous) {
            sous->Next();
        }
    }
    // As in AjouteCompteUsers, only a batch made here is sent here.
    if (propre) {
        EnvoieBatch(*propre, "[TGestionPlanAnalytique.UpdComptes_User]");
    }
}

std::string AddCompte(session::IBaseComptable& Base, TPlanAnalytiques Plan)
{
    // The object lives for this call only, and its cached dataset with it.
    return TGestionPlanAnalytique(Base, Plan).AddCompte(Plan);
}

} // namespace ardela::accounting
