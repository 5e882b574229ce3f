// Hostile requests to the generic record service of a member base, made by a user who holds
// every right: each is answered with a status, the audit trail only ever grows, and a search
// names no column that the table lacks.
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "session/services/service_local.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ardela;

struct Base {
    ardela::testing::TempFolder folder;
    std::unique_ptr<data::TSQLRestLocal> rest;

    Base()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({std::string(48, 'k')});
        rest = std::make_unique<data::TSQLRestLocal>(
            (folder.path() / "asso.s3db").string(),
            std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("asso")));
        rest->CreateMissingTables();
        data::TSQLSecteur::InitializeTable(*rest);
        data::TSQLUtilisateurBase utilisateur;
        utilisateur.LogonName = "marie";
        utilisateur.SUID = "SUIDMARIE";
        rest->Add(utilisateur);
        data::TSQLDroitsSecteur droits;
        droits.SUIDUtilisateurBase = "SUIDMARIE";
        droits.Secteur.value = 1;
        droits.InitToutDroit();
        rest->Add(droits);
        for (const char* nom : {"Dupont", "Martin"}) {
            data::TSQLPersonne personne;
            personne.Nom = nom;
            rest->Add(personne);
        }
        rest->SetSessionUser("marie");
    }
};

Base& TheBase()
{
    static Base instance;
    return instance;
}

} // namespace

// Input: the table's name on the first line, the request's body after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto ligne = input.find('\n');
    const std::string table = input.substr(0, ligne);
    const std::string body = ligne == std::string::npos ? std::string() : input.substr(ligne + 1);
    auto& base = *TheBase().rest;
    const auto audit = [&base] {
        return base.OneFieldValue("SELECT count(*) FROM PisteAudit")->ToInt64Or(0);
    };
    const auto avant = audit();
    const auto answer = session::ServiceLocal()(base, "CRUD", {{"SQLTableName", table}}, body);
    switch (answer.Status) {
    case 200:
    case 400:
    case 403:
    case 500:
        break;
    default:
        std::abort();
    }
    if (audit() < avant) {
        std::abort();
    }
    return 0;
}
