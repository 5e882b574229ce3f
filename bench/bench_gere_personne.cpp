// Saving persons through the person object (checks, signature, audit, retention status, the
// family's end of retention) against plain ORM inserts of the same rows, both in one
// transaction of a local member base.

#include "bench_folder.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/signatures/signature_service.h"
#include "foundation/messages/interaction.h"
#include "members/gestion/gere_famille.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace ardela::members {
namespace {

// Must stay a multiple of kParFamille: 10000 / 4 makes 2500 families, and the last person, 9999,
// takes index 2499, the last one.
constexpr int kPersonnes = 10000;
constexpr int kParFamille = 4;

// A new local base with its connection and audit trail, made afresh for each run of either
// benchmark. The constructor sets the model before it connects, and makes the audit trail last
// because that needs the connected client.
struct Base {
    explicit Base(const char* nom)
    {
        const std::string chemin = bench::ProcessFolder().File(std::string(nom) + ".s3db");
        std::filesystem::remove(chemin);
        connection = data::TQDConnection::CreateLocal(chemin);
        connection->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection->Connect();
        piste = std::make_unique<data::TPisteAudit>(*connection->RestClient(), signer, "tresorier", 2026);
    }
    // The clock given here is fixed at 10:00 on 1 March 2026, so code that asks it for the time
    // gets the same answer in each run.
    TContexteMembres Contexte()
    {
        return TContexteMembres{
            .Connection = *connection,
            .PisteAudit = *piste,
            .DroitSuppression = true,
            .Secteur = 1,
            .TypeBase = 1,
            .Maintenant = [] { return foundation::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0); },
            .CaptionIntituleFamille = {},
            .QuestionIntituleFamille = {}};
    }
    // The families the persons join, four persons each; made before the clock runs.
    std::vector<TID> Familles()
    {
        std::vector<TID> ids;
        data::TSQLFamille famille;
        famille.Intitule = "Famille";
        auto& rest = *connection->RestClient();
        // The families have a transaction of their own, committed before the one that holds the
        // persons begins.
        rest.TransactionBegin();
        for (int i = 0; i < kPersonnes / kParFamille; ++i) {
            // One object serves for all the families, so its ID goes back to 0 and no Add starts
            // with the ID of the family before.
            famille.ID = 0;
            ids.push_back(rest.Add(famille));
        }
        rest.Commit();
        return ids;
    }

    // Members are destroyed in reverse order: the audit trail goes first, then the connection and
    // the signer it was made from. Keep this order of declaration.
    data::THmacSignatureService signer{"cle du banc"};
    std::unique_ptr<data::TQDConnection> connection;
    std::unique_ptr<data::TPisteAudit> piste;
};

// Builds person i from a copy of the model, with values that depend on i and the family alone, so
// both benchmarks save the same rows.
data::TSQLPersonne PersonneNumero(const data::TSQLPersonne& modele, int i, TID famille)
{
    data::TSQLPersonne personne = modele;
    personne.Nom = "Martin" + std::to_string(i);
    personne.Prenom = "Jean";
    personne.Titre = "M.";
    personne.Adresse1 = std::to_string(i) + " rue des Lilas";
    personne.CodePostal = "44000";
    personne.Ville = "Nantes";
    // Days stop at 28 so that the date exists in every month, February included. For i = 61 the
    // parts are 1950 + 1, 1 + 1 and 1 + 5: 6 February 1951.
    personne.Datenaissance = foundation::EncodeDate(1950 + i % 60, 1 + i % 12, 1 + i % 28);
    personne.Famille.value = famille;
    personne.AdresseFamille = false;
    return personne;
}

// Making the base, the families and the model is left out of the time; the clock covers the
// transaction from its beginning to its commit.
void BM_ValiderGerePersonne(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base("gere");
        const auto familles = base.Familles();
        TGerePersonne gere(base.Contexte());
        // A bulk save asks nothing: the duplicate dialog is the screen's.
        gere.ActiveTestDoublon = false;
        const auto modele = gere.Nouveau();
        auto& rest = *base.connection->RestClient();
        state.ResumeTiming();
        rest.TransactionBegin();
        for (int i = 0; i < kPersonnes; ++i) {
            // A new person each turn, since Valider gets a variable it may change. Integer
            // division puts persons 0 to 3 in the first family and 4 to 7 in the second.
            auto personne = PersonneNumero(modele, i, familles[i / kParFamille]);
            benchmark::DoNotOptimize(gere.Valider(personne));
        }
        rest.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kPersonnes);
}

// Same preparation and same rows as above, with a bare Add in place of Valider. The person object
// is made here only to get the same starting model from Nouveau.
void BM_AddPersonneOrm(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base("orm");
        const auto familles = base.Familles();
        TGerePersonne gere(base.Contexte());
        const auto modele = gere.Nouveau();
        auto& rest = *base.connection->RestClient();
        state.ResumeTiming();
        rest.TransactionBegin();
        for (int i = 0; i < kPersonnes; ++i) {
            auto personne = PersonneNumero(modele, i, familles[i / kParFamille]);
            benchmark::DoNotOptimize(rest.Add(personne));
        }
        rest.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kPersonnes);
}

// One iteration already saves 10 000 persons. UseRealTime bases the rate on elapsed time, which
// includes waiting for the disk, rather than on processor time.
BENCHMARK(BM_ValiderGerePersonne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddPersonneOrm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace ardela::members
