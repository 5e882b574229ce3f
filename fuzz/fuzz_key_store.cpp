// Hostile input of the key store: the requests its server reads (credential header, kind, write
// body), the answers its client reads, the enciphered texts of its file and "Keys.json". The only
// failure allowed is EKeyRecord (and EConfig for the configuration); what reads must write back
// to the same request.
#include "data/orm/outside_json.h"
#include "foundation/serialisation/config_custom_mini.h"
#include "server/keystore/config_keys.h"
#include "server/keystore/key_cipher.h"
#include "server/keystore/key_errors.h"
#include "server/keystore/key_wire.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace ardela::server;

void Requete(const std::string& text)
{
    try {
        const TRequeteKeyRecord requete = LitRequeteEcriture(text);
        const TRequeteKeyRecord again = LitRequeteEcriture(TexteRequeteEcriture(requete));
        if (again.KeyType != requete.KeyType || again.Reference != requete.Reference ||
            again.Data != requete.Data) {
            std::abort();
        }
    } catch (const EKeyRecord&) {
    }
}

void Identification(const std::string& text)
{
    if (const auto read = LitIdentification(text)) {
        const auto again = LitIdentification(EnTeteIdentification(*read));
        if (!again || again->Login != read->Login || again->Password != read->Password) {
            std::abort();
        }
    }
}

void Reponse(const std::string& text)
{
    try {
        LitReponseData(text);
    } catch (const EKeyRecord&) {
    }
    try {
        LitKeyType(text);
    } catch (const EKeyRecord&) {
    }
}

void Chiffre(const std::string& text)
{
    static const TKeyCipher cipher("cle-de-fuzz-du-magasin-de-cles-0123456789");
    try {
        cipher.Dechiffre(text, "KeyRecord 0:B1");
        std::abort(); // nothing but what the key enciphered deciphers
    } catch (const EKeyRecord&) {
    }
}

void KeysJson(const std::string& text)
{
    const nlohmann::json document = ardela::data::ParseOutsideJson(text);
    if (document.is_discarded()) {
        return;
    }
    TConfigKeys config;
    config.DefaultValue();
    try {
        ardela::foundation::JsonVersObjet(document, config, "Keys.json");
        config.NumeroPort();
    } catch (const ardela::foundation::EConfig&) {
    } catch (const EKeyRecord&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks the reader, the rest is its input.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        Requete(text);
        break;
    case 1:
        Identification(text);
        break;
    case 2:
        Reponse(text);
        break;
    case 3:
        Chiffre(text);
        break;
    default:
        KeysJson(text);
        break;
    }
    return 0;
}
