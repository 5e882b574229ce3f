/*
 * Times the reading of money amounts from text and the writing of amounts and dates as text. The
 * inputs and format settings are made before the timed loops, so the loops hold little but the
 * conversion itself. Results go to DoNotOptimize, without which the compiler could drop a call
 * whose result nobody reads. The benchmarks change no shared state, so they can run alone or in
 * any order.
 */
#include "foundation/core/money.h"
#include "foundation/format/format.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ardela::foundation;

const std::vector<std::string>& AmountTexts()
{
    static const std::vector<std::string> texts = {"1234,56", "-0,05", "922337203685,4775",
                                                   "12.5",    "0",     "100000"};
    return texts;
}

void BM_MoneyParse(benchmark::State& state)
{
    const auto& texts = AmountTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        // The modulo walks round the six texts: i = 7 gives 7 % 6 = 1 and parses "-0,05" again.
        benchmark::DoNotOptimize(Money::Parse(texts[i++ % texts.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoneyParse);

void BM_MoneyDisplayText(benchmark::State& state)
{
    const Money amount = Money::Parse("1234567,89");
    const TFormatSettings& fr = FrenchFormatSettings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(amount.ToDisplayText(fr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoneyDisplayText);

void BM_FormatCurrPicture(benchmark::State& state)
{
    const Money amount = Money::Parse("1234567,89");
    const TFormatSettings& fr = FrenchFormatSettings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatCurr("# ### ##0.00 €", amount, fr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatCurrPicture);

void BM_FormatDateTime(benchmark::State& state, const char* picture)
{
    const TDateTime moment = EncodeDateTime(2026, 3, 5, 14, 7, 9, 250);
    const TFormatSettings& fr = FrenchFormatSettings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatDateTime(picture, moment, fr));
    }
    state.SetItemsProcessed(state.iterations());
}
// Both captures format the same moment, so they differ by their picture alone.
BENCHMARK_CAPTURE(BM_FormatDateTime, numbers, "dd/mm/yyyy hh:nn:ss");
BENCHMARK_CAPTURE(BM_FormatDateTime, names, "dddd d mmmm yyyy");

} // namespace
