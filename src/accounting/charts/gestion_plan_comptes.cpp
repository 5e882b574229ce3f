// The operations on one official account of a fiscal year: look-ups, flags, the move of its uses
// and balances onto another account, its deletion, and the audit of chart changes.
#include "accounting/charts/copie_colonnes.h"
#include "accounting/charts/gestion_plan_server.h"
#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/sql_signed_record.h"
#include "data/sql/sql_like.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"

#include <map>

namespace ardela::accounting {

namespace {

using foundation::Value;

const data::ClassDescriptor& PlanOfficiel()
{
    return data::TSQLPlanComptableOfficiel::StaticClass();
}

std::string NomTable(const data::ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

std::vector<Value> NumeroEtAnnee(const std::string& numero, session::TContexteComptableCustom& contexte)
{
    return {Value(numero), Value(contexte.GetExerciceID())};
}

// The first row of the account in the year, a new record of the table; nullptr without one.
std::unique_ptr<data::TSQLRecord> LitCompte(data::TSQLRest& rest, const data::ClassDescriptor& table,
                                            session::TContexteComptableCustom& contexte,
                                            const std::string& numero)
{
    // The record is created from the descriptor at run time, so callers get a base pointer and
    // cast it to the class they asked for.
    auto row = data::TSQLRecord::CreateOf(table);
    if (!rest.Retrieve("(numero = ?) AND (exercice = ?)", NumeroEtAnnee(numero, contexte), *row)) {
        return nullptr;
    }
    return row;
}

// Sets one flag by column name on whichever chart class is passed. The column has to be a property
// of that class, since the descriptor is used without a test. Naming it in the update leaves the
// rest of the stored row alone, and a missing account is passed over silently.
void FixeDrapeau(data::TSQLRest& rest, const data::ClassDescriptor& table,
                 session::TContexteComptableCustom& contexte, const std::string& numero, const char* colonne,
                 bool valeur)
{
    auto row = LitCompte(rest, table, contexte, numero);
    if (!row) {
        return;
    }
    row->ClassType().FindProperty(colonne)->SetValue(*row, Value(valeur));
    rest.Update(*row, {colonne});
}

// A context without a user name is recorded as System, so the audit trail is not given an empty
// author.
std::string NomUtilisateur(session::TContexteComptableCustom& contexte)
{
    const std::string nom = contexte.GetUserName();
    return nom.empty() ? "System" : nom;
}

// Makes a new trail for the operation, tied to the user and year that the context has at that
// moment.
std::unique_ptr<data::TPisteAudit> PisteDe(data::TSQLRest& rest, data::ISignatureService& signer,
                                           session::TContexteComptableCustom& contexte)
{
    return std::make_unique<data::TPisteAudit>(rest, signer, NomUtilisateur(contexte),
                                               contexte.GetExerciceID());
}

// Decides what DeplaceSolde moves, by type and not by name: a Currency or Float column added to
// the chart class is moved and zeroed with the others, with no list to maintain.
bool EstMonetaire(const foundation::PropertyDescriptor& propriete)
{
    return propriete.Type() == foundation::PropertyType::Currency ||
           propriete.Type() == foundation::PropertyType::Float;
}

} // namespace

bool TGestionPlanServer::ExistCompte(const data::ClassDescriptor& aPlan,
                                     session::TContexteComptableCustom& aCtxt, const std::string& aNumCompte)
{
    auto row = data::TSQLRecord::CreateOf(aPlan);
    // The number is escaped and gets no wildcard, so LIKE still demands the whole of it: 61 does
    // not match 613.
    if (FSQLRest.Retrieve(std::string("(numero LIKE ?") + data::kLikeEscapeClause + ") AND (exercice = ?)",
                          {Value(data::EscapeLikePattern(aNumCompte)), Value(aCtxt.GetExerciceID())}, *row) &&
        row->ID > 0) {
        return true;
    }
    // A missing account is logged as a warning, so probing for parents, as AddComptePere does,
    // leaves traces in the log.
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllWarning,
                 "TGestionPlanServer.ExistCompte compte non trouvé " + NomTable(aPlan) + " : " + aNumCompte);
    }
    return false;
}

