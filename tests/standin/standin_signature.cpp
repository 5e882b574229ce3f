#include "standin_signature.h"

#include "data/audit/signature_service_http.h"
#include "foundation/core/error.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/files/file_util.h"
#include "foundation/text/random_text.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <optional>

namespace ardela::standin {

namespace {

constexpr const char* kMember = "SignatureKey";
constexpr int kGeneratedKeyLength = 40;

std::optional<int> IntegerOf(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string StandinSignature::Key() const
{
    nlohmann::json config = nlohmann::json::object();
    if (std::ifstream in(file_); in) {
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
        foundation::EcritFichierSur(file_.string(), config.dump(2) + "\n", 0600); // private from its creation
    } catch (const foundation::Error&) {
        throw std::runtime_error("Clé de signature du serveur de test impossible à enregistrer");
    }
    return key;
}

ServiceAnswer StandinSignature::Answer(const ServiceCall& call) const
{
    const auto version = IntegerOf(call.Param("Version"));
    const std::string chaine = call.Param("Chaine");
    if (!version || chaine.empty()) {
        return ServiceAnswer::Error(400, "Paramètres Version et Chaine attendus");
    }
    std::string key = Key();
    foundation::ScopedWipe wipe(key);
    return ServiceAnswer::Result(
        data::THmacSignatureService(key).SignatureFromSignatureChaine(*version, chaine));
}

void RegisterSignatureService(StandinServer& server)
{
    server.RegisterService(
        data::kServiceSignatureFromSignatureChaine,
        [signature = StandinSignature(server.Root())](const ServiceCall& call, data::TSQLRestLocal&) {
            return signature.Answer(call);
        });
}

} // namespace ardela::standin
