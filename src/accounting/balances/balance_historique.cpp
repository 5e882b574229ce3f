/*
 * Corrects the historical balance of a fiscal year on the account tree of a reference year's
 * chart. The constructor loads the chart into noeuds_, linked by indexes, and gives each account
 * its history record, read or new. Calcul then sets the totals of a terminal account and carries
 * them up through its ancestors, in memory only. Enregistre writes the accounts marked as
 * modified, with their audit records, in one audited change. The flag officiel_ selects the
 * official or the internal tables throughout.
 */
#include "accounting/balances/balance_historique.h"

#include "data/audit/piste_audit.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/errors/error.h"
#include "foundation/messages/interaction.h"

#include <map>

namespace ardela::accounting {

using data::TID;
using foundation::Money;
using foundation::Value;

namespace {

// Plan and Historique must be given the same flag, or accounts would be matched with the history
// of the other chart.
const data::ClassDescriptor& Plan(bool officiel)
{
    return officiel ? data::TSQLPlanComptableOfficiel::StaticClass()
                    : data::TSQLPlanComptableInterne::StaticClass();
}

const data::ClassDescriptor& Historique(bool officiel)
{
    return officiel ? data::TSQLPlanComptableOfficielHistorique::StaticClass()
                    : data::TSQLPlanComptableInterneHistorique::StaticClass();
}

std::shared_ptr<data::TSQLPlanComptableHistorique> EnHistorique(std::unique_ptr<data::TSQLRecord> row)
{
    // Ownership passes from the unique to the shared pointer. The cast is not checked: the row
    // must come from one of the two history tables.
    return std::shared_ptr<data::TSQLPlanComptableHistorique>(
        static_cast<data::TSQLPlanComptableHistorique*>(row.release()));
}

// Sets a figure and tells whether it changed.
bool Change(Money& figure, Money valeur)
{
    if (figure == valeur) {
        return false;
    }
    figure = valeur;
    return true;
}

} // namespace

TID TBalanceHistorique::PremierExercice(data::TSQLRest& rest)
{
    // On an empty table Min gives no value, and the result is 0.
    const auto premier = rest.OneFieldValue(
        "SELECT Min(ID) FROM " + data::TSQLRecord::SQLTableNameOf(data::TSQLExercices::StaticClass()));
    return premier ? premier->ToInt64Or(0) : 0;
}

TBalanceHistorique::TBalanceHistorique(data::TSQLRest& rest, data::TPisteAudit& piste, bool officiel,
                                       TID exerciceReference, TID exerciceEtudie,
                                       foundation::TProgress* progress)
    : rest_(rest), piste_(piste), officiel_(officiel), exerciceReference_(exerciceReference),
      exerciceEtudie_(exerciceEtudie)
{
    // Loading happens during construction: it may already ask the user questions and delete
    // history rows.
    Charge(progress);
}

std::shared_ptr<data::TSQLPlanComptableHistorique> TBalanceHistorique::NouvelHistorique() const
{
    return EnHistorique(data::TSQLRecord::CreateOf(Historique(officiel_)));
}

void TBalanceHistorique::Charge(foundation::TProgress* progress)
{
    std::map<std::string, std::size_t, std::less<>> parNumero;
    // The order matters: a parent is looked up only among the accounts already read, so it has to
    // come before its children.
    auto comptes =
        rest_.RetrieveList(Plan(officiel_), "(Exercice=?) ORDER BY Ordre", {Value(exerciceReference_)});
    if (progress != nullptr) {
        progress->SetMaximum(static_cast<std::uint32_t>(comptes.size()));
    }
    for (auto& ligne : comptes) {
        foundation::Next(progress);
        const auto& compte = static_cast<const data::TSQLPlanComptableCustom&>(*ligne);
        TNoeudBalanceHistorique noeud;
        noeud.Numero = compte.Numero;
        noeud.Intitule = compte.Intitule;
        noeud.Credit = compte.Credit;
        noeud.Terminal = compte.CompteTerminal;
        noeud.Niveau = compte.Niveau;
        if (!compte.ComptePere.empty()) {
            if (const auto pere = parNumero.find(std::string(compte.ComptePere)); pere != parNumero.end()) {
                noeud.Parent = static_cast<int>(pere->second);
            } else {
                // The account is kept even so, without a parent: it stands at the top of the tree
                // and its figures add to no other account.
                foundation::Interaction().MessageDialog(
                    {"Incohérence dans le plan " + std::to_string(exerciceReference_) +
                         " au niveau du compte " + std::string(compte.ComptePere),
                     foundation::DialogType::Warning});
            }
        }
        // The chart comes from the reference year but the history from the year studied; the
        // account number is what joins the two.
        auto lus = rest_.RetrieveList(Historique(officiel_), "(Numero=?) and (Exercice=?)",
                                      {Value(std::string(compte.Numero)), Value(exerciceEtudie_)});
        if (!lus.empty() && lus.front()->ID > 0) {
            noeud.Historique = EnHistorique(std::move(lus.front()));
        } else {
            // A record in memory only: Enregistre adds it to the table if a figure of the account
            // changes, and otherwise it is never written.
            noeud.Historique = NouvelHistorique();
            noeud.Historique->Exercice.value = exerciceEtudie_;
            noeud.Historique->Secteur.value = 1;
            noeud.Historique->Numero = compte.Numero;
            noeud.Historique->CompteTerminal = compte.CompteTerminal;
            noeud.Historique->Credit = compte.Credit;
        }
        // Links are positions and not pointers, because noeuds_ may move its elements as it grows.
        const std::size_t index = noeuds_.size();
        if (noeud.Parent >= 0) {
            noeuds_[static_cast<std::size_t>(noeud.Parent)].Enfants.push_back(index);
        }
        // If a number occurs twice, the map keeps the first position, and later children attach to
        // that one.
        parNumero.emplace(std::string(compte.Numero), index);
        noeuds_.push_back(std::move(noeud));
    }
    // the history rows of no account of the chart: out of every calculation, or deleted
    for (auto& ligne : rest_.RetrieveList(Historique(officiel_), "(Exercice=?)", {Value(exerciceEtudie_)})) {
        const auto& historique = static_cast<const data::TSQLPlanComptableHistorique&>(*ligne);
        if (parNumero.contains(std::string(historique.Numero))) {
            continue;
        }
        // Any answer but Ok leaves the row in the table, still outside the calculation.
        if (foundation::Interaction().MessageDialog(
                {"ATTENTION : Le compte " + std::string(historique.Numero) + " est absent du plan " +
                     std::to_string(exerciceReference_) +
                     "\rle calcul ne va pas le prendre en compte et le résultat risque d'être incohérent"
                     "\rVoulez-vous l'effacer de l'historique?",
                 foundation::DialogType::Confirmation,
                 {foundation::Button::Ok, foundation::Button::Cancel}}) != foundation::Answer::Ok) {
            continue;
        }
        // The audit record and the deletion belong to one change, confirmed by Valide once both
        // are done.
        data::TChangementAudite changement(piste_);
        piste_.RecordDelete(data::TSQLRecord::SQLTableNameOf(Historique(officiel_)), historique,
                            "Correction balance initial " + std::to_string(historique.Exercice.value));
        rest_.Delete(Historique(officiel_), historique.ID);
        changement.Valide();
    }
}

bool TBalanceHistorique::AModifications() const
{
    // Tells of changes since the load or the last successful Enregistre, which clears the flags.
    for (const auto& noeud : noeuds_) {
        if (noeud.Modifie) {
            return true;
        }
    }
    return false;
}

void TBalanceHistorique::Calcul(std::size_t index, Money totalDebit, Money totalCredit)
{
    // An index outside the tree raises std::out_of_range.
    auto& noeud = noeuds_.at(index);
    // For an account with children the totals passed in are ignored: its own are the sums of its
    // children.
    if (noeud.Terminal) {
        // Change stands before the || on purpose: the other way round, an account already modified
        // would skip the call and keep its old figure.
        noeud.Modifie = Change(noeud.Historique->TotalCredit, totalCredit) || noeud.Modifie;
        noeud.Modifie = Change(noeud.Historique->TotalDebit, totalDebit) || noeud.Modifie;
    }
    Recalcule(index);
}

void TBalanceHistorique::Recalcule(std::size_t index)
{
    // climbing by the tree's links: an account put at the top for want of its parent stops there
    for (int courant = static_cast<int>(index); courant >= 0;
         courant = noeuds_[static_cast<std::size_t>(courant)].Parent) {
        auto& noeud = noeuds_[static_cast<std::size_t>(courant)];
        auto& h = *noeud.Historique;
        bool change = false;
        // Direct children are enough, as each already holds the sum of its own. Children with
        // credits of 100 and 50 and debits of 30 and 0 give 150 and 30.
        if (!noeud.Terminal) {
            Money credits;
            Money debits;
            for (const std::size_t enfant : noeud.Enfants) {
                credits += noeuds_[enfant].Historique->TotalCredit;
                debits += noeuds_[enfant].Historique->TotalDebit;
            }
            change = Change(h.TotalCredit, credits) || change;
            change = Change(h.TotalDebit, debits) || change;
        }
        const Money zero{};
        // The balance is counted in the account's normal direction: credits of 150 and debits of
        // 30 give 120 on a credit account and -120 on a debit one.
        const Money solde = noeud.Credit ? h.TotalCredit - h.TotalDebit : h.TotalDebit - h.TotalCredit;
        const bool positif = solde > zero;
        // A positive balance goes to the account's own side and zero to the other. A negative one
        // goes to the opposite side with its sign: -20 on a credit account puts -20 in SoldeDebit
        // and 0 in SoldeCredit.
        if (noeud.Credit) {
            change = Change(h.SoldeCredit, positif ? solde : zero) || change;
            change = Change(h.SoldeDebit, positif ? zero : solde) || change;
        } else {
            change = Change(h.SoldeDebit, positif ? solde : zero) || change;
            change = Change(h.SoldeCredit, positif ? zero : solde) || change;
        }
        change = Change(h.SoldeCourant, solde) || change;
        // An earlier mark is kept: a pass that changes nothing must not hide a change not yet
        // saved.
        noeud.Modifie = noeud.Modifie || change;
    }
}

void TBalanceHistorique::Enregistre()
{
    const auto& table = Historique(officiel_);
    const std::string nomTable = data::TSQLRecord::SQLTableNameOf(table);
    // The IDs as they stand before any row is added, in the order of noeuds_, for the guard to put
    // back.
    std::vector<TID> avant;
    for (const auto& noeud : noeuds_) {
        avant.push_back(noeud.Historique->ID);
    }
    // a failure rolls the rows back: the records added keep no ID of a row that is not there
    foundation::ScopeGuard annule([&] {
        for (std::size_t i = 0; i < noeuds_.size(); ++i) {
            noeuds_[i].Historique->ID = avant[i];
        }
    });
    {
        // The inner block ends the change before the guard is dismissed; on an exception, the
        // change is closed first and the IDs are restored after it.
        data::TChangementAudite changement(piste_);
        for (auto& noeud : noeuds_) {
            if (!noeud.Modifie) {
                continue;
            }
            auto& h = *noeud.Historique;
            const std::string description = "Correction " + std::to_string(h.Exercice.value);
            if (h.ID > 0) {
                // The record in memory already holds the new figures, so the old ones are read
                // from the table before the update, for the audit.
                auto ancien = data::TSQLRecord::CreateOf(table);
                if (!rest_.Retrieve(h.ID, *ancien)) {
                    // Leaves the method before Valide, so the corrections already made in this
                    // change are not confirmed either.
                    throw foundation::Error("L'historique du compte " + noeud.Numero + " n'existe plus");
                }
                rest_.Update(h);
                piste_.RecordUpdate(nomTable, *ancien, h, description);
            } else {
                rest_.Add(h);
                // Recorded after the addition, when the record has its ID.
                piste_.RecordAdd(nomTable, h, description);
            }
        }
        changement.Valide();
    }
    annule.Dismiss();
    // Reached only after the change is confirmed: after a failure the flags remain, and a new call
    // tries the same accounts again.
    for (auto& noeud : noeuds_) {
        noeud.Modifie = false;
    }
}

} // namespace ardela::accounting
