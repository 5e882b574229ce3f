/*
 * Defines the texts that the key server and its client exchange: the write request, the answer
 * with a secret and the "Authorization" value. Each is written and read back here, so a change of
 * form has to be made on both sides of its pair. Readers accept only the exact form and raise a
 * Format error for the rest, except LitIdentification, which returns nothing so that the server
 * can answer 401.
 */
#include "server/keystore/key_wire.h"

#include "data/orm/outside_json.h"
#include "foundation/text/base64.h"
#include "server/keystore/key_errors.h"
#include "server/keystore/key_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace ardela::server {
namespace {

// Marked noreturn, so the code after a failed check can rely on the values checked.
[[noreturn]] void Refuse(const std::string& what)
{
    throw EKeyRecord("TSQLKeyRecord : " + what, TErreurKeyRecord::Format);
}

constexpr std::string_view kBasic = "Basic ";
// Far above a request's longest credential, far below what could load the server.
constexpr std::size_t kMaxIdentification = 1024;

} // namespace

// The JSON library throws on text that isn't valid UTF-8, so the reference and the secret have to
// be.
std::string TexteRequeteEcriture(const TRequeteKeyRecord& requete)
{
    return nlohmann::ordered_json{{"KeyType", static_cast<int>(requete.KeyType)},
                                  {"Reference", requete.Reference},
                                  {"Data", requete.Data}}
        .dump();
}

TRequeteKeyRecord LitRequeteEcriture(std::string_view body)
{
    const nlohmann::json document = data::ParseOutsideJson(body);
    // Exactly three members, and the three names looked up below, leave no room for an unknown
    // one.
    if (!document.is_object() || document.size() != 3) {
        Refuse("requête illisible");
    }
    const auto keyType = document.find("KeyType");
    const auto reference = document.find("Reference");
    const auto data = document.find("Data");
    // Refuses -1, 1.0 and "1" alike: the kind must be a whole, unsigned JSON number.
    if (keyType == document.end() || !keyType->is_number_unsigned() || reference == document.end() ||
        !reference->is_string() || data == document.end() || !data->is_string()) {
        Refuse("requête illisible");
    }
    TRequeteKeyRecord requete;
    // Goes through text to share one range check with the query parameter. It also avoids
    // narrowing: 4294967296 is refused for its length and can't turn into 0.
    requete.KeyType = LitKeyType(std::to_string(keyType->get<std::uint64_t>()));
    requete.Reference = reference->get<std::string>();
    requete.Data = data->get<std::string>();
    KeyStore::CheckRow(requete.Reference, requete.Data);
    return requete;
}

TTypeKeyRecord LitKeyType(std::string_view text)
{
    int ordinal = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ordinal);
    // Accepts one digit from 0 to 2. "02" parses as 2 but is refused for its length, and an empty
    // text fails in from_chars. The upper limit is the last enumerator, so a kind added after it
    // must be named here.
    if (error != std::errc{} || end != text.data() + text.size() || text.size() != 1 || ordinal < 0 ||
        ordinal > static_cast<int>(TTypeKeyRecord::kr_PasswordSel)) {
        Refuse("type de clé inconnu");
    }
    return static_cast<TTypeKeyRecord>(ordinal);
}

std::string TexteReponseData(const std::string& data)
{
    return nlohmann::json{{"result", data}}.dump();
}

std::string LitReponseData(std::string_view body)
{
    const nlohmann::json document = data::ParseOutsideJson(body);
    const auto result = document.is_object() ? document.find("result") : document.end();
    if (!document.is_object() || result == document.end() || !result->is_string()) {
        Refuse("réponse du serveur de clés illisible");
    }
    std::string data = result->get<std::string>();
    // The same bound as for a write, so a server can't return more than the store would take.
    if (data.size() > kMaxDataKey) {
        Refuse("réponse du serveur de clés illisible");
    }
    return data;
}

// Login "u" and password "p" give "Basic dTpw". The login must not contain a colon, as the reader
// splits at the first one.
std::string EnTeteIdentification(const TIdentificationKey& identification)
{
    std::string text = foundation::Base64Encode(identification.Login + ":" + identification.Password);
    // HTTP's Basic scheme writes the standard alphabet.
    std::replace(text.begin(), text.end(), '-', '+');
    std::replace(text.begin(), text.end(), '_', '/');
    return std::string(kBasic) + text;
}

std::optional<TIdentificationKey> LitIdentification(std::string_view header)
{
    if (header.size() > kMaxIdentification || !header.starts_with(kBasic)) {
        return std::nullopt;
    }
    const std::string_view text = header.substr(kBasic.size());
    // Base64 comes in groups of four characters, so "dTp" is refused before any decoding.
    if (text.empty() || text.size() % 4 != 0 ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
            std::string_view::npos) {
        return std::nullopt;
    }
    const std::string clear = foundation::Base64Decode(text);
    const auto colon = clear.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    // Only the first colon separates: "u:a:b" is login "u" with password "a:b".
    return TIdentificationKey{clear.substr(0, colon), clear.substr(colon + 1)};
}

} // namespace ardela::server
