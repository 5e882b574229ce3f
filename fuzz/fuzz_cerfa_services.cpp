// Hostile requests to the tax-receipt services: `FinaliseCerfaAnnee` and `FinaliseCerfaPersonne`
// answer or refuse them with a status, and whatever they were asked, the receipt numbers of each
// civil year run from 1 without a gap or a repeat, and every line carries its receipt's number.
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_droits_secteur.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "input_fields.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ardela;

struct Server {
    ardela::testing::TempFolder folder;
    std::unique_ptr<data::TSQLRestLocal> base;
    server::TServeurContexte contexte;

    Server()
    {
        server::RegisterServerLayer();
        base = std::make_unique<data::TSQLRestLocal>(
            ":memory:", std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres")));
        base->CreateMissingTables();
        // the session's user, who holds every right: the requests reach the handlers
        data::TSQLUtilisateurBase utilisateur;
        utilisateur.ID = 7;
        utilisateur.LogonName = "fuzz";
        utilisateur.SUID = "SUIDFUZZ";
        base->Add(utilisateur, true, true);
        data::TSQLDroitsSecteur droits;
        droits.SUIDUtilisateurBase = utilisateur.SUID;
        droits.Secteur.value = 1;
        droits.InitToutDroit();
        base->Add(droits);
        for (int annee : {2023, 2024}) {
            data::TSQLExercices exercice;
            exercice.InitDefaut(foundation::EncodeDate(annee, 1, 1), foundation::EncodeDate(annee, 12, 31));
            exercice.ID = annee;
            base->Add(exercice, true, true);
            data::TSQLPlanComptableOfficiel compte;
            compte.Numero = "754000";
            compte.Exercice.value = annee;
            compte.CompteTerminal = true;
            compte.Cerfa = true;
            base->Add(compte);
        }
        data::TSQLFamille famille;
        famille.Intitule = "Foyer";
        base->Add(famille);
        // persons 1 to 3, the second and third receipted with their household
        for (int i = 0; i < 3; ++i) {
            data::TSQLPersonne personne;
            personne.Nom = "P" + std::to_string(i);
            personne.Famille.value = i == 0 ? 0 : famille.ID;
            personne.Cerfafamille = i > 0;
            base->Add(personne);
            for (int mois : {2, 6, 11}) {
                for (int annee : {2023, 2024}) {
                    data::TSQLSaisie saisie;
                    saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
                    saisie.CodeArticle = "754000";
                    saisie.ModePaiement = "512000";
                    saisie.Montant = foundation::Money::FromCents(1000 + 100 * mois);
                    saisie.DateOperation = foundation::EncodeDate(annee, mois, 10);
                    saisie.Exercice.value = annee;
                    saisie.Secteur.value = 1;
                    saisie.Adherent.value = personne.ID;
                    base->Add(saisie);
                }
            }
        }
        contexte = {[] { return std::make_unique<data::THmacSignatureService>("clé"); }, folder.path(),
                    server::VersionDeCeServeur()};
    }
};

Server& TheServer()
{
    static Server instance;
    return instance;
}

using fuzzing::Fields;

} // namespace

// Input: the service's number, then its parameter values, one a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto& server = TheServer();
    const auto fields = Fields(input);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    struct Service {
        const char* name;
        std::vector<const char*> params;
    };
    static const std::vector<Service> kServices = {
        {"FinaliseCerfaAnnee", {"AnneeCivile"}},
        {"FinaliseCerfaPersonne", {"Numero", "DebutPeriode", "FinPeriode"}},
    };
    const auto& service =
        kServices[field(0).empty() ? 0 : static_cast<unsigned char>(field(0)[0]) % kServices.size()];
    data::THttpParams params;
    for (std::size_t i = 0; i < service.params.size(); ++i) {
        params.emplace_back(service.params[i], field(i + 1));
    }
    const auto answer = server::TServiceRegistry::Instance().Dispatch(
        service.name, {"membres", params, {}, "fuzz", {}}, *server.base, server.contexte);
    if (answer.Status != 200 && answer.Status != 400) {
        std::abort(); // a failure of the work, not a refusal of the request
    }
    std::map<std::int32_t, std::set<std::int64_t>> numeros;
    std::map<data::TID, std::int64_t> numeroDe;
    for (const auto& recu : server.base->RetrieveRows<data::TSQLHistoriqueDonSynthese>("NumCerfa>0", {})) {
        if (!numeros[recu.ExerciceCivil].insert(recu.NumCerfa.value_or(0)).second || !recu.Fixe) {
            std::abort();
        }
        numeroDe[recu.ID] = recu.NumCerfa.value_or(0);
    }
    for (const auto& [annee, liste] : numeros) {
        if (*liste.begin() != 1 || *liste.rbegin() != static_cast<std::int64_t>(liste.size())) {
            std::abort();
        }
    }
    for (const auto& ligne : server.base->RetrieveRows<data::TSQLHistoriqueDon>("NumCerfa>0", {})) {
        const auto recu = numeroDe.find(ligne.IDSynthese);
        if (recu == numeroDe.end() || recu->second != ligne.NumCerfa.value_or(0) || !ligne.Fixe) {
            std::abort();
        }
    }
    return 0;
}
