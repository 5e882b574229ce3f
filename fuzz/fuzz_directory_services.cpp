// Hostile requests to the directory services of the login and its journal, and hostile
// where-clauses of a base list read by the client: the handlers answer or refuse them with a
// status, never mount a file outside their folder, never store an event of another operator,
// and the clause is read back only when it is of its one form.
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "input_fields.h"
#include "service_fuzzing.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ardela;

std::shared_ptr<const data::TSQLModel> ModeleAnnuaire()
{
    // the salt of the login values, set before the first one is made
    data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
    return data::CreateDirectoryModel("root");
}

struct Server : fuzzing::ServeurFuzz {
    Server() : ServeurFuzz(ModeleAnnuaire(), Stockage::Memoire)
    {
        auto* annuaire = base.get();
        data::TSQLStructure structure;
        annuaire->Add(structure);
        data::TSQLGroupe groupe;
        groupe.IDStructure.value = structure.ID;
        annuaire->Add(groupe);
        data::TSQLBase base1;
        base1.DBName = "base1";
        base1.IDStructure.value = structure.ID;
        annuaire->Add(base1);
        data::TSQLUtilisateur marie;
        marie.LogonName = "marie";
        marie.IsActive = true;
        marie.SUID = "SUIDMARIE";
        marie.PasswordHashHexa = data::TSQLUtilisateurBase::ComputeHashedPassword("secret");
        annuaire->Add(marie);
        std::string mess;
        data::TSQLUtilisateur_groupe::AddUpdateIfNew(*annuaire, marie.ID, groupe.ID, mess);
        std::ofstream(folder.path() / "base1.s3db");
    }
};

Server& TheServer()
{
    static Server instance;
    return instance;
}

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
    const auto fields = fuzzing::Fields(input);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    static const std::vector<fuzzing::ServiceFuzz> kServices = {
        {"SetTentativeConnexion", {"LogonName", "Client", "VersionClient"}},
        {"GetHassPassword", {"LogonName", "Password"}},
        {"GetDbListReq", {}},
        {"MonterBDD", {"SUIDBase"}},
        {"SetJetLog", {"JetLog"}},
    };
    const auto [service, answer] = fuzzing::AppelleServiceChoisi(server, kServices, fields, std::nullopt);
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
    if (service == "MonterBDD" && answer.Status == 200 && answer.Body != R"({"result":"base1"})") {
        std::abort();
    }
    // an event is stored only when it names its session's user as operator, or none
    if (service == "SetJetLog" && answer.Status == 200 && !field(2).empty()) {
        data::TSQLJET written;
        const auto id = nlohmann::json::parse(answer.Body)["result"].get<data::TID>();
        if (id != 0 && (!server.base->Retrieve(id, written) ||
                        (!written.OPE_NID.empty() && written.OPE_NID != "SUIDMARIE"))) {
            std::abort();
        }
    }
    return 0;
}
