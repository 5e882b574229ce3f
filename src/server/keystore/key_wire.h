#pragma once

#include "server/keystore/key_record.h"

#include <optional>
#include <string>
#include <string_view>

// The wire form between the client of a remote key store and the key server (docs/protocol.md,
// "The key server"): what both sides write and read, each reader refusing what is not that form.
namespace ardela::server {

struct TRequeteKeyRecord {
    TTypeKeyRecord KeyType = TTypeKeyRecord::kr_DBMotDePasse;
    std::string Reference;
    std::string Data;
};

struct TIdentificationKey {
    std::string Login;
    std::string Password;
};

// The body of PUT /root/KeyRecord and its reading (EKeyRecord for another form).
std::string TexteRequeteEcriture(const TRequeteKeyRecord& requete);
TRequeteKeyRecord LitRequeteEcriture(std::string_view body);
// The kind as the query writes it: its ordinal in decimal.
TTypeKeyRecord LitKeyType(std::string_view text);
// {"result": data} of a read and its reading.
std::string TexteReponseData(const std::string& data);
std::string LitReponseData(std::string_view body);
// The value of the "Authorization" header ("Basic " and the Base64 of login ":" password) and
// its reading; none for another form.
std::string EnTeteIdentification(const TIdentificationKey& identification);
std::optional<TIdentificationKey> LitIdentification(std::string_view header);

} // namespace ardela::server
