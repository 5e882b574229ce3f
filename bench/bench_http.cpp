// Reads of one record by ID through the in-process store and through the stand-in server over
// loopback, in one run: the cost of the HTTP kind per ORM call, beside curl fetching an answer
// of the same size from a server that does nothing else (the floor of HTTP on loopback).
#include "bench_folder.h"
#include "data/connection/qd_connection.h"
#include "data/model/records_member_base.h"
#include "data/orm/record_ardela.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "standin_server.h"
#include "standin_users.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
    const ardela::bench::PrivateFolder folder;
    TSQLRestLocal rest((folder.Path() / "bench.s3db").string(), BenchModel());
    rest.CreateMissingTables();
    localRate = ReadRate(state, rest);
}
BENCHMARK(BM_ReadByIdLocal)->Iterations(kReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadByIdHttp(benchmark::State& state)
{
    const ardela::bench::PrivateFolder folder;
    std::ofstream(folder.Path() / "bench.s3db");
    ardela::standin::StandinUsers(folder.Path()).Add("bench", "secret");
    ardela::standin::StandinServer server(folder.Path(), [](const std::string&) { return BenchModel(); });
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

// What the stand-in answers for the record of AddOne, so that the bare server sends as many bytes.
constexpr std::string_view kRowAnswer =
    R"({"ID":1,"Created":"2026-12-27T23:00:00","Modified":"2026-12-27T23:00:00",)"
    R"("Libelle":"Don de l'été","Montant":123.45,"DateEcriture":""})";

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// curl on one kept-alive handle against a cpp-httplib server answering a fixed body.
void BM_ReadByIdCurlBareServer(benchmark::State& state)
{
    httplib::Server server;
    // the transport settings of the stand-in
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.Get("/bench/BenchLigne/1", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kRowAnswer), "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&server] { server.listen_after_bind(); });
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/bench/BenchLigne/1";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK || body.size() != kRowAnswer.size()) {
            state.SkipWithError("bare server unreachable");
            break;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["reads_per_s"] = static_cast<double>(state.iterations()) / elapsed.count();
    curl_easy_cleanup(curl);
    server.stop();
    listener.join();
}
BENCHMARK(BM_ReadByIdCurlBareServer)->Iterations(kReads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
