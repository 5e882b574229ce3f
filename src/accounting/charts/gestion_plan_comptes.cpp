// The operations on one official account of a fiscal year: look-ups, flags, the move of its uses
// and balances onto another account, its deletion, and the audit of chart changes.
#include "accounting/charts/copie_colonnes.h"
#include "accounting/charts/gestion_plan_server.h"
#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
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
    auto row = data::TSQLRecord::CreateOf(table);
    if (!rest.Retrieve("(numero = ?) AND (exercice = ?)", NumeroEtAnnee(numero, contexte), *row)) {
        return nullptr;
    }
    return row;
}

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

std::string NomUtilisateur(session::TContexteComptableCustom& contexte)
{
    const std::string nom = contexte.GetUserName();
    return nom.empty() ? "System" : nom;
}

std::unique_ptr<data::TPisteAudit> PisteDe(data::TSQLRest& rest, data::ISignatureService& signer,
                                           session::TContexteComptableCustom& contexte)
{
    return std::make_unique<data::TPisteAudit>(rest, signer, NomUtilisateur(contexte),
                                               contexte.GetExerciceID());
}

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
    if (FSQLRest.Retrieve(std::string("(numero LIKE ?") + data::kLikeEscapeClause + ") AND (exercice = ?)",
                          {Value(data::EscapeLikePattern(aNumCompte)), Value(aCtxt.GetExerciceID())}, *row) &&
        row->ID > 0) {
        return true;
    }
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllWarning,
                 "TGestionPlanServer.ExistCompte compte non trouvé " + NomTable(aPlan) + " : " + aNumCompte);
    }
    return false;
}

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

std::string TGestionPlanServer::CompteParentPO(session::TContexteComptableCustom& aCtxt,
                                               const std::string& Compte)
{
    data::TSQLPlanComptableOfficiel compte;
    if (!FSQLRest.Retrieve("(numero=?) AND (Exercice=?)", NumeroEtAnnee(Compte, aCtxt), compte)) {
        return {};
    }
    return compte.ComptePere;
}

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

void TGestionPlanServer::RemplaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                                          const std::string& CptDst)
{
    TListeChampsCompte liste;
    ListeChampsCompte(liste);
    const data::TSQLModel& model = FSQLRest.Model();
    auto piste = PisteDe(FSQLRest, Signer(), aCtxt);
    // Every rewrite and its audit row go in one batch, which the store runs as one transaction:
    // a failure anywhere leaves every table as it was.
    data::TSQLBatch batch(FSQLRest, PlanOfficiel());
    piste->SetBatch(&batch);
    for (const auto& [table, colonnes] : liste) {
        const auto& props = model.Props(static_cast<std::size_t>(model.GetTableIndex(table)));
        const auto& classe = props.Table();
        // a row that holds the account in several columns is rewritten (and re-signed) once
        std::string where;
        std::vector<Value> valeurs;
        for (const auto& colonne : colonnes) {
            where += (where.empty() ? "((" : " OR (") + colonne + " = ?)";
            valeurs.emplace_back(CptSrc);
        }
        where += ")";
        if (props.Find("Exercice") != nullptr) {
            where += " AND (exercice = ?)";
            valeurs.emplace_back(aCtxt.GetExerciceID());
        }
        for (auto& row : FSQLRest.RetrieveList(classe, where, valeurs)) {
            auto avant = data::TSQLRecord::CreateOf(classe);
            CopieColonnes(*row, *avant);
            std::vector<std::string> modifiees;
            for (const auto& colonne : colonnes) {
                const auto* propriete = classe.FindProperty(colonne);
                if (propriete->GetValue(*row).ToTextOr("") == CptSrc) {
                    propriete->SetValue(*row, Value(CptDst));
                    modifiees.push_back(colonne);
                }
            }
            if (auto* signe = dynamic_cast<data::TSQLSignedRecord*>(row.get()); signe != nullptr) {
                signe->Signe(Signer(), data::TSQLSignedRecord::GetSignature(FSQLRest, classe, row->ID - 1));
                modifiees.emplace_back("Signature");
            }
            batch.Update(*row, modifiees);
            piste->RecordUpdate(table, *avant, *row, {});
        }
    }
    if (batch.Count() == 0) {
        piste->SetBatch(nullptr);
        return;
    }
    if (!piste->SendBatchCustom("[TGestionPlanServer.RemplaceComptePO]")) {
        throw EGestionPlanServer("Le compte " + CptSrc + " n'a pu être remplacé par " + CptDst,
                                 kErreurEnvoiLot);
    }
}

