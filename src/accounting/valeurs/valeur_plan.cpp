/*
 * Reads and writes single money amounts of chart accounts by column name. A read lowers the field
 * name, takes off a year suffix, builds a context for that year, picks the user's copy or the
 * history table and fetches one row. A write finds the account's row or builds one from the shared
 * chart, sets the column, then adds or updates the row. Field names are resolved by Colonne and do
 * not enter the text of a statement. A missing account is 0 for a reader, false for the internal
 * setters and an EValeurPlan for the official history.
 */
#include "accounting/valeurs/valeur_plan.h"

#include "data/orm/sql_model.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"
#include "session/contexts/contexte_comptable.h"

#include <algorithm>

namespace ardela::accounting {

namespace {

using data::ClassDescriptor;
using data::TSQLRest;
using foundation::Money;
using foundation::Value;
using session::TContexteComptableCustom;
using session::TContexteComptableSimple;

constexpr std::string_view kMarqueNMoins = "nmoins";
constexpr std::string_view kMarqueNPlus1 = "nplus1";
constexpr std::string_view kMarqueBudget = "budget";
constexpr std::string_view kSoldeAnterieur = "soldeanterieurnmoins";

// The column of the table that the name gives, case ignored; anything else is refused before
// it comes near a statement.
const data::TSQLColumn& Colonne(const ClassDescriptor& table, const std::string& nom,
                                const std::string& champ)
{
    // nom is what is looked up and champ what the message shows, since the caller may have cut a
    // suffix from the name it was given. An empty nom is refused too, and GetValuePlan counts on
    // that.
    const auto* colonne = data::TSQLRecordProperties::Of(table).Find(nom);
    if (nom.empty() || colonne == nullptr) {
        throw EValeurPlan("Le champ \"" + champ + "\" n'est pas une colonne de la table " +
                              data::TSQLRecord::SQLTableNameOf(table),
                          kErreurChampInconnu);
    }
    return *colonne;
}

Money EnMonnaie(const Value& valeur)
{
    // Text that is no amount and values of other kinds become 0, so a report that asks for a label
    // column gets a number and not an error.
    if (valeur.IsNumber()) {
        return valeur.ToMoney();
    }
    if (valeur.IsText()) {
        try {
            return Money::Parse(*valeur.Get<std::string>());
        } catch (const foundation::EConvertError&) {
            return {};
        }
    }
    return {};
}

bool EstPartage(const ClassDescriptor& plan)
{
    // Compares the addresses of the descriptors, so only the two shared classes themselves match;
    // a class derived from one of them does not.
    return &plan == &data::TSQLPlanComptableOfficiel::StaticClass() ||
           &plan == &data::TSQLPlanComptableInterne::StaticClass();
}

bool EstOfficiel(const ClassDescriptor& plan)
{
    // InheritsFrom takes in the derived classes as well. A plan that fails this test is handled as
    // an internal one by GetValuePlan.
    return plan.InheritsFrom(data::TSQLPlanComptableOfficiel::StaticClass());
}

// Whether the user has copies of the chart in the context's year.
bool ExisteCopieUtilisateur(TSQLRest& rest, const ClassDescriptor& copie, TContexteComptableCustom& contexte)
{
    auto ligne = data::TSQLRecord::CreateOf(copie);
    // One row of any account is enough and the sector is not looked at: the question is whether
    // the user has a copy at all.
    return rest.Retrieve("(Exercice = ?) AND (Utilisateur = ?)",
                         {Value(contexte.GetExerciceID()), Value(contexte.GetUtilisateurID())}, *ligne);
}

bool LitCompte(TSQLRest& rest, const std::string& numero, const std::string& clause, data::TSQLRecord& ligne)
{
    // The brackets keep an OR inside the clause from getting round the account number. The clause
    // is joined as text and so has to come from a context, while the number is bound as a value.
    return rest.Retrieve("(Numero = ?) AND (" + clause + ")", {Value(numero)}, ligne);
}

void PoseValeur(data::TSQLRecord& ligne, const std::string& champ, Money valeur)
{
    // The amount passes through the column's own conversion from SQL. An unknown column throws
    // here, before the setters store anything.
    Colonne(ligne.ClassType(), champ, champ).FromSql(ligne, data::SqlFromValue(Value(valeur)));
}

void AjouteOuMetAJour(TSQLRest& rest, data::TSQLRecord& ligne)
{
    // ID 0 marks a row just built from the chart and not stored yet; a row read from the store has
    // its ID.
    if (ligne.ID == 0) {
        rest.Add(ligne);
    } else {
        rest.Update(ligne);
    }
}

} // namespace

Money GetValuePI(TSQLRest& aConn, const std::string& aFieldName, TContexteComptableCustom& aCtxt,
                 const std::string& aNumero)
{
    return GetValuePlan(aConn, *aCtxt.PlanComptableInterne(), aCtxt, aNumero, aFieldName);
}

Money GetValuePO(TSQLRest& aConn, const std::string& aFieldName, TContexteComptableCustom& aCtxt,
                 const std::string& aNumero)
{
    return GetValuePlan(aConn, *aCtxt.PlanComptableOfficiel(), aCtxt, aNumero, aFieldName);
}

Money GetValuePlan(TSQLRest& aConn, const ClassDescriptor& aPlan, TContexteComptableCustom& aCtxt,
                   const std::string& aNumero, const std::string& aFieldName)
{
    std::string f = aFieldName;
    std::transform(f.begin(), f.end(), f.begin(), foundation::LowerAscii);
    std::string colonne = f;
    std::unique_ptr<TContexteComptableSimple> contexte;
    if (f.find(kMarqueNMoins) != std::string::npos) {
        // The suffix ends in one digit, which goes to CreateNMoins1: from "soldecourantnmoins2"
        // the 2 is taken, then 7 characters are cut, the marker's 6 and the digit, to leave
        // "soldecourant".
        const char chiffre = f.back();
        if (chiffre < '0' || chiffre > '9') {
            // The empty name makes Colonne throw, so a suffix without its digit does not reach the
            // subtraction on chiffre below.
            Colonne(aPlan, {}, aFieldName);
        }
        // SoldeAnterieurNMoins1 reads SoldeCourant of the year it moves to. A bare "NMoins1"
        // leaves an empty column name, which Colonne refuses further down.
        colonne = f.starts_with(kSoldeAnterieur) ? std::string("SoldeCourant")
                                                 : f.substr(0, f.size() - kMarqueNMoins.size() - 1);
        contexte = TContexteComptableSimple::CreateNMoins1(aCtxt, chiffre - '0');
    } else if (f.find(kMarqueNPlus1) != std::string::npos) {
        // "BudgetNPlus1" loses 6 characters and leaves "budget". f keeps the whole name, which is
        // what the budget test below looks at.
        colonne = f.substr(0, f.size() - kMarqueNPlus1.size());
        contexte = TContexteComptableSimple::CreateNPlus1(aCtxt);
    } else {
        contexte = TContexteComptableSimple::CreateFrom(aCtxt);
    }
    const bool officiel = EstOfficiel(aPlan);
    const ClassDescriptor& copie = officiel ? data::TSQLPlanComptableOfficielUser::StaticClass()
                                            : data::TSQLPlanComptableInterneUser::StaticClass();
    // The history serves the shared charts, the budget names, and users without a copy in the year
    // asked for. The copy is searched last, so that its query runs only when the first two tests
    // do not settle the matter. contexte is already that of the moved year, so a user with a copy
    // this year can still be answered from the history for an earlier one.
    const bool historique = EstPartage(aPlan) || f.find(kMarqueBudget) != std::string::npos ||
                            !ExisteCopieUtilisateur(aConn, copie, *contexte);
    const ClassDescriptor& table = !historique ? copie
                                   : officiel  ? data::TSQLPlanComptableOfficielHistorique::StaticClass()
                                               : data::TSQLPlanComptableInterneHistorique::StaticClass();
    const std::string clause = !historique ? (officiel ? contexte->GetPlanComptableOfficielWhere(false)
                                                       : contexte->GetPlanComptableInterneWhere(false))
                               : officiel  ? contexte->PlanComptableOfficielHistoriqueWhere()
                                           : contexte->GetPlanComptableInterneHistoriqueWhere(false);
    const auto& lue = Colonne(table, colonne, aFieldName);
    auto ligne = data::TSQLRecord::CreateOf(table);
    // An account missing from the chosen table gives 0; the other table is not tried.
    if (!LitCompte(aConn, aNumero, clause, *ligne)) {
        return {};
    }
    return EnMonnaie(data::ValueFromSql(lue.ToSql(*ligne)));
}

std::unique_ptr<data::TSQLPlanComptableInterneUser>
GetComptePIUser(TSQLRest& aClient, const std::string& aNumero, const ClassDescriptor& aPlan,
                data::TID aUtilisateur, data::TID aSecteur, data::TID aExercice)
{
    // A plan class that is not a user's copy has no row to offer here, so with the shared internal
    // chart the SetValuePI calls return false.
    if (!aPlan.InheritsFrom(data::TSQLPlanComptableInterneUser::StaticClass())) {
        return nullptr;
    }
    auto ligne =
        foundation::CheckedOwnerCast<data::TSQLPlanComptableInterneUser>(data::TSQLRecord::CreateOf(aPlan));
    if (aClient.Retrieve("(Numero = ?) and (Utilisateur=?) and (Secteur=?) and (Exercice=?)",
                         {Value(aNumero), Value(aUtilisateur), Value(aSecteur), Value(aExercice)}, *ligne)) {
        return ligne;
    }
    // Only the plain copy class may get a new row; for a class derived from it, a row not found
    // ends the search.
    if (&aPlan != &data::TSQLPlanComptableInterneUser::StaticClass()) {
        return nullptr;
    }
    data::TSQLPlanComptableInterne compte;
    if (!aClient.Retrieve("(Numero = ?) and (Exercice=?)", {Value(aNumero), Value(aExercice)}, compte)) {
        return nullptr;
    }
    auto nouvelle = std::make_unique<data::TSQLPlanComptableInterneUser>();
    nouvelle->TSQLRecordExercice::InitializeExercice(compte, aExercice);
    // The shared row was found by number and year alone. The sector and the user complete the key,
    // without which the next lookup would miss the row once it is stored.
    nouvelle->Secteur.value = aSecteur;
    nouvelle->Utilisateur.value = aUtilisateur;
    return nouvelle;
}

std::unique_ptr<data::TSQLPlanComptableInterneHistorique>
GetCompteInterneHistorique(TSQLRest& aClient, const std::string& aNumero, TContexteComptableCustom& aCtxt)
{
    auto ligne = std::make_unique<data::TSQLPlanComptableInterneHistorique>();
    if (LitCompte(aClient, aNumero, aCtxt.GetPlanComptableInterneHistoriqueWhere(false), *ligne)) {
        return ligne;
    }
    data::TSQLPlanComptableInterne compte;
    if (!aClient.Retrieve("(Numero = ?) and (Exercice=?)", {Value(aNumero), Value(aCtxt.GetExerciceID())},
                          compte)) {
        return nullptr;
    }
    auto nouvelle = std::make_unique<data::TSQLPlanComptableInterneHistorique>();
    nouvelle->InitializeHistoriqueFromPlan(compte);
    // The sector has to be the context's own, as the chart row was found without one.
    nouvelle->Secteur.value = aCtxt.GetSecteurID();
    return nouvelle;
}

bool SetValuePI(TSQLRest& FSQLRest, const std::string& aFieldName, const std::string& aNumero, Money aValue,
                TContexteComptableCustom& aCtxt)
{
    auto ligne = GetComptePIUser(FSQLRest, aNumero, *aCtxt.PlanComptableInterne(), aCtxt.GetUtilisateurID(),
                                 aCtxt.GetSecteurID(), aCtxt.GetExerciceID());
    if (!ligne) {
        return false;
    }
    PoseValeur(*ligne, aFieldName, aValue);
    AjouteOuMetAJour(FSQLRest, *ligne);
    return true;
}

bool SetValuePI(TSQLRest& FSQLRest, const std::string& aNumero, Money aCredit, Money aDebit,
                TContexteComptableCustom& aCtxt)
{
    return SetValuePI(FSQLRest, aNumero, aCredit, aDebit, aCtxt.GetExerciceID(), aCtxt.GetSecteurID(),
                      aCtxt.GetUtilisateurID(), *aCtxt.PlanComptableInterne());
}

bool SetValuePI(TSQLRest& FSQLRest, const std::string& aNumero, Money aCredit, Money aDebit,
                data::TID ExerciceID, data::TID SecteurID, data::TID UtilisateurID,
                const ClassDescriptor& PlanComptableInterne)
{
    auto ligne =
        GetComptePIUser(FSQLRest, aNumero, PlanComptableInterne, UtilisateurID, SecteurID, ExerciceID);
    if (!ligne) {
        return false;
    }
    // Credit comes before debit here and in the other setters of totals; both are Money, so
    // swapped arguments would compile without a word.
    ligne->InitChampComptable(aCredit, aDebit);
    AjouteOuMetAJour(FSQLRest, *ligne);
    return true;
}

bool SetValuePIH(TSQLRest& FSQLRest, const std::string& aFieldName, const std::string& aNumero, Money aValue,
                 TContexteComptableCustom& aCtxt)
{
    auto ligne = GetCompteInterneHistorique(FSQLRest, aNumero, aCtxt);
    if (!ligne) {
        return false;
    }
    // An unknown column throws here, after the lookup and before the write, so a row made from the
    // chart is not stored half filled.
    PoseValeur(*ligne, aFieldName, aValue);
    AjouteOuMetAJour(FSQLRest, *ligne);
    return true;
}

bool SetValuePIH(TSQLRest& FSQLRest, const std::string& aNumero, Money aCredit, Money aDebit,
                 TContexteComptableCustom& aCtxt)
{
    // an account in neither the history nor the chart is not written: say so
    auto ligne = GetCompteInterneHistorique(FSQLRest, aNumero, aCtxt);
    if (!ligne) {
        return false;
    }
    ligne->InitChampComptable(aCredit, aDebit);
    AjouteOuMetAJour(FSQLRest, *ligne);
    return true;
}

void SetValuePOH_ExerciceContexte(TSQLRest& aConn, const std::string& aFieldName, const std::string& aNumero,
                                  Money aValue, TContexteComptableCustom& aCtxt)
{
    data::TSQLPlanComptableOfficielHistorique historique;
    // the column is checked before anything is read or made
    Colonne(historique.ClassType(), aFieldName, aFieldName);
    if (!LitCompte(aConn, aNumero, aCtxt.PlanComptableOfficielHistoriqueWhere(), historique)) {
        // The copy of the context is pointed at the shared chart, so that the clause suits that
        // table even when aCtxt names another chart class.
        TContexteComptableSimple partage(aCtxt);
        partage.SetPlanComptableOfficiel(data::TSQLPlanComptableOfficiel::StaticClass());
        data::TSQLPlanComptableOfficiel compte;
        if (!LitCompte(aConn, aNumero, partage.GetPlanComptableOfficielWhere(false), compte)) {
            // The budget tools recognise this code and pass over the account; under another code
            // their run would stop here.
            throw EValeurPlan("Le compte " + aNumero +
                                  " n'existe pas dans le plan comptable officiel de l'exercice " +
                                  std::to_string(aCtxt.GetExerciceID()),
                              kErreurCompteInconnu);
        }
        historique.TSQLRecordExercice::InitializeExercice(compte, aCtxt.GetExerciceID());
        historique.Secteur.value = aCtxt.GetSecteurID();
    }
    PoseValeur(historique, aFieldName, aValue);
    AjouteOuMetAJour(aConn, historique);
}

} // namespace ardela::accounting
