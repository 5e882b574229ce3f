// A view evaluates its filter once per row each time it rebuilds its row index.
#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_parser.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ardela::data::IFilterRow;
using ardela::foundation::Value;

class AccountRow : public IFilterRow {
public:
    explicit AccountRow(int i)
        : fields_{{"Numero", Value(std::to_string(400000 + i * 37 % 400000))},
                  {"Intitule", Value("Compte n°" + std::to_string(i))},
                  {"Visible", Value(i % 3 != 0)},
                  {"CompteTerminal", Value(i % 2 == 0)}}
    {}
    bool HasField(std::string_view name) const override { return fields_.contains(std::string(name)); }
    Value FieldValue(std::string_view name) const override { return fields_.at(std::string(name)); }

private:
    std::map<std::string, Value, std::less<>> fields_;
};

void EvaluateOnRows(benchmark::State& state, const char* filter)
{
    std::vector<AccountRow> rows;
    for (int i = 0; i < 10000; ++i) {
        rows.emplace_back(i);
    }
    const auto tree = ardela::data::ParseFilter(filter);
    for (auto _ : state) {
        int passing = 0;
        for (const AccountRow& row : rows) {
            passing += ardela::data::FilterAccepts(ardela::data::EvaluateFilter(*tree, row, {}));
        }
        benchmark::DoNotOptimize(passing);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}

void BM_PrefixMatch(benchmark::State& state)
{
    EvaluateOnRows(state, "(Numero = '2*')and(Numero <> '28*')and(Numero <> '29*')");
}
BENCHMARK(BM_PrefixMatch);

void BM_LikeOrList(benchmark::State& state)
{
    EvaluateOnRows(state, "((Numero like '50%') or (Numero like '51%')or(Numero like '53%')) and Visible");
}
BENCHMARK(BM_LikeOrList);

void BM_Parse(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ardela::data::ParseFilter(
            "(Numero<>'401') and (Numero like '401**') and (CompteTerminal) and ID in (1, 2, 3, 4)"));
    }
}
BENCHMARK(BM_Parse);

} // namespace
