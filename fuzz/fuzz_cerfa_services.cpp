// Hostile requests to the tax-receipt services: `FinaliseCerfaAnnee` and `FinaliseCerfaPersonne`
// answer or refuse them with a status, and whatever they were asked, the receipt numbers of each
// civil year run from 1 without a gap or a repeat, and every line carries its receipt's number.
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "input_fields.h"
#include "service_fuzzing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ardela;

struct Server : fuzzing::ServeurFuzz {
    Server() : ServeurFuzz(data::CreateModelArdela("membres"), Stockage::Memoire)
    {
        AjouteUtilisateurToutDroit();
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
    }
};

Server& TheServer()
{
    static Server instance;
    return instance;
}

} // namespace

// Input: the service's number, then its parameter values, one a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto& server = TheServer();
    static const std::vector<fuzzing::ServiceFuzz> kServices = {
        {"FinaliseCerfaAnnee", {"AnneeCivile"}},
        {"FinaliseCerfaPersonne", {"Numero", "DebutPeriode", "FinPeriode"}},
    };
    const auto answer =
        fuzzing::AppelleServiceChoisi(server, kServices, fuzzing::Fields(input), "fuzz").second;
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
