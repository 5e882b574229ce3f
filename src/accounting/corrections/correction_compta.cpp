/*
 * Computes and repairs accounting figures directly on the base. CorrigeBalanceNMoins1 uses the
 * other helpers in turn: it finds the opening-balance entry, sums its lines by account prefix,
 * writes two net results into the previous year's history, and only then sums and writes the two
 * totals. CorrigeSensMontantEcriture stands apart, as a pair of SQL updates in one transaction.
 */
#include "accounting/corrections/correction_compta.h"

#include "accounting/valeurs/valeur_plan.h"
#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "foundation/core/ardela_consts.h"
#include "session/contexts/contexte_comptable.h"

#include <set>

namespace ardela::accounting {

namespace {

using data::TSQLRest;
using foundation::Money;
using foundation::Value;

constexpr std::int64_t kStatusSupprimee =
    static_cast<std::int64_t>(foundation::TStatusSaisie::statusSupprimee);
constexpr int kErreurCompteInterne = 1;

// The set of visited parents is shared by the whole descent and is not undone on return, so a
// parent is expanded once and adds zero if met again.
Money SommeSoldes(TSQLRest& client, session::TContexteComptableCustom& contexte, const std::string& parent,
                  data::TID exercice, std::set<std::string>& vus)
{
    // a chart whose parents make a loop is summed once round the loop
    if (!vus.insert(parent).second) {
        return {};
    }
    Money total;
    for (const auto& compte : client.RetrieveRows<data::TSQLPlanComptableInterne>(
             "(Exercice=?) and (ComptePere=?)", {exercice, parent})) {
        // Only terminal accounts contribute a balance; for the others the descent replaces their
        // own stored figure. The chart rows come from exercice but the balances from contexte, and
        // the two may be on different years.
        total += compte.CompteTerminal ? GetValuePI(client, "SoldeCourant", contexte, compte.Numero)
                                       : SommeSoldes(client, contexte, compte.Numero, exercice, vus);
    }
    return total;
}

} // namespace

data::TID IDMultiligneANouveau(TSQLRest& Client, data::TID ExerciceID)
{
    data::TSQLMultiligne multiligne;
    if (!Client.Retrieve("(Exercice=?) and (TypeMultiligne=?) and (Status<>?)",
                         {Value(ExerciceID),
                          Value(static_cast<std::int64_t>(foundation::TMultiLigneType::MultiLigneANouveau)),
                          Value(kStatusSupprimee)},
                         multiligne)) {
        return 0;
    }
    return multiligne.ID;
}

void SommeMultiligneParCompte(TSQLRest& Client, const std::string& Prefixe, Money& Debit, Money& Credit,
                              data::TID MultiligneID)
{
    // Both results are reset first, so what the caller's variables held before is not added in.
    Debit = {};
    Credit = {};
    // The prefix is escaped so that a % or _ in it matches literally, and only the appended % is a
    // wildcard: "120" finds 120 and 1201 but not 129.
    const auto lignes = Client.RetrieveRows<data::TSQLSaisie>(
        std::string("(Ventilation=?) and (CodeArticle like ?") + data::kLikeEscapeClause +
            ") and (Status<>?)",
        {Value(MultiligneID), Value(data::EscapeLikePattern(Prefixe) + "%"), Value(kStatusSupprimee)});
    for (const auto& ligne : lignes) {
        (ligne.Origine == foundation::TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT ? Debit : Credit) +=
            ligne.Montant;
    }
}

Money SommeSoldesPlanInterne(TSQLRest& Client, session::TContexteComptableCustom& Contexte,
                             const std::string& Parent, data::TID ExerciceID)
{
    // Each call starts with a fresh set, so an account counted under one total can be counted
    // again under another.
    std::set<std::string> vus;
    return SommeSoldes(Client, Contexte, Parent, ExerciceID, vus);
}

void EcritSoldeHistoriqueInterne(TSQLRest& Client, session::TContexteComptableCustom& Contexte,
                                 const std::string& Numero, Money Valeur)
{
    // A value of 150 goes in as a credit of 150 and a debit of zero, -40 as a debit of 40 and a
    // credit of zero. Zero takes the second branch and writes zero on both sides.
    const bool ecrit = Valeur > Money() ? SetValuePIH(Client, Numero, Valeur, Money(), Contexte)
                                        : SetValuePIH(Client, Numero, Money(), -Valeur, Contexte);
    if (!ecrit) {
        throw ECorrectionCompta("Le compte interne " + Numero + " n'existe pas dans l'exercice " +
                                    std::to_string(Contexte.GetExerciceID()),
                                kErreurCompteInterne);
    }
}

void CorrigeBalanceNMoins1(TSQLRest& Client, session::TContexteComptableCustom& Contexte)
{
    const data::TID exercice = Contexte.GetExerciceID();
    // The year and chart are set on a separate context, which leaves the caller's on its own year.
    // The previous year is taken to be the ID just below, so 8 gives 7.
    session::TContexteComptableSimple precedent(Contexte);
    precedent.SetExerciceID(exercice - 1);
    precedent.SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
    // The entry is sought in the current year, because its opening balances carry over what the
    // previous year closed with.
    const data::TID aNouveau = IDMultiligneANouveau(Client, exercice);
    const auto somme = [&](const char* prefixe) {
        Money debit;
        Money credit;
        SommeMultiligneParCompte(Client, prefixe, debit, credit, aNouveau);
        return std::pair{debit, credit};
    };
    const auto [d120, c120] = somme("120");
    const auto [d129, c129] = somme("129");
    const auto [d110, c110] = somme("110");
    const auto [d119, c119] = somme("119");
    // Each figure is a net credit. With 500 credited on 110 and 80 debited on 119, the result is
    // 500 - 80 = 420, written as a credit.
    EcritSoldeHistoriqueInterne(Client, precedent, "ReportAMouveau", (c110 - d110) - (d119 - c119));
    EcritSoldeHistoriqueInterne(Client, precedent, "Report", (c120 - d120) - (d129 - c129));
    // The accounts under each total are listed from the current year's chart, while their balances
    // are read in the previous year's context.
    for (const char* total : {"PassifT1", "Passif"}) {
        EcritSoldeHistoriqueInterne(Client, precedent, total,
                                    SommeSoldesPlanInterne(Client, precedent, total, exercice));
    }
}

void CorrigeSensMontantEcriture(TSQLRest& Client, data::TID ExerciceID)
{
    const std::string ecriture = data::TSQLRecord::SQLTableNameOf(data::TSQLEcriture::StaticClass());
    const std::string plan = data::TSQLRecord::SQLTableNameOf(data::TSQLPlanComptableOfficiel::StaticClass());
    const std::string exercice = session::InlineValue(static_cast<std::int64_t>(ExerciceID));
    const auto miseAJour = [&](const char* montant, bool credit) {
        // the lines of the year only: an account of this year's chart has lines in other years too
        Client.Execute(
            "UPDATE " + ecriture + " SET Montant = " + montant + " WHERE (Exercice=" + exercice +
            ") AND Compte in (SELECT Numero FROM " + plan + " WHERE (Credit=" + session::InlineValue(credit) +
            ") and (CompteTerminal=" + session::InlineValue(true) + ") and (Exercice=" + exercice + "))");
    };
    // Both updates start from the two amount columns and not from Montant, so running them again
    // gives the same result. A line with debit 30 and credit 100 gets 70 on a credit account and
    // -70 on a debit one. An exception skips the commit, and neither update is kept.
    data::TScopedTransaction transaction(Client);
    miseAJour("MontantCredit-MontantDebit", true);
    miseAJour("MontantDebit-MontantCredit", false);
    transaction.Commit();
}

} // namespace ardela::accounting
