// Importing a file of families and a file of persons into an open base (the files read through
// their mapping, the consistency test, the merge with the base, every record signed and
// audited, all in one transaction) against plain ORM inserts of the same rows in one
// transaction.

#include "bench_folder.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "exchange/import_membres/chargement_fichier_csv.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/donnees_reference.h"
#include "testing/session/session_builders.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace ardela::exchange {
namespace {

constexpr int kPersonnes = 10000;
constexpr int kParFamille = 4;
// The families are numbered 1 to 2500 in the file, four persons to each.
constexpr int kFamilles = kPersonnes / kParFamille;

// An open base of its own, with the two files beside it.
struct Base {
    // Prepares everything an import needs, in an order that matters: the signature key and the
    // folder, the parameter base, the member base with its user and fiscal year, then the opening
    // of that base, and last the two CSV files.
    explicit Base(const std::string& nom)
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({"cle du banc"});
        const auto dossier = bench::ProcessFolder().File(nom);
        // Clears what an earlier base of the same name left, so that the seeding below starts from
        // nothing.
        std::filesystem::remove_all(dossier);
        std::filesystem::create_directories(dossier);
        session.Protocol = data::TProtocol::SynopseLocal;
        session.SetCheminBase(dossier + "/");
        session.User = "tresorier";
        session::CreeBaseParametrage(session.RealBaseName("BP"), session::DossierDonneesReference());
        {
            // This store exists only to seed the base. The block ends its life before TBase opens
            // the same base through the session.
            data::TSQLRestLocal seed(session.RealBaseName("membres"), data::CreateModelArdela("membres"));
            seed.CreateMissingTables();
            // The user is added under the session's own name, so the one who opens the base holds
            // the rights listed here, the import of data among them.
            testing::AddMemberBaseUser(
                seed, session.User,
                {.Fichier = {data::TDroitFichier::dfLecture, data::TDroitFichier::dfAjout,
                             data::TDroitFichier::dfEdition},
                 .Admin = {data::TDroitAdmin::daImportData}});
            // The same year is chosen by MetAJourContexteAndCo below; change both together.
            testing::AddDefaultFiscalYear(seed, 2026);
        }
        base = std::make_unique<session::TBase>("membres", "Banc", session);
        base->ContexteUtilisateur().SetMembreAssistance({});
        base->MetAJourContexteAndCo(2026, 1, false, nullptr);
        base->ChargeInfo();
        familles = dossier + "/familles.csv";
        personnes = dossier + "/personnes.csv";
        // Binary mode writes "\r\n" as it stands; in text mode Windows would add a second "\r".
        // Both streams are flushed and closed when the constructor returns, before the import
        // reads the files.
        std::ofstream f(familles, std::ios::binary);
        f << "Numero;Intitule;ClasserSous;Adresse1;CodePostal;Ville\r\n";
        for (int i = 1; i <= kFamilles; ++i) {
            f << i << ";Famille " << i << ";MARTIN" << i << ";" << i << " rue des Lilas;44000;Nantes\r\n";
        }
        std::ofstream p(personnes, std::ios::binary);
        p << "Numero;Famille;Titre;Nom;Prenom;Email;Adresse1;CodePostal;Ville\r\n";
        for (int i = 0; i < kPersonnes; ++i) {
            // The family column must match a Numero of the other file, which counts from 1. Person
            // i = 4 is written as number 5 in family 4 / 4 + 1 = 2, and the last, i = 9999, goes
            // to family 2500.
            p << i + 1 << ";" << i / kParFamille + 1 << ";M.;Martin" << i << ";Jean;jean" << i
              << "@exemple.fr;" << i << " rue des Lilas;44000;Nantes\r\n";
        }
    }

    // Declared before the base that is made from it, so the base is destroyed first.
    data::TQDSession session;
    std::unique_ptr<session::TBase> base;
    std::string familles;
    std::string personnes;
};

// Times the whole way from the files to the saved records: a mapping is proposed for each file,
// both files are loaded, the consistency test runs, and Importe writes the result. Only the making
// of the base and the release of the import object are left out.
void BM_ImportePersonnes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base("import");
        state.ResumeTiming();
        // Held by a pointer so that it can be released at a chosen moment: with the clock stopped,
        // and before the base it works on goes away.
        auto tient = std::make_unique<TChargementFichierCSV>(*base.base);
        auto& import = *tient;
        import.NomFamille = base.familles;
        import.NomPersonne = base.personnes;
        import.MappingFamille = import.MappingPropose(base.familles, true);
        import.MappingPersonne = import.MappingPropose(base.personnes, false);
        import.ChargeFamilles();
        import.ChargePersonnes();
        std::vector<std::string> lignes;
        // The test comes before the import, and the same lignes is handed to both. A failed test
        // ends the benchmark with an error instead of a time.
        if (!import.TestCoherence(lignes)) {
            state.SkipWithError("test de cohérence");
            break;
        }
        const auto resultat = import.Importe(false, {}, lignes);
        // The number of persons added is checked as well as the error text, since an import that
        // left persons out would show a time for less work.
        if (!resultat.Erreur.empty() || resultat.PersonnesAjoutees != kPersonnes) {
            state.SkipWithError(resultat.Erreur.c_str());
            break;
        }
        state.PauseTiming();
        tient.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPersonnes);
}

// Adds as many families and persons with bare ORM calls in one transaction. The families come
// first because each person needs the ID that Add returned for its family.
void BM_AddFamillesPersonnesOrm(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base("orm");
        auto& rest = base.base->RestClient();
        state.ResumeTiming();
        rest.TransactionBegin();
        std::vector<data::TID> familles;
        for (int i = 1; i <= kFamilles; ++i) {
            data::TSQLFamille famille;
            famille.Intitule = "Famille " + std::to_string(i);
            famille.ClasserSous = "MARTIN" + std::to_string(i);
            famille.Adresse1 = std::to_string(i) + " rue des Lilas";
            famille.CodePostal = "44000";
            famille.Ville = "NANTES";
            familles.push_back(rest.Add(famille));
        }
        for (int i = 0; i < kPersonnes; ++i) {
            data::TSQLPersonne personne;
            // The vector counts from 0, so nothing is added to the quotient as in the file: person
            // i = 4 takes familles[1], which is "Famille 2".
            personne.Famille.value = familles[static_cast<std::size_t>(i / kParFamille)];
            personne.Titre = "M.";
            personne.Nom = "MARTIN" + std::to_string(i);
            personne.Prenom = "Jean";
            personne.Email = "jean" + std::to_string(i) + "@exemple.fr";
            personne.Adresse1 = std::to_string(i) + " rue des Lilas";
            personne.CodePostal = "44000";
            personne.Ville = "NANTES";
            benchmark::DoNotOptimize(rest.Add(personne));
        }
        rest.Commit();
    }
    // Items are persons on both sides; the 2500 families are part of the time but not of the
    // count.
    state.SetItemsProcessed(state.iterations() * kPersonnes);
}

// Each iteration builds a whole base and handles 10 000 persons, so one is asked for instead of
// letting the library choose a number.
BENCHMARK(BM_ImportePersonnes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddFamillesPersonnesOrm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace ardela::exchange