// Returns a blank record, not nullptr, when the account is missing, so callers must look at its
// content. The blank one is newly made, so that nothing from the failed read is passed on.
std::unique_ptr<data::TSQLPlanComptableOfficiel>
TGestionPlanServer::GetCompteOfficiel(session::TContexteComptableCustom& aCtxt, const std::string& aNumCompte)
{
    auto compte = std::make_unique<data::TSQLPlanComptableOfficiel>();
    if (!FSQLRest.Retrieve(std::string("(numero LIKE ?") + data::kLikeEscapeClause + ") AND (exercice = ?)",
                           {Value(data::EscapeLikePattern(aNumCompte)), Value(aCtxt.GetExerciceID())},
                           *compte)) {
        compte = std::make_unique<data::TSQLPlanComptableOfficiel>();
    }
    return compte;
}

// An empty result means either a root or an account without a row; AddComptePere takes both as the
// end of its climb.
std::string TGestionPlanServer::CompteParentPO(session::TContexteComptableCustom& aCtxt,
                                               const std::string& Compte)
{
    data::TSQLPlanComptableOfficiel compte;
    if (!FSQLRest.Retrieve("(numero=?) AND (Exercice=?)", NumeroEtAnnee(Compte, aCtxt), compte)) {
        return {};
    }
    return compte.ComptePere;
}

// Counts direct children, not deeper ones, and as the store holds them now. Changes waiting in an
// unsent batch are not seen, so DeplaceComptePO and EffaceComptePO correct the figure themselves.
std::int64_t TGestionPlanServer::CountChildComptePO(session::TContexteComptableCustom& aCtxt,
                                                    const std::string& Compte)
{
    const auto nombre =
        FSQLRest.OneFieldValue("SELECT count(*) FROM " + NomTable(PlanOfficiel()) +
                               " WHERE (ComptePere=" + session::InlineValue(Compte) +
                               ") AND (Exercice=" + session::InlineValue(aCtxt.GetExerciceID()) + ")");
    return nombre ? nombre->ToInt64Or(0) : 0;
}

void TGestionPlanServer::CompteVisible(const data::ClassDescriptor& aTSQLPlan,
                                       session::TContexteComptableCustom& Contexte, const std::string& Compte,
                                       bool Visible)
{
    FixeDrapeau(FSQLRest, aTSQLPlan, Contexte, Compte, "Visible", Visible);
}

void TGestionPlanServer::CompteTerminal(const data::ClassDescriptor& aTSQLPlan,
                                        session::TContexteComptableCustom& Contexte,
                                        const std::string& Compte, bool Terminal)
{
    FixeDrapeau(FSQLRest, aTSQLPlan, Contexte, Compte, "CompteTerminal", Terminal);
}

void TGestionPlanServer::ComptePO_SetRecuFiscal(const std::string& aNumCompte, bool aNewValue,
                                                session::TContexteComptableCustom& aCtxt,
                                                foundation::TProgress* aP)
{
    data::TSQLPlanComptableOfficiel compte;
    if (!FSQLRest.Retrieve("(Numero=?) AND (Exercice=?)", NumeroEtAnnee(aNumCompte, aCtxt), compte)) {
        return;
    }
    compte.Cerfa = aNewValue;
    FSQLRest.Update(compte, {"Cerfa"});
    // The entries booked on the account are rewritten with Modified alone, so they show as changed
    // since the flag was set while their other columns stay as stored. The context's condition
    // limits which entries are touched.
    const auto saisies = FSQLRest.RetrieveList(data::TSQLSaisie::StaticClass(),
                                               "(CodeArticle=?) AND (" + aCtxt.SaisieWhere() + ") ",
                                               {Value(aNumCompte)}, "ID,CodeArticle,Modified");
    std::unique_ptr<foundation::TProgress> sub;
    if (aP != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(aP, static_cast<std::uint32_t>(saisies.size()), {});
    }
    for (const auto& saisie : saisies) {
        // the store stamps the modification time of the row it writes
        FSQLRest.Update(*saisie, {"Modified"});
        foundation::Next(sub.get());
    }
}

