// Hostile requests to the ledger services: `GenereEcritures` and `PointerEcritures` answer or
// refuse them with a status, and whatever they were asked, every simple entry keeps either no line
// or its two lines of equal debit and credit, and the multi-line entry no line or one per row, balanced.
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "foundation/core/date_time.h"
#include "input_fields.h"
#include "service_fuzzing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ardela;

struct Server : fuzzing::ServeurFuzz {
    Server() : ServeurFuzz(data::CreateModelArdela("membres"), Stockage::Memoire)
    {
        AjouteUtilisateurToutDroit();
        data::TSQLExercices exercice;
        exercice.InitDefaut(foundation::EncodeDate(2024, 1, 1), foundation::EncodeDate(2024, 12, 31));
        base->Add(exercice, true, true);
        for (const char* numero : {"706000", "512000"}) {
            data::TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.Exercice.value = 2024;
            compte.CompteTerminal = true;
            base->Add(compte);
        }
        // entries 1 to 3: a receipt, an expense, a receipt on an unknown account
        for (const auto& [origine, compte] :
             {std::pair{foundation::TTypeOperation::C_OPERATION_RECETTE, "706000"},
              std::pair{foundation::TTypeOperation::C_OPERATION_DEPENSE, "706000"},
              std::pair{foundation::TTypeOperation::C_OPERATION_RECETTE, "709999"}}) {
            data::TSQLSaisie saisie;
            saisie.Origine = origine;
            saisie.CodeArticle = compte;
            saisie.ModePaiement = "512000";
            saisie.Montant = foundation::Money::FromCents(1250);
            saisie.Libelle = "Don";
            saisie.DateOperation = foundation::EncodeDate(2024, 6, 1);
            saisie.Exercice.value = 2024;
            base->Add(saisie);
        }
        // multi-line entry 1, rows 4 to 6: one debit against two credits
        data::TSQLMultiligne entete;
        entete.TypeMultiligne = foundation::TMultiLigneType::MultiLigneRecette;
        entete.Libelle = "Quête";
        entete.DateOperation = foundation::EncodeDate(2024, 6, 1);
        entete.Exercice.value = 2024;
        entete.Numero = 1;
        base->Add(entete);
        for (const auto& [origine, compte, centimes] :
             {std::tuple{foundation::TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "512000", 1000},
              std::tuple{foundation::TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", 600},
              std::tuple{foundation::TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", 400}}) {
            data::TSQLSaisie rang;
            rang.Origine = origine;
            rang.CodeArticle = compte;
            rang.Montant = foundation::Money::FromCents(centimes);
            rang.Libelle = "Quête";
            rang.DateOperation = entete.DateOperation;
            rang.Exercice.value = 2024;
            rang.Ventilation = 1;
            base->Add(rang);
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
        {"GenereEcritures", {"Table", "IDs", "ForceRegeneration"}},
        {"PointerEcritures",
         {"Releve", "DateValeur", "Pointer", "IDs", "LogonName", "ModifReleve", "ModifDateValeur",
          "ModifPointer"}},
    };
    const auto answer =
        fuzzing::AppelleServiceChoisi(server, kServices, fuzzing::Fields(input), "fuzz").second;
    switch (answer.Status) {
    case 200:
    case 400:
    case 501:
        break;
    default:
        std::abort(); // a failure of the work, not a refusal of the request
    }
    std::map<data::TID, std::pair<int, std::int64_t>> parSaisie; // lines and debit minus credit
    std::pair<int, std::int64_t> multiligne;
    for (const auto& ligne : server.base->RetrieveRows<data::TSQLEcriture>({}, {})) {
        auto& [lignes, solde] = ligne.Ventilation == 0 ? parSaisie[ligne.NumeroSaisie] : multiligne;
        ++lignes;
        solde += ligne.MontantDebit.Raw() - ligne.MontantCredit.Raw();
    }
    for (const auto& [saisie, etat] : parSaisie) {
        if (etat.first != 2 || etat.second != 0 || saisie == 3) {
            std::abort();
        }
    }
    if ((multiligne.first != 0 && multiligne.first != 3) || multiligne.second != 0) {
        std::abort();
    }
    return 0;
}
