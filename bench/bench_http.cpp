// Reads of one record by ID through the in-process store and through the stand-in server over
// loopback, in one run: the cost of the HTTP kind per ORM call.
#include "data/connection/qd_connection.h"
#include "data/model/records_member_base.h"
#include "data/orm/record_ardela.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "standin_server.h"
#include "standin_users.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace ardela::data {

class TSQLBenchLigne : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLBenchLigne, TSQLArDeLaRecord)

public:
    std::string Libelle;
    foundation::Money Montant;
    foundation::TDateTime DateEcriture;
};

ARDELA_DEFINE_PERSISTENT(TSQLBenchLigne)
{
    c.Add("Libelle", &TSQLBenchLigne::Libelle);
    c.Add("Montant", &TSQLBenchLigne::Montant);
    c.Add("DateEcriture", &TSQLBenchLigne::DateEcriture);
}

} // namespace ardela::data

namespace {

using namespace ardela::data;

constexpr int kReads = 10000;
double localRate = 0;

struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ardela-bench-" + std::to_string(std::random_device()()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

std::shared_ptr<const TSQLModel> BenchModel()
{
    return std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLBenchLigne::StaticClass(),
                                            &TSQLUtilisateurBase::StaticClass()},
        "bench");
}

TID AddOne(TSQLRest& rest)
{
    TSQLBenchLigne ligne;
    ligne.Libelle = "Don de l'été";
    ligne.Montant = ardela::foundation::Money::FromCents(12345);
    return rest.Add(ligne);
}

// Reads per second, also shown as the benchmark's counter.
double ReadRate(benchmark::State& state, TSQLRest& rest)
{
    const TID id = AddOne(rest);
    TSQLBenchLigne read;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rest.Retrieve(id, read));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double rate = static_cast<double>(state.iterations()) / elapsed.count();
    state.counters["reads_per_s"] = rate;
    return rate;
}

void BM_ReadByIdLocal(benchmark::State& state)
{
    Folder folder;
    TSQLRestLocal rest((folder.path / "bench.s3db").string(), BenchModel());
    rest.CreateMissingTables();
    localRate = ReadRate(state, rest);
}
BENCHMARK(BM_ReadByIdLocal)->Iterations(kReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadByIdHttp(benchmark::State& state)
{
    Folder folder;
    std::ofstream(folder.path / "bench.s3db");
    ardela::standin::StandinUsers(folder.path).Add("bench", "secret");
    ardela::standin::StandinServer server(folder.path, [](const std::string&) { return BenchModel(); });
    const int port = server.Start();
    auto connection =
        TQDConnection::CreateDirect(TProtocol::SynopseHTTP, port, "bench", "secret", "bench", "127.0.0.1");
    connection->Model = BenchModel();
    connection->Connect();
    const double rate = ReadRate(state, *connection->RestClient());
    if (localRate > 0) {
        state.counters["local_over_http"] = localRate / rate;
    }
    connection.reset();
    server.Stop();
}
BENCHMARK(BM_ReadByIdHttp)->Iterations(kReads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
