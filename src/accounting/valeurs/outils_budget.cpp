/*
 * Fills the working year's budgets from the history rows of the year before, by copying the old
 * budgets or by drawing them from the balances, and resets account flags for the support team.
 * Both fillers clear the sector's budgets, walk the rows of LignesPrecedentes in account order and
 * write through PoseBudget, which passes over accounts the chart has lost. Amounts are computed on
 * 128-bit whole numbers, and DivisePair does the rounding. The three tools that write commit at
 * their end, so an error on the way leaves the work uncommitted.
 */
#include "accounting/valeurs/outils_budget.h"

#include "accounting/valeurs/valeur_plan.h"
#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/errors/error.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

#include <cstdint>
#include <string>

namespace ardela::accounting {

namespace {

using foundation::Money;
using foundation::Value;
using Historique = data::TSQLPlanComptableOfficielHistorique;

// n / d to the nearest whole, ties to even; d > 0.
__int128 DivisePair(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) {
        r = -r;
    }
    // The sign comes from n because q may already be 0: -3 / 4 gives q = 0 and r = 3, and 6 > 4
    // moves q to -1. A tie moves only an odd q: 7 / 2 stops at 3 and becomes 4, while 5 / 2 stays
    // at 2.
    const int signe = n < 0 ? -1 : 1;
    if (2 * r > d || (2 * r == d && q % 2 != 0)) {
        q += signe;
    }
    return q;
}

__int128 Absolu(__int128 v)
{
    return v < 0 ? -v : v;
}

// The amount times (1 + p/100) in cents: raw ten-thousandths times (10^6 + raw p) is in 10^-10.
__int128 CentimesAugmentes(Money Montant, Money Pourcentage)
{
    // 100.00 plus 5 per cent is 1000000 * 1050000 / 10^8 = 10500 cents. The cast comes before the
    // product, which for large amounts would not fit in 64 bits.
    return DivisePair(static_cast<__int128>(Montant.Raw()) *
                          (1000000 + static_cast<__int128>(Pourcentage.Raw())),
                      100000000);
}

std::string NomHistorique()
{
    return data::TSQLRecord::SQLTableNameOf(Historique::StaticClass());
}

// The terminal expense and revenue rows of the year before in the working sector.
std::vector<Historique> LignesPrecedentes(session::IBaseComptable& Base, const std::string& Plus)
{
    return Base.RestClient().RetrieveRows<Historique>(
        "(Exercice = ?) AND (Secteur = ?) AND (CompteTerminal = ?) AND ((Numero LIKE '6%') OR (Numero LIKE "
        "'7%'))" +
            Plus + " ORDER BY Numero",
        {Value(Base.AnneeExercice() - 1), Value(Base.SecteurCourant()), Value(true)});
}

void EffaceBudgets(session::IBaseComptable& Base)
{
    Base.RestClient().Execute(
        "UPDATE " + NomHistorique() + " SET Budget=0 WHERE (Exercice=" +
        session::InlineValue(static_cast<std::int64_t>(Base.AnneeExercice())) +
        ") AND (Secteur=" + session::InlineValue(static_cast<std::int64_t>(Base.SecteurCourant())) + ")");
}

// An account gone from the working year's chart keeps no budget there.
void PoseBudget(session::IBaseComptable& Base, const std::string& Numero, Money Budget)
{
    try {
        SetValuePOH_ExerciceContexte(Base.RestClient(), "Budget", Numero, Budget, Base.ContexteComptable());
    } catch (const EValeurPlan& e) {
        // Only the missing account is passed over; an unknown column, for instance, goes on to the
        // caller and stops the whole run before its commit.
        if (e.code() != kErreurCompteInconnu) {
            throw;
        }
    }
}

} // namespace

Money AppliquePourcentage(Money Montant, Money Pourcentage)
{
    return Money::FromCents(static_cast<std::int64_t>(CentimesAugmentes(Montant, Pourcentage)));
}

