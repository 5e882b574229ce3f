// A depreciation table and a loan schedule of 1,000 lines each.
#include "accounting/emprunts/plan_remboursement.h"
#include "accounting/immobilisations/gestion_immobilisation.h"
#include "foundation/core/date_time.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ardela;
using foundation::EncodeDate;

void BM_TableauAmortissementMilleLignes(benchmark::State& state)
{
    const accounting::TExerciceCourant exercice{EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)};
    data::TSQLComposante composante;
    composante.ValeurAchat = foundation::Money::FromUnits(10'000'000);
    composante.DateAchat = EncodeDate(2020, 3, 15);
    composante.DatePeriode1 = composante.DateAchat;
    composante.DatePeriode2 = composante.DateAchat;
    composante.TypeImmobilisation1 = data::kMethodeLineaire;
    // Yearly periods starting on 15 March 2020 touch one more fiscal year than their number: 999
    // of them run from 2020 to 3019, the first and last in part, which gives 1,000 lines.
    composante.Duree1 = 999;
    // The rate has to follow the duration: 100 / 999 is about 0.1001 % a period, and 999 such
    // periods add up to 100 %.
    composante.Taux1 = 100.0 / 999;
    std::size_t lignes = 0;
    for (auto _ : state) {
        const auto tableau = accounting::CalculTableauAmortissement(exercice, composante);
        // One row of the table is left out of the count. size() is unsigned, so the subtraction
        // relies on a table of at least one row.
        lignes = tableau.size() - 1;
        benchmark::DoNotOptimize(tableau.data());
    }
    state.counters["lignes"] = static_cast<double>(lignes);
}
BENCHMARK(BM_TableauAmortissementMilleLignes);

void BM_PlanRemboursementMilleLignes(benchmark::State& state)
{
    data::TSQLEmprunt pret;
    pret.Montant = foundation::Money::FromUnits(1'000'000);
    pret.Taux = 3.6;
    pret.Duree = 1000;
    pret.Periodicite = "Mois";
    pret.TypeInteret = "Fixe";
    // Monthly dates anchored on the 31st cross months that lack that day, such as February.
    pret.DateAnniversaire = EncodeDate(2024, 1, 31);
    std::size_t lignes = 0;
    for (auto _ : state) {
        const auto plan = accounting::CalculPlanAmortissement(pret);
        lignes = plan.size();
        benchmark::DoNotOptimize(plan.data());
    }
    state.counters["lignes"] = static_cast<double>(lignes);
}
BENCHMARK(BM_PlanRemboursementMilleLignes);

} // namespace
