#include "server/directory/verificateur.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <string>

// The check of one login's credential against the server's verifier, at the program's cost,
// beside one plain SHA-256 of the same value (the reference: what one guess cost before). The
// check should take between 50 and 500 ms, so that guessing is slow and logging in is not.
namespace {

const std::string kJeton(64, 'a'); // the size of the value a login carries

void BM_Sha256_Reference(benchmark::State& state)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(kJeton.data(), kJeton.size(), digest.data(), &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha256_Reference);

void BM_VerificationDUneConnexion(benchmark::State& state)
{
    ardela::server::SetIterationsVerificateur(ardela::server::kIterationsVerificateur);
    const std::string verificateur = ardela::server::CalculeVerificateur(kJeton);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ardela::server::VerifieSecret(verificateur, kJeton));
    }
}
BENCHMARK(BM_VerificationDUneConnexion)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
