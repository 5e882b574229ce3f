#include "foundation/log/ardela_log_manager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The secret mask that every line of the log passes through, on lines like those the program
// writes: most hold no secret, some a password, a hash or a key, a few a JSON body.
namespace {

using ardela::foundation::MasqueSecrets;

const std::vector<std::string>& TypicalLines()
{
    static const std::vector<std::string> lines = {
        "  + TBase.OuvreBase",
        "TQDConnection.Connecte : serveur ardela.example.org port 443 (https)",
        "Connexion de jean.dupont avec Password=s3cret",
        "SELECT ID,Nom,Prenom,CodePostal FROM Personne WHERE (Nom=?) AND (Ville=?) AND (Actif=1)",
        R"({"login":"jean","hash":"9f86d081884c7d659a2feaa0c55ad015","base":"Compta 2024","port":443})",
        "GET /ArDeLa/Personne?select=ID,Nom&where=ID%3D12&limit=50 200 (35 ms)",
        "TGereSaisie.Valider : écriture 1204 du journal AC équilibrée, 3 lignes",
        "ConnectionKey=4b1d9e0c&user=jean&root=ArDeLa",
        "Mot de passe : 1234",
        "  - TBase.OuvreBase (12 ms)",
    };
    return lines;
}

void BM_MasqueSecrets_TypicalLines(benchmark::State& state)
{
    const auto& lines = TypicalLines();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MasqueSecrets(lines[i++ % lines.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MasqueSecrets_TypicalLines);

} // namespace
