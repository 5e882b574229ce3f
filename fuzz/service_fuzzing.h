#pragma once
// What the fuzzers of the server's named services share: a base with the server layer registered
// and the context its handlers are lent, and the call of a service picked from a table by the
// input's fields.
#include "data/model/records_member_base.h"
#include "data/model/sql_droits_secteur.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardela::fuzzing {

// The base of one root that the handlers serve, in memory or in a file of the server's folder,
// with a signer of a fixed key.
struct ServeurFuzz {
    enum class Stockage { Memoire, Fichier };

    ServeurFuzz(std::shared_ptr<const data::TSQLModel> model, Stockage stockage)
    {
        server::RegisterServerLayer();
        const auto fichier = stockage == Stockage::Memoire
                                 ? std::string(":memory:")
                                 : (folder.path() / (model->Root() + ".s3db")).string();
        base = std::make_unique<data::TSQLRestLocal>(fichier, std::move(model));
        base->CreateMissingTables();
        contexte = {[] { return std::make_unique<data::THmacSignatureService>("clé"); }, folder.path(),
                    server::VersionDeCeServeur()};
    }

    // The session's user "fuzz" of a member base (ID 7), who holds every right on sector 1, so
    // that the requests reach the handlers.
    void AjouteUtilisateurToutDroit()
    {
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
    }

    // The handler's answer to that call, as the registry dispatches it.
    server::TServiceAnswer Appelle(const std::string& service, data::THttpParams params,
                                   const std::string& user)
    {
        return server::TServiceRegistry::Instance().Dispatch(
            service, {base->Model().Root(), std::move(params), {}, user, {}}, *base, contexte);
    }

    ardela::testing::TempFolder folder;
    std::unique_ptr<data::TSQLRestLocal> base;
    server::TServeurContexte contexte;
};

// A service of a fuzzed table, with its parameters in the order they travel.
struct ServiceFuzz {
    const char* name;
    std::vector<const char*> params;
};

// The service that field 0 picks (its first byte), called with the next fields as its parameters'
// values (missing ones empty) by `user`, or without one by the logon of the field after them;
// answers the service's name with the answer.
inline std::pair<std::string, server::TServiceAnswer>
AppelleServiceChoisi(ServeurFuzz& serveur, const std::vector<ServiceFuzz>& services,
                     const std::vector<std::string>& fields, const std::optional<std::string>& user)
{
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    const auto& service =
        services[field(0).empty() ? 0 : static_cast<unsigned char>(field(0)[0]) % services.size()];
    data::THttpParams params;
    for (std::size_t i = 0; i < service.params.size(); ++i) {
        params.emplace_back(service.params[i], field(i + 1));
    }
    return {service.name, serveur.Appelle(service.name, std::move(params),
                                          user.value_or(field(service.params.size() + 1)))};
}

} // namespace ardela::fuzzing