// Queues the replacement in the tables and columns that ListeChampsCompte names. The caller owns
// the batch and sends it, so several steps can share one transaction.
void TGestionPlanServer::AjouteRemplacement(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                                            session::TContexteComptableCustom& aCtxt,
                                            const std::string& CptSrc, const std::string& CptDst)
{
    TListeChampsCompte liste;
    ListeChampsCompte(liste);
    const data::TSQLModel& model = FSQLRest.Model();
    for (const auto& [table, colonnes] : liste) {
        // The names in the list must be tables of the model, since the index is used without a
        // test.
        const auto& props = model.Props(static_cast<std::size_t>(model.GetTableIndex(table)));
        const auto& classe = props.Table();
        // a row that holds the account in several columns is rewritten (and re-signed) once
        std::string where;
        std::vector<Value> valeurs;
        // Columns a and b give ((a = ?) OR (b = ?)), with the source bound once per column so that
        // values and question marks stay in step. The outer brackets make the year added below
        // apply to the whole choice.
        for (const auto& colonne : colonnes) {
            where += (where.empty() ? "((" : " OR (") + colonne + " = ?)";
            valeurs.emplace_back(CptSrc);
        }
        where += ")";
        // A table without this column is matched on the account alone.
        if (props.Find("Exercice") != nullptr) {
            where += " AND (exercice = ?)";
            valeurs.emplace_back(aCtxt.GetExerciceID());
        }
        for (auto& row : FSQLRest.RetrieveList(classe, where, valeurs)) {
            // The row is changed in place, so its earlier state is copied first; the audit record
            // needs both.
            auto avant = data::TSQLRecord::CreateOf(classe);
            CopieColonnes(*row, *avant);
            std::vector<std::string> modifiees;
            for (const auto& colonne : colonnes) {
                const auto* propriete = classe.FindProperty(colonne);
                // One matching column is enough to select a row, so each is tested again. With the
                // source in a and another account in b, a alone is changed and listed for the
                // update.
                if (propriete->GetValue(*row).ToTextOr("") == CptSrc) {
                    propriete->SetValue(*row, Value(CptDst));
                    modifiees.push_back(colonne);
                }
            }
            if (auto* signe = dynamic_cast<data::TSQLSignedRecord*>(row.get()); signe != nullptr) {
                signe->Signe(Signer(), data::TSQLSignedRecord::GetSignature(FSQLRest, classe, row->ID - 1));
                // The signature has to join the listed columns, or the new one would stay in
                // memory and not be written.
                modifiees.emplace_back("Signature");
            }
            aBatch.Update(*row, modifiees);
            aPiste.RecordUpdate(table, *avant, *row, {});
        }
    }
}

// Queues the deletion together with the repair of the links to the account: when 61 between 6 and
// 613 is deleted, 613 gets 6 as its parent. The lists still find the children because the batch
// has not been sent yet.
void TGestionPlanServer::AjouteEffacement(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                                          session::TContexteComptableCustom& aCtxt,
                                          const data::TSQLPlanComptableOfficiel& aCompte)
{
    const std::string& parent = aCompte.ComptePere;
    aBatch.Delete(PlanOfficiel(), aCompte.ID);
    aPiste.RecordDelete(NomTable(PlanOfficiel()), aCompte, {});
    for (auto& enfant : FSQLRest.RetrieveList(PlanOfficiel(), "(ComptePere = ?) AND (Exercice = ?)",
                                              NumeroEtAnnee(aCompte.Numero, aCtxt), "ID,ComptePere")) {
        static_cast<data::TSQLPlanComptableOfficiel&>(*enfant).ComptePere = parent;
        // The child was loaded with its ID and parent alone, so the update names the column; a
        // full write would blank the others.
        aBatch.Update(*enfant, {"ComptePere"});
    }
    // Keyword rows are removed along with a personal account; those of an official account are
    // kept.
    if (IsComptePerso(aCompte.Numero)) {
        for (const auto& mot :
             FSQLRest.RetrieveList(data::TSQLListemotsclefs::StaticClass(), "(numeroplanofficiel = ?)",
                                   {Value(aCompte.Numero)}, "ID")) {
            aBatch.Delete(data::TSQLListemotsclefs::StaticClass(), mot->ID);
        }
    }
    // the copies of every user and sector of the year
    const auto& copies = data::TSQLPlanComptableOfficielUser::StaticClass();
    for (const auto& copie : FSQLRest.RetrieveList(copies, "(Numero = ?) AND (Exercice = ?)",
                                                   NumeroEtAnnee(aCompte.Numero, aCtxt), "ID")) {
        aBatch.Delete(copies, copie->ID);
    }
    // The users' copies carry their own parent links. Without the same repair, a copied child
    // would name a parent whose copies were just deleted.
    for (auto& enfant : FSQLRest.RetrieveList(copies, "(ComptePere = ?) AND (Exercice = ?)",
                                              NumeroEtAnnee(aCompte.Numero, aCtxt), "ID,ComptePere")) {
        static_cast<data::TSQLPlanComptableOfficielUser&>(*enfant).ComptePere = parent;
        aBatch.Update(*enfant, {"ComptePere"});
    }
}

