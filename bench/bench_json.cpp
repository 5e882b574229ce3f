// Reads of JSON from outside against a plain nlohmann parse of the same text, in one run: the
// guarded parse (depth limit), the ORM's result table and a view's answer, over one not-expanded
// result table of 100,000 rows.
#include "data/datasets/qd_answer.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_table.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace ardela::data;

// Each row adds seven entries to the flat array, so this count sets the size of the text for all
// four benchmarks.
constexpr int kRows = 100'000;

// The text is built on the first call and kept in a static, so each benchmark parses the same
// bytes. The seven column names come first and the cells follow row by row in that order: 7 + 7 ×
// 100,000 = 700,007 entries in one array.
const std::string& AnswerText()
{
    static const std::string text = [] {
        nlohmann::ordered_json values = nlohmann::ordered_json::array(
            {"ID", "Compte", "Libelle", "Montant", "DateEcriture", "Piece", "Lettrage"});
        for (int i = 1; i <= kRows; ++i) {
            values.push_back(i);
            values.push_back("411" + std::to_string(100 + i % 900));
            values.push_back("Cotisation n° " + std::to_string(i) + " de l'année");
            // Row 1 gives 1001 / 100 = 10.01. The cast comes before the division, which would
            // otherwise drop the cents.
            values.push_back(static_cast<double>(1000 + i) / 100);
            // The day runs from 10 to 27, so it has two digits without padding and is a real day
            // of March.
            values.push_back("2024-03-" + std::to_string(10 + i % 18));
            values.push_back(i * 7);
            // One row in four carries a null here, so the readers also meet empty cells.
            values.push_back(i % 4 == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json("AB"));
        }
        return nlohmann::ordered_json{{"fieldCount", 7}, {"values", values}, {"rowCount", kRows}}.dump();
    }();
    return text;
}

void Sized(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(AnswerText().size()));
    state.counters["json_bytes"] = static_cast<double>(AnswerText().size());
}

void BM_PlainParse(benchmark::State& state)
{
    // Builds the text before the clock starts, so its making is not measured in this loop.
    AnswerText();
    for (auto _ : state) {
        // With false as the last argument, text that does not parse gives a discarded value
        // instead of an exception.
        benchmark::DoNotOptimize(nlohmann::json::parse(AnswerText(), nullptr, false).size());
    }
    Sized(state);
}

void BM_ParseOutsideJson(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseOutsideJson(AnswerText()).size());
    }
    Sized(state);
}

void BM_SQLTableFromJson(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(TSQLTable::FromJson(AnswerText()).RowCount());
    }
    Sized(state);
}

void BM_ReadAnswer(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadAnswer(AnswerText()).Rows.size());
    }
    Sized(state);
}

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOutsideJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLTableFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnswer)->Unit(benchmark::kMillisecond);

} // namespace