void TGestionPlanServer::DeplaceSoldeComptePO(session::TContexteComptableCustom& aCtxt,
                                              const std::string& CptSrc, const std::string& CptDst,
                                              bool Fusion)
{
    auto source = FSQLRest.RetrieveList(PlanOfficiel(), "(numero = ?) AND (Exercice = ?)",
                                        NumeroEtAnnee(CptSrc, aCtxt));
    auto destination = FSQLRest.RetrieveList(PlanOfficiel(), "(numero = ?) AND (Exercice = ?)",
                                             NumeroEtAnnee(CptDst, aCtxt));
    if (source.size() != 1 || destination.size() != 1) {
        throw EGestionPlanServer("Nombre de compte incorrect dans DeplaceSoldeComptePO(" + CptSrc + "," +
                                     CptDst + ")",
                                 kErreurNombreComptes);
    }
    std::map<std::string, Value> montants;
    for (const auto* propriete : source.front()->ClassType().Properties()) {
        if (EstMonetaire(*propriete)) {
            montants.emplace(propriete->Name(), propriete->GetValue(*source.front()));
            propriete->SetValue(*source.front(), Value(foundation::Money()));
        }
    }
    for (const auto& [nom, montant] : montants) {
        const auto* propriete = destination.front()->ClassType().FindProperty(nom);
        const foundation::Money ajout = montant.ToMoneyOr(foundation::Money());
        const foundation::Money avant =
            propriete->GetValue(*destination.front()).ToMoneyOr(foundation::Money());
        propriete->SetValue(*destination.front(), Value(Fusion ? avant + ajout : ajout));
    }
    // both rows or neither
    data::TSQLBatch batch(FSQLRest, PlanOfficiel());
    batch.Update(*source.front());
    batch.Update(*destination.front());
    FSQLRest.BatchSend(batch);
}

void TGestionPlanServer::DeplaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                                         const std::string& CptDst, bool Cumul, bool SuppSrc)
{
    // raises when the uses could not be moved: the balances and the source stay
    RemplaceComptePO(aCtxt, CptSrc, CptDst);
    if (ExistCompte(PlanOfficiel(), aCtxt, CptSrc)) {
        DeplaceSoldeComptePO(aCtxt, CptSrc, CptDst, Cumul);
        if (SuppSrc) {
            EffaceComptePO(aCtxt, CptSrc);
        } else {
            CompteVisible(PlanOfficiel(), aCtxt, CptSrc, false);
        }
    }
    const bool terminal = CountChildComptePO(aCtxt, CptDst) == 0;
    for (const auto* plan : {&PlanOfficiel(), &data::TSQLPlanComptableOfficielUser::StaticClass()}) {
        CompteVisible(*plan, aCtxt, CptDst, terminal);
        CompteTerminal(*plan, aCtxt, CptDst, terminal);
    }
}

void TGestionPlanServer::EffaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& Compte)
{
    const std::string parent = CompteParentPO(aCtxt, Compte);
    auto compte = LitCompte(FSQLRest, PlanOfficiel(), aCtxt, Compte);
    if (!compte) {
        return;
    }
    data::TScopedTransaction transaction(FSQLRest);
    if (!FSQLRest.Delete(PlanOfficiel(), compte->ID)) {
        return;
    }
    for (auto& enfant : FSQLRest.RetrieveList(PlanOfficiel(), "(ComptePere = ?) AND (Exercice = ?)",
                                              NumeroEtAnnee(Compte, aCtxt), "ID,ComptePere")) {
        static_cast<data::TSQLPlanComptableOfficiel&>(*enfant).ComptePere = parent;
        FSQLRest.Update(*enfant, {"ComptePere"});
    }
    if (IsComptePerso(Compte)) {
        for (const auto& mot : FSQLRest.RetrieveList(data::TSQLListemotsclefs::StaticClass(),
                                                     "(numeroplanofficiel = ?)", {Value(Compte)}, "ID")) {
            FSQLRest.Delete(data::TSQLListemotsclefs::StaticClass(), mot->ID);
        }
    }
    EffaceComptePOUsers(aCtxt, Compte, parent);
    transaction.Commit();
}

void TGestionPlanServer::EffaceComptePOUsers(session::TContexteComptableCustom& aCtxt,
                                             const std::string& Compte, const std::string& NouveauPere)
{
    const auto& copies = data::TSQLPlanComptableOfficielUser::StaticClass();
    data::TScopedTransaction transaction(FSQLRest);
    FSQLRest.Execute("DELETE FROM " + NomTable(copies) + " WHERE numero=" + session::InlineValue(Compte) +
                     " AND (" + aCtxt.GetWhereClause({session::TContexteWhereClause::wcExercice}) + ")");
    for (auto& enfant : FSQLRest.RetrieveList(copies, "(ComptePere = ?) AND (Exercice = ?)",
                                              NumeroEtAnnee(Compte, aCtxt), "ID,ComptePere")) {
        static_cast<data::TSQLPlanComptableOfficielUser&>(*enfant).ComptePere = NouveauPere;
        FSQLRest.Update(*enfant, {"ComptePere"});
    }
    transaction.Commit();
}

data::TID TGestionPlanServer::AuditRecordUpdate(data::TSQLRest& aRest, data::ISignatureService& aSigner,
                                                session::TContexteComptableCustom& aCtxt,
                                                const std::string& aDescription,
                                                const data::TSQLRecord& aNewRec,
                                                const data::TSQLRecord& aOldRec,
                                                const std::string& aTableName)
{
    return PisteDe(aRest, aSigner, aCtxt)->RecordUpdate(aTableName, aOldRec, aNewRec, aDescription);
}

data::TID TGestionPlanServer::AuditPlanCompteChange(data::TSQLRest& aRest, data::ISignatureService& aSigner,
                                                    session::TContexteComptableCustom& aCtxt, data::TID aID,
                                                    const std::string& aNumCompte,
                                                    const std::string& aTableName,
                                                    data::TPisteAuditRecordState aState)
{
    return PisteDe(aRest, aSigner, aCtxt)->PlanCompteChange(aState, aTableName, aNumCompte, {}, aID, {});
}

} // namespace ardela::accounting
