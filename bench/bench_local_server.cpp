// The first start on a machine without a server: the local server's folder made with its
// directory, its first user and the demonstration base filled from the shipped official chart.
// scripts/bench.sh also counts the fsync and fdatasync calls of one such opening.
#include "bench_folder.h"
#include "server/registration.h"
#include "session/login/local_server.h"
#include "session/reference/donnees_reference.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_FirstOpeningDemoBase(benchmark::State& state)
{
    // the in-process server keeps the first user's password, as at the program's start
    ardela::server::RegisterServerLayer();
    const std::string plan = ardela::session::DossierDonneesReference() + "PlanOfficielComplet.json";
    const ardela::bench::PrivateFolder folder;
    int made = 0;
    for (auto _ : state) {
        const ardela::session::LocalServer server(folder.File("serveur" + std::to_string(made++)) + "/");
        server.Create("demo", "mot de passe", plan);
    }
}
BENCHMARK(BM_FirstOpeningDemoBase)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
