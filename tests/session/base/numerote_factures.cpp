// A second user of the numbering test, in a process of its own: connected to the base (its file,
// or the server's port), it waits for the start file, then asks the server's side for invoice
// numbers and writes each invoice under its number, and prints the numbers one a line.
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/ardela_consts.h"
#include "server/registration.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace {

using namespace ardela;

std::unique_ptr<data::TSQLRest> Connecte(const std::string& sorte, const std::string& cible,
                                         const std::string& racine, const std::string& logon,
                                         const std::string& motDePasse)
{
    // Whatever is not exactly "local" takes the HTTP path, where std::stoi raises if cible does
    // not begin with a number.
    if (sorte == "local") {
        auto local = std::make_unique<data::TSQLRestLocal>(cible, data::CreateModelArdela(racine), true);
        local->SetSessionUser(logon);
        return local;
    }
    auto http = std::make_unique<data::TSQLRestHttp>(data::CreateModelArdela(racine), "127.0.0.1",
                                                     std::stoi(cible), false);
    // The server's time is synchronised first, then the password is hashed, then the user is set.
    // A failed synchronisation gives an empty optional, and the test below stops on it before
    // dereferencing the hash.
    const auto hash = http->SynchronizeServerTime() ? http->GetHassPassword(logon, motDePasse) : std::nullopt;
    if (!hash || !http->SetUser(logon, *hash)) {
        throw std::runtime_error("connexion refusée");
    }
    return http;
}

} // namespace

int main(int argc, char** argv)
{
    // Nine is the program's own name plus the eight arguments of the usage text.
    if (argc != 9) {
        std::cerr << "usage: ardela_numerote_factures local|http FICHIER|PORT RACINE LOGON MOTDEPASSE "
                     "CLE DEPART NOMBRE\n";
        return 2;
    }
    // The program name is dropped, so each index is one lower than in argv: CLE is arguments[5],
    // DEPART arguments[6] and NOMBRE arguments[7].
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        server::RegisterServerLayer();
        data::SetSignatureSettings({arguments[5]});
        const auto rest = Connecte(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]);
        session::TClient_RestServiceArDeLa services(*rest);
        // The wait begins once the connection is open, so connecting takes no time out of the
        // numbering itself. The steady clock keeps the 30 seconds independent of changes to the
        // system time.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(arguments[6])) {
            if (std::chrono::steady_clock::now() > limite) {
                throw std::runtime_error("pas de départ");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A count of zero or less asks for no number and still exits with 0.
        for (int n = std::stoi(arguments[7]); n > 0; --n) {
            const auto answer = services.CallBackGet(
                "NumeroPieceCreer",
                {{"TypePiece", std::to_string(static_cast<int>(foundation::TTypePiece::tpFacture))},
                 {"DateOperation", "2024-03-01"},
                 {"Exercice", "2024"},
                 {"Prefixe", "FA"}});
            if (answer.Status != 200) {
                throw std::runtime_error("numéro refusé : " + answer.Body);
            }
            data::TSQLMultiligne facture;
            facture.NumeroFacture = nlohmann::json::parse(answer.Body).at("result").get<std::int64_t>();
            facture.Numero = static_cast<std::int32_t>(*facture.NumeroFacture); // one entry a number
            facture.Exercice.value = 2024;
            facture.Libelle = "Facture";
            facture.TypeMultiligne = foundation::TMultiLigneType::MultiLigneFacture;
            rest->Add(facture);
            // Printed after Add returns, so an exception there leaves its number out of the
            // output.
            std::cout << *facture.NumeroFacture << '\n';
        }
    } catch (const std::exception& e) {
        // Exit code 1 covers a failure at run time, 2 a wrong number of arguments. Numbers printed
        // before the failure stay on the output.
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
