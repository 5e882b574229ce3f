#include "standin_signature.h"

#include "data/signatures/signature_service_http.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/errors/error.h"
#include "foundation/files/file_util.h"
#include "foundation/text/random_text.h"
#include "standin_services.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::standin {

namespace {

constexpr const char* kMember = "SignatureKey";
constexpr int kGeneratedKeyLength = 40;

} // namespace

std::string StandinSignature::Key() const
{
    nlohmann::json config = nlohmann::json::object();
    if (std::ifstream in(file_); in) {
        // Without exceptions, text that does not parse gives a discarded value, which fails the
        // object check below. A file that cannot be opened leaves the empty object and leads to a
        // new key.
        config = nlohmann::json::parse(in, nullptr, false);
    }
    // a configuration fault of the server, not of the request
    if (!config.is_object() || (config.contains(kMember) && !config[kMember].is_string())) {
        throw std::runtime_error("Configuration du serveur de test illisible : " + file_.string());
    }
    if (config.contains(kMember)) {
        return config[kMember].get<std::string>();
    }
    std::string key = foundation::ChaineAleatoire(kGeneratedKeyLength);
    config[kMember] = key;
    try {
        // The whole object is written back, so other members of the file survive.
        foundation::EcritFichierSur(file_.string(), config.dump(2) + "\n", 0600); // private from its creation
    } catch (const foundation::Error&) {
        throw std::runtime_error("Clé de signature du serveur de test impossible à enregistrer");
    }
    return key;
}

std::unique_ptr<data::ISignatureService> StandinSignature::Signataire() const
{
    std::string key = Key();
    foundation::ScopedWipe wipe(key);
    return std::make_unique<data::THmacSignatureService>(key);
}

void RegisterSignatureService(StandinServer& server)
{
    // The lambda keeps its own copy of the root path.
    server.RegisterService(data::kServiceSignatureFromSignatureChaine,
                           [root = server.Root()](const ServiceCall& call, data::TSQLRestLocal& base) {
                               return ServeurService(root, call, base);
                           });
}

} // namespace ardela::standin
