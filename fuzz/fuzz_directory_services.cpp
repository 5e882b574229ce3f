// Hostile requests to the directory services of the login and its journal, and hostile
// where-clauses of a base list read by the client: the handlers answer or refuse them with a
// status, never mount a file outside their folder, never store an event of another operator,
// and the clause is read back only when it is of its one form.
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "input_fields.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ardela;

struct Server {
    ardela::testing::TempFolder folder;
    std::unique_ptr<data::TSQLRestLocal> annuaire;
    server::TServeurContexte contexte;

    Server()
    {
        server::RegisterServerLayer();
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        annuaire = std::make_unique<data::TSQLRestLocal>(
            ":memory:", std::shared_ptr<const data::TSQLModel>(data::CreateDirectoryModel("root")));
        annuaire->CreateMissingTables();
        data::TSQLStructure structure;
        annuaire->Add(structure);
        data::TSQLGroupe groupe;
        groupe.IDStructure.value = structure.ID;
        annuaire->Add(groupe);
        data::TSQLBase base;
        base.DBName = "base1";
        base.IDStructure.value = structure.ID;
        annuaire->Add(base);
        data::TSQLUtilisateur marie;
        marie.LogonName = "marie";
        marie.IsActive = true;
        marie.SUID = "SUIDMARIE";
        marie.PasswordHashHexa = data::TSQLUtilisateurBase::ComputeHashedPassword("secret");
        annuaire->Add(marie);
        std::string mess;
        data::TSQLUtilisateur_groupe::AddUpdateIfNew(*annuaire, marie.ID, groupe.ID, mess);
        std::ofstream(folder.path() / "base1.s3db");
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

// Input: the service's number, then its parameter values and the session's user, one a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // a clause read is exactly the one its IDs write
    if (const auto ids = data::TSQLBase::BaseIdsOfWhere(input);
        ids && data::TSQLBase::WhereOfBaseIds(*ids) != input) {
        std::abort();
    }

    auto& server = TheServer();
    const auto fields = Fields(input);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    struct Service {
        const char* name;
        std::vector<const char*> params;
    };
    static const std::vector<Service> kServices = {
        {"SetTentativeConnexion", {"LogonName", "Client", "VersionClient"}},
        {"GetHassPassword", {"LogonName", "Password"}},
        {"GetDbListReq", {}},
        {"MonterBDD", {"SUIDBase"}},
        {"SetJetLog", {"JetLog"}},
    };
    const auto& service =
        kServices[field(0).empty() ? 0 : static_cast<unsigned char>(field(0)[0]) % kServices.size()];
    data::THttpParams params;
    for (std::size_t i = 0; i < service.params.size(); ++i) {
        params.emplace_back(service.params[i], field(i + 1));
    }
    const auto answer = server::TServiceRegistry::Instance().Dispatch(
        service.name, {"root", params, {}, field(service.params.size() + 1), {}}, *server.annuaire,
        server.contexte);
    switch (answer.Status) {
    case 200:
    case 400:
    case 401:
    case 403:
    case 404:
        break;
    default:
        std::abort(); // a failure of the work, not a refusal of the request
    }
    if (std::string(service.name) == "MonterBDD" && answer.Status == 200 &&
        answer.Body != R"({"result":"base1"})") {
        std::abort();
    }
    // an event is stored only when it names its session's user as operator, or none
    if (std::string(service.name) == "SetJetLog" && answer.Status == 200 && !field(2).empty()) {
        data::TSQLJET written;
        const auto id = nlohmann::json::parse(answer.Body)["result"].get<data::TID>();
        if (id != 0 && (!server.annuaire->Retrieve(id, written) ||
                        (!written.OPE_NID.empty() && written.OPE_NID != "SUIDMARIE"))) {
            std::abort();
        }
    }
    return 0;
}