// The common last step of the batch operations: sends the data and its audit rows together and
// turns a refusal into an exception, so that the caller does not carry on as if the work were
// saved.
void TGestionPlanServer::EnvoieLot(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                                   const std::string& aQuoi, const std::string& aErreur)
{
    if (aBatch.Count() == 0) {
        // Nothing is sent for an empty batch, but the trail is detached from it: in the callers
        // the batch is a local declared after the trail and is therefore destroyed first.
        aPiste.SetBatch(nullptr);
        return;
    }
    if (!aPiste.SendBatchCustom(aQuoi)) {
        throw EGestionPlanServer(aErreur, kErreurEnvoiLot);
    }
}

// Redirects the uses and moves no balance, which is the work of DeplaceSoldeComptePO. CptDst is
// not looked up here, so the caller has to make sure that it exists.
void TGestionPlanServer::RemplaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                                          const std::string& CptDst)
{
    auto piste = PisteDe(FSQLRest, Signer(), aCtxt);
    // Every rewrite and its audit row go in one batch, which the store runs as one transaction:
    // a failure anywhere leaves every table as it was.
    data::TSQLBatch batch(FSQLRest, PlanOfficiel());
    // The batch is attached before the first change is recorded, or the audit rows would not be
    // part of it.
    piste->SetBatch(&batch);
    AjouteRemplacement(batch, *piste, aCtxt, CptSrc, CptDst);
    EnvoieLot(batch, *piste, "[TGestionPlanServer.RemplaceComptePO]",
              "Le compte " + CptSrc + " n'a pu être remplacé par " + CptDst);
}

void TGestionPlanServer::DeplaceSoldeComptePO(session::TContexteComptableCustom& aCtxt,
                                              const std::string& CptSrc, const std::string& CptDst,
                                              bool Fusion)
{
    auto source = LitCompte(FSQLRest, PlanOfficiel(), aCtxt, CptSrc);
    auto destination = LitCompte(FSQLRest, PlanOfficiel(), aCtxt, CptDst);
    // A missing account arrives here as a null pointer and is rejected by this call, so it has to
    // come before the two rows are dereferenced below.
    DeplaceSolde(source.get(), destination.get(), CptSrc, CptDst, Fusion);
    // both rows or neither
    data::TSQLBatch batch(FSQLRest, PlanOfficiel());
    batch.Update(*source);
    batch.Update(*destination);
    FSQLRest.BatchSend(batch);
}

// Works on the records in memory and leaves saving to the caller. With 30 on the source and 100 on
// the destination, Fusion gives 130 and its absence gives 30; the source ends at zero either way.
void TGestionPlanServer::DeplaceSolde(data::TSQLRecord* aSource, data::TSQLRecord* aDestination,
                                      const std::string& CptSrc, const std::string& CptDst, bool Fusion)
{
    if (aSource == nullptr || aDestination == nullptr) {
        throw EGestionPlanServer("Nombre de compte incorrect dans DeplaceSoldeComptePO(" + CptSrc + "," +
                                     CptDst + ")",
                                 kErreurNombreComptes);
    }
    // The source's descriptors are applied to both records, so the two must be of the same class.
    // An amount that is null counts as zero.
    for (const auto* propriete : aSource->ClassType().Properties()) {
        if (!EstMonetaire(*propriete)) {
            continue;
        }
        const foundation::Money ajout = propriete->GetValue(*aSource).ToMoneyOr(foundation::Money());
        const foundation::Money avant = propriete->GetValue(*aDestination).ToMoneyOr(foundation::Money());
        propriete->SetValue(*aSource, Value(foundation::Money()));
        propriete->SetValue(*aDestination, Value(Fusion ? avant + ajout : ajout));
    }
}

