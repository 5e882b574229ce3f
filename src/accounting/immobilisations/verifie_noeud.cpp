/*
 * Checks the nodes of the entries tree and turns the messages found into an error level and an
 * icon. VerifieNoeud clears a node's list, lets Verifie choose the checks from DataType, sets the
 * level to 0 or 2 and hands it to PropageErreur, which climbs through Pere. VerifieEmprunt does
 * this for a loan and then its repayments, so the loan must come first. The lists and levels live
 * in the nodes and are shared by these steps.
 */
#include "accounting/immobilisations/verifie_noeud.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/variant_list.h"
#include "foundation/format/format.h"
#include "session/roles/role_comptable.h"

#include <algorithm>

namespace ardela::accounting {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

namespace {

constexpr int kNiveauErreur = 2;
// Base of the icon number: a node without error shows 3 + 0 = 3, one at the error level 3 + 2 = 5.
constexpr int kIconeErreur = 3;

// A table name cannot be a bound SQL parameter, so it is chosen here from fixed names and joined
// into the query. The official chart is also the fallback after the switch.
const char* TablePlan(PlanVerifie Plan)
{
    switch (Plan) {
    case PlanVerifie::Analytique1:
        return "PlanAnalytique1";
    case PlanVerifie::Analytique2:
        return "PlanAnalytique2";
    case PlanVerifie::Analytique3:
        return "PlanAnalytique3";
    case PlanVerifie::Officiel:
        break;
    }
    return "PlanComptableOfficiel";
}

std::optional<std::string> Intitule(session::IBaseComptable& Base, const std::string& Compte,
                                    PlanVerifie Plan)
{
    // Null as the default tells a missing account from one whose title is empty: only Null gives
    // nullopt, and the empty title still counts as found.
    const Value intitule = Base.Connection().ValueFromSQL(
        std::string("SELECT Intitule FROM ") + TablePlan(Plan) + " WHERE Numero=:Numero LIMIT 1",
        {Value(Compte)}, Value::Null());
    if (intitule.IsNull()) {
        return std::nullopt;
    }
    return intitule.ToTextOr("");
}

// Adds at most one message, so an empty account is not also reported as missing from its chart.
void VerifieCompte(session::IBaseComptable& Base, TTreeDataType& Data, const std::string& Compte,
                   PlanVerifie Plan, const std::string& Description)
{
    if (Compte.empty()) {
        Data.ListeErreur.push_back("Le compte " + Description + " n'est pas initialisé");
    } else if (!Intitule(Base, Compte, Plan)) {
        Data.ListeErreur.push_back("Le compte " + Description + " (" + Compte + ") n'existe pas");
    }
}

void VerifieAnalytiques(session::IBaseComptable& Base, TTreeDataType& Data)
{
    const struct {
        // A reference, so the default code set in the loop is written into the node itself and
        // stays there after the check.
        std::string& code;
        PlanVerifie plan;
        foundation::TPlanAnalytiques label;
    } codes[] = {
        {Data.CodeAnalytique1, PlanVerifie::Analytique1, foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU},
        {Data.CodeAnalytique2, PlanVerifie::Analytique2, foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM},
        {Data.CodeAnalytique3, PlanVerifie::Analytique3, foundation::TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR},
    };
    for (const auto& c : codes) {
        // An empty code is replaced before the lookup, so it is never reported as not initialised;
        // the default must still exist in the chart or it is reported as missing.
        if (c.code.empty()) {
            c.code = "9999";
        }
        VerifieCompte(Base, Data, c.code, c.plan,
                      "d'imputation analytique " + Base.getC_LABEL_PLAN_ANALYTIQUES(c.label));
    }
}

std::string Montant(Money montant)
{
    return foundation::FormatFloat("# ### ##0.00 €", montant.ToDouble(), foundation::FrenchFormatSettings());
}

std::string Date(TDateTime date)
{
    return foundation::DateToStr(date, foundation::FrenchFormatSettings());
}

// Compares the capital still to be repaid from the start of the year with the account's earlier
// balance. All loans on the same account that predate the year are added up, since they share one
// balance: with 3000 and 2000 left, a balance of 4800 is reported with a difference of 200.
void VerifieSoldeEmprunt(session::IBaseComptable& Base, TTreeDataType_Emp& Data)
{
    const Money restant = Base.Connection().SUM(
        "MontantCapital", "LigneEmprunt",
        "(DateOperation>=:Debut) AND (NEmprunt in (SELECT Numero FROM Emprunt WHERE (CompteEmprunt=:Compte) "
        "AND "
        "(DateAnniversaire<:Avant)))",
        {Value(Base.DebutExercice()), Value(Data.CompteEmprunt), Value(Base.DebutExercice())});
    const Money solde = Base.GetValuePO("SoldeAnterieurNMoins1", Data.CompteEmprunt);
    if (restant == solde) {
        return;
    }
    // An empty entry sets this group of messages apart from those before it.
    Data.ListeErreur.emplace_back();
    Data.ListeErreur.push_back("Le total du compte " + Data.CompteEmprunt + " ne semble pas cohérent " +
                               "avec les lignes de remboursements restantes au début de l'exercice");
    Data.ListeErreur.push_back("   Total des remboursements à effectuer = " + Montant(restant));
    Data.ListeErreur.push_back("   Solde au " + Date(Base.DebutExercice()) + " = " + Montant(solde));
    Data.ListeErreur.push_back("   Différence = " + Montant(restant - solde));
}

// The casts below are unchecked: DataType must match the real type of the node's data.
void Verifie(session::IBaseComptable& Base, TTreeDataType& Data, TDateTime Maintenant)
{
    switch (Data.DataType) {
    case TTtreeType::Emprunt: {
        auto& e = static_cast<TTreeDataType_Emp&>(Data);
        VerifieAnalytiques(Base, e);
        VerifieCompte(Base, e, e.CompteEmprunt, PlanVerifie::Officiel, "d'imputation du crédit");
        VerifieCompte(Base, e, e.CompteRembInteret, PlanVerifie::Officiel,
                      "d'imputation du remboursement des intérêts");
        VerifieCompte(Base, e, e.CompteRembAssurance, PlanVerifie::Officiel,
                      "d'imputation du remboursement de l'assurance");
        if (e.DateAnniversaire > Base.DebutExercice() && e.DateAnniversaire <= Base.FinExercice() &&
            e.LigneSaisie.empty()) {
            e.ListeErreur.emplace_back("Les écritures d'enregistrement de l'emprunt ne semble pas passée");
        }
        VerifieSoldeEmprunt(Base, e);
        break;
    }
    case TTtreeType::PaiementEmprunt: {
        const auto& r = static_cast<const TTreeDataType_Emp&>(Data);
        if (r.DateOperation < Maintenant && r.LigneSaisie.empty()) {
            Data.ListeErreur.emplace_back("Opération non passée");
        }
        break;
    }
    case TTtreeType::Amortissement:
    case TTtreeType::Composante:
    case TTtreeType::RacineImmo: {
        auto& c = static_cast<TTreeDataType_Immo&>(Data);
        // With no depreciation there is no entry to post, so the accounts are not needed; the list
        // stays empty and the codes keep their values.
        if (c.fValeurAmmortissment.IsZero()) {
            break;
        }
        VerifieAnalytiques(Base, c);
        VerifieCompte(Base, c, c.CompteCredit, PlanVerifie::Officiel, "d'imputation du crédit");
        VerifieCompte(Base, c, c.CompteDebit, PlanVerifie::Officiel, "d'imputation du débit");
        VerifieCompte(Base, c, c.CompteImmo, PlanVerifie::Officiel,
                      " qui à servit à enregistrer l'immobilisation");
        break;
    }
    case TTtreeType::RacineEmprunt:
        break;
    }
}

} // namespace

std::string AfficheCompte(session::IBaseComptable& Base, const std::string& Compte, PlanVerifie Plan)
{
    if (Compte.empty()) {
        return "Erreur compte non initialisé";
    }
    const auto intitule = Intitule(Base, Compte, Plan);
    if (!intitule) {
        return "Erreur compte non trouvé";
    }
    return Compte + " : " + *intitule;
}

// The node must have data, which is used here without a test. The list is cleared because the
// checks only append, and the icon is reset because PropageErreur leaves it alone on a node that
// ignores errors.
void VerifieNoeud(session::IBaseComptable& Base, NoeudEcriture& Noeud, TDateTime Maintenant)
{
    auto& data = *Noeud.Data;
    data.ListeErreur.clear();
    Noeud.Icone = 0;
    Verifie(Base, data, Maintenant);
    // Set before the call, so that PropageErreur finds the node's own level equal to the new one
    // and does not skip it.
    data.fErreur = data.ListeErreur.empty() ? 0 : kNiveauErreur;
    PropageErreur(Noeud, data.fErreur);
}

void PropageErreur(NoeudEcriture& Noeud, int Niveau)
{
    for (NoeudEcriture* n = &Noeud; n != nullptr; n = n->Pere) {
        // Skips this node but keeps climbing. A parent at level 2 keeps its level and icon when
        // one child comes back at 0, since another may still be in error; only verifying the
        // parent itself lowers its level.
        if (!n->Data || Niveau < n->Data->fErreur) {
            continue;
        }
        n->Data->fErreur = Niveau;
        // Ignoring errors silences only the icon; the level and the messages are still recorded.
        if (!n->Data->fIgnoreErreur) {
            n->Icone = kIconeErreur + Niveau;
        }
    }
}

void VerifieEmprunt(session::IBaseComptable& Base, NoeudEcriture& Emprunt, TDateTime Maintenant)
{
    // Comes first because it clears the loan's list, to which the repayments' messages are then
    // added.
    VerifieNoeud(Base, Emprunt, Maintenant);
    int niveau = Emprunt.Data->fErreur;
    for (auto& remboursement : Emprunt.Enfants) {
        VerifieNoeud(Base, *remboursement, Maintenant);
        const auto& messages = remboursement->Data->ListeErreur;
        if (!messages.empty()) {
            auto& liste = Emprunt.Data->ListeErreur;
            // Each failing repayment adds a blank entry, its name, then its messages indented
            // beneath.
            liste.emplace_back();
            liste.push_back(remboursement->Nom);
            for (const auto& m : messages) {
                liste.push_back("     " + m);
            }
        }
        niveau = std::max(niveau, remboursement->Data->fErreur);
    }
    // Set last from the highest level met, so one failing repayment gives icon 5 even to a loan
    // whose own checks pass.
    if (!Emprunt.Data->fIgnoreErreur) {
        Emprunt.Icone = kIconeErreur + niveau;
    }
}

void BasculeIgnoreErreur(session::IBaseComptable& Base, NoeudEcriture& Remboursement, TDateTime Maintenant)
{
    auto& data = static_cast<TTreeDataType_Emp&>(*Remboursement.Data);
    foundation::TVariantList champs;
    champs.Add("IgnoreErreur", Value(!data.fIgnoreErreur));
    // The row is written before the flag in memory changes, so a failed update or a NumeroRemb
    // that is not a number throws with the node unchanged.
    data::UpdateTableORM(Base.Connection(), "LigneEmprunt", champs, {Value(std::stoi(data.NumeroRemb))},
                         "Numero=:Numero");
    data.fIgnoreErreur = !data.fIgnoreErreur;
    // Refreshes the repayment's icon and carries its level up; the messages gathered in the loan's
    // list are rebuilt only by VerifieEmprunt.
    VerifieNoeud(Base, Remboursement, Maintenant);
}

} // namespace ardela::accounting