std::optional<Money> BudgetDepuisSolde(Money Solde, Money TotalClasse, Money Seuil, Money Pourcentage)
{
    // |solde| > |total| * seuil / 100, in whole numbers: raw solde * 10^6 against raw total * raw seuil
    if (Absolu(static_cast<__int128>(Solde.Raw())) * 1000000 <=
        Absolu(static_cast<__int128>(TotalClasse.Raw()) * Seuil.Raw())) {
        // Equality is not enough: with a total of 10000, a threshold of 1 and a balance of 100,
        // both sides are 10^12 and there is no budget. A zero balance gives none either, whatever
        // the total.
        return std::nullopt;
    }
    // Rounding twice can differ from rounding once: 101.4960 at 0 per cent becomes 101.50, a tie
    // that goes to the even 102, where a single step would give 101.
    return Money::FromUnits(
        static_cast<std::int64_t>(DivisePair(CentimesAugmentes(Solde, Pourcentage), 100)));
}

bool ExercicePrecedentPresent(session::IBaseComptable& Base)
{
    data::TSQLExercices precedent;
    // The row is looked up by ID, which for a fiscal year is the year itself.
    return Base.RestClient().Retrieve(Base.AnneeExercice() - 1, precedent);
}

void RecopieBudget(session::IBaseComptable& Base, Money Pourcentage, foundation::TProgress* P)
{
    data::TScopedTransaction transaction(Base.RestClient());
    EffaceBudgets(Base);
    const auto lignes = LignesPrecedentes(Base, " AND (Budget <> 0)");
    if (P != nullptr) {
        P->SetValues(0, static_cast<std::uint32_t>(lignes.size()),
                     "Chargement en cours, veuillez patienter ...");
    }
    for (const auto& ligne : lignes) {
        PoseBudget(Base, ligne.Numero, AppliquePourcentage(ligne.Budget, Pourcentage));
        if (P != nullptr) {
            P->Next();
        }
    }
    transaction.Commit();
}

void BudgetDepuisRealise(session::IBaseComptable& Base, Money Pourcentage, Money Seuil,
                         foundation::TProgress* P)
{
    auto& rest = Base.RestClient();
    const auto totalClasse = [&](const char* classe) {
        Historique ligne;
        rest.Retrieve("(Exercice = ?) AND (Secteur = ?) AND (Numero = ?)",
                      {Value(Base.AnneeExercice() - 1), Value(Base.SecteurCourant()), Value(classe)}, ligne);
        return ligne.SoldeCourant;
    };
    // The history rows numbered "6" and "7" carry the class totals that the threshold is measured
    // against.
    const Money total6 = totalClasse("6");
    const Money total7 = totalClasse("7");
    data::TScopedTransaction transaction(rest);
    EffaceBudgets(Base);
    const auto lignes = LignesPrecedentes(Base, {});
    if (P != nullptr) {
        P->SetValues(0, static_cast<std::uint32_t>(lignes.size()),
                     "Chargement en cours, veuillez patienter ...");
    }
    for (const auto& ligne : lignes) {
        // The query lets in only numbers beginning with 6 or 7, so whatever does not begin with 6
        // is measured against total7.
        if (const auto budget = BudgetDepuisSolde(
                ligne.SoldeCourant, ligne.Numero.starts_with("6") ? total6 : total7, Seuil, Pourcentage)) {
            PoseBudget(Base, ligne.Numero, *budget);
        }
        if (P != nullptr) {
            P->Next();
        }
    }
    transaction.Commit();
}

void ResetCompteNominatifNonConforme(session::IBaseComptable& Base)
{
    if (!Base.IsMembreAssistance()) {
        throw foundation::Error("Cet utilitaire est réservé à l'assistance");
    }
    auto& rest = Base.RestClient();
    data::TScopedTransaction transaction(rest);
    const std::string where = " SET Nominatif=0, Cerfa=0 WHERE (Exercice=" +
                              session::InlineValue(static_cast<std::int64_t>(Base.AnneeExercice())) +
                              ") AND (substr(Numero, 1, 1) IN ('1','2','3','4','5','6','8'))";
    for (const auto* table : {&data::TSQLPlanComptableOfficiel::StaticClass(),
                              &data::TSQLPlanComptableOfficielUser::StaticClass()}) {
        rest.Execute("UPDATE " + data::TSQLRecord::SQLTableNameOf(*table) + where);
    }
    // Posted before the commit, so that an error while posting leaves the two updates uncommitted.
    Base.PisteAuditMessageSystem("Utilitaire de correction \"ResetCompteNominatifNonConforme\"");
    transaction.Commit();
}

} // namespace ardela::accounting