void TGestionPlanServer::AjouteTerminal(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                                        session::TContexteComptableCustom& aCtxt,
                                        data::TSQLPlanComptableOfficiel& aCompte,
                                        const data::TSQLRecord& aAvant, bool Terminal)
{
    // Both flags move together: an account without children becomes visible and terminal, one with
    // children neither.
    aCompte.Visible = Terminal;
    aCompte.CompteTerminal = Terminal;
    // The chart row is written whole, so what was changed in aCompte beforehand, such as moved
    // balances or a new parent, is saved by this same update.
    aBatch.Update(aCompte);
    aPiste.RecordUpdate(NomTable(PlanOfficiel()), aAvant, aCompte, {});
    for (auto& copie : FSQLRest.RetrieveList(
             data::TSQLPlanComptableOfficielUser::StaticClass(), "(Numero = ?) AND (Exercice = ?)",
             NumeroEtAnnee(aCompte.Numero, aCtxt), "ID,Visible,CompteTerminal")) {
        auto& ligne = static_cast<data::TSQLPlanComptableOfficielUser&>(*copie);
        ligne.Visible = Terminal;
        ligne.CompteTerminal = Terminal;
        // The copies were loaded in part, so the flags are named and the users' other columns are
        // kept.
        aBatch.Update(ligne, {"Visible", "CompteTerminal"});
    }
}

void TGestionPlanServer::DeplaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                                         const std::string& CptDst, bool Cumul, bool SuppSrc)
{
    auto source = LitCompte(FSQLRest, PlanOfficiel(), aCtxt, CptSrc);
    auto destination = LitCompte(FSQLRest, PlanOfficiel(), aCtxt, CptDst);
    // The destination must exist, whereas the source may be missing: its uses are then redirected
    // and the destination's flags refreshed, with no balance to move.
    if (!destination) {
        throw EGestionPlanServer("Nombre de compte incorrect dans DeplaceSoldeComptePO(" + CptSrc + "," +
                                     CptDst + ")",
                                 kErreurNombreComptes);
    }
    auto& cible = static_cast<data::TSQLPlanComptableOfficiel&>(*destination);
    auto avantCible = data::TSQLRecord::CreateOf(PlanOfficiel());
    // Taken before the balances move, because cible is changed in place and the audit compares the
    // two states.
    CopieColonnes(cible, *avantCible);
    auto piste = PisteDe(FSQLRest, Signer(), aCtxt);
    // The uses, the balances, the source and the destination's flags, in the chart and in the
    // users' copies, go in one batch: the store runs it as one transaction.
    data::TSQLBatch batch(FSQLRest, PlanOfficiel());
    piste->SetBatch(&batch);
    AjouteRemplacement(batch, *piste, aCtxt, CptSrc, CptDst);
    // Read from the store, where the source and its links are still as before the move; the figure
    // is corrected below when the source is deleted.
    std::int64_t enfants = CountChildComptePO(aCtxt, CptDst);
    if (source) {
        auto& compte = static_cast<data::TSQLPlanComptableOfficiel&>(*source);
        auto avant = data::TSQLRecord::CreateOf(PlanOfficiel());
        CopieColonnes(compte, *avant);
        DeplaceSolde(&compte, &cible, CptSrc, CptDst, Cumul);
        if (SuppSrc) {
            AjouteEffacement(batch, *piste, aCtxt, compte);
            // the children of the source go to its parent
            if (compte.ComptePere == CptDst) {
                // A deleted source under the destination takes one child away and leaves its own
                // in its place. As the single child with none of its own it gives 1 + 0 - 1 = 0
                // and the destination becomes terminal; with two of its own, 1 + 2 - 1 = 2 and it
                // does not.
                enfants += CountChildComptePO(aCtxt, CptSrc) - 1;
            }
            // AjouteTerminal writes the destination whole, after the link repairs queued by
            // AjouteEffacement. Without this step, that later write would put the deleted source
            // back as its parent.
            if (cible.ComptePere == CptSrc) {
                cible.ComptePere = compte.ComptePere;
            }
        } else {
            // A source that is kept is hidden but holds on to its terminal flag. It is written
            // whole, which also saves the balances that were set to zero.
            compte.Visible = false;
            batch.Update(compte);
            piste->RecordUpdate(NomTable(PlanOfficiel()), *avant, compte, {});
        }
    }
    // Has to follow both branches: it needs the final number of children, and it is the write that
    // saves the amounts added to cible.
    AjouteTerminal(batch, *piste, aCtxt, cible, *avantCible, enfants == 0);
    EnvoieLot(batch, *piste, "[TGestionPlanServer.DeplaceComptePO]",
              "Le compte " + CptSrc + " n'a pu être remplacé par " + CptDst);
}

void TGestionPlanServer::EffaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& Compte,
                                        const std::string& Ancetre)
{
    auto compte = LitCompte(FSQLRest, PlanOfficiel(), aCtxt, Compte);
    // A missing account is not an error: the call ends with nothing written.
    if (!compte) {
        return;
    }
    auto& ligne = static_cast<data::TSQLPlanComptableOfficiel&>(*compte);
    auto piste = PisteDe(FSQLRest, Signer(), aCtxt);
    data::TSQLBatch batch(FSQLRest, PlanOfficiel());
    piste->SetBatch(&batch);
    AjouteEffacement(batch, *piste, aCtxt, ligne);
    // Ancetre is optional. When it is empty or has no row, the account is still deleted and no
    // flags are changed.
    auto ancetre = Ancetre.empty() ? nullptr : LitCompte(FSQLRest, PlanOfficiel(), aCtxt, Ancetre);
    if (ancetre) {
        std::int64_t enfants = CountChildComptePO(aCtxt, Ancetre);
        // the children of the deleted account go to its parent
        if (ligne.ComptePere == Ancetre) {
            // The count still includes the deleted account, hence the minus one, and its children
            // are added because they move up. An ancestor with that single, childless account gets
            // 1 + 0 - 1 = 0.
            enfants += CountChildComptePO(aCtxt, Compte) - 1;
        }
        // The ancestor is written when its last child goes and left alone otherwise, whereas
        // DeplaceComptePO writes its destination in both cases.
        if (enfants == 0) {
            auto avant = data::TSQLRecord::CreateOf(PlanOfficiel());
            CopieColonnes(*ancetre, *avant);
            AjouteTerminal(batch, *piste, aCtxt, static_cast<data::TSQLPlanComptableOfficiel&>(*ancetre),
                           *avant, true);
        }
    }
    EnvoieLot(batch, *piste, "[TGestionPlanServer.EffaceComptePO]",
              "Le compte " + Compte + " n'a pu être effacé");
}

data::TID TGestionPlanServer::AuditRecordUpdate(data::TSQLRest& aRest, data::ISignatureService& aSigner,
                                                session::TContexteComptableCustom& aCtxt,
                                                const std::string& aDescription,
                                                const data::TSQLRecord& aNewRec,
                                                const data::TSQLRecord& aOldRec,
                                                const std::string& aTableName)
{
    // The two states change places here: this method takes the new record first, RecordUpdate the
    // old one. No batch is attached, so the audit row does not join a transaction of the caller.
    return PisteDe(aRest, aSigner, aCtxt)->RecordUpdate(aTableName, aOldRec, aNewRec, aDescription);
}

data::TID TGestionPlanServer::AuditPlanCompteChange(data::TSQLRest& aRest, data::ISignatureService& aSigner,
                                                    session::TContexteComptableCustom& aCtxt, data::TID aID,
                                                    const std::string& aNumCompte,
                                                    const std::string& aTableName,
                                                    data::TPisteAuditRecordState aState)
{
    // Serves changes known by account number and row ID, with no records to compare. The trail is
    // a temporary that lasts for this one call.
    return PisteDe(aRest, aSigner, aCtxt)->PlanCompteChange(aState, aTableName, aNumCompte, {}, aID, {});
}

} // namespace ardela::accounting
