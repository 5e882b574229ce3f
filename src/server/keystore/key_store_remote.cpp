/*
 * Reads and writes the rows of another process's key server, one HTTPS request per call. The
 * constructor proves that the server answers and accepts the account, and keeps the ready-made
 * header line that each later request sends. Verifie turns the status of every answer into a
 * return or an EKeyRecord, and key_wire gives the bodies their form. A mutex lets one thread at a
 * time use the single link.
 */
#include "server/keystore/key_store_remote.h"

#include "data/orm/outside_json.h"
#include "data/stores/http_transport.h"
#include "foundation/crypto/scoped_wipe.h"
#include "server/keystore/key_errors.h"

#include <nlohmann/json.hpp>

namespace ardela::server {

KeyStoreRemote::KeyStoreRemote(const std::string& host, int port, TIdentificationKey compte,
                               const std::string& caFile)
{
    foundation::ScopedWipe wipe(compte.Password);
    data::THttpClientSettings settings;
    settings.CAFile = caFile;
    try {
        transport_ = std::make_unique<data::THttpTransport>(host, port, true, settings);
        // Sent without the account, so a connection failure is reported before any credentials
        // leave.
        const data::THttpAnswer stamp = transport_->Request("GET", "/root/TimeStamp");
        Verifie(stamp.Status, stamp.Body, false);
    } catch (const data::EQDConnection& e) {
        throw EKeyRecord(std::string("TSQLKeyRecord : serveur de clés injoignable : ") + e.what(),
                         TErreurKeyRecord::Serveur);
    }
    identification_ = "Authorization: " + EnTeteIdentification(compte);
    // Only the status matters here; the login in the answer isn't read.
    const data::THttpAnswer auth = transport_->Request("POST", "/root/Auth", {identification_});
    Verifie(auth.Status, auth.Body, false);
}

KeyStoreRemote::~KeyStoreRemote()
{
    foundation::WipeSecret(identification_);
}

// With `absentOk` a 404 returns normally, and the caller must then test for it before reading the
// body.
void KeyStoreRemote::Verifie(long status, const std::string& body, bool absentOk)
{
    if (status == 200 || (absentOk && status == 404)) {
        return;
    }
    if (status == 401) {
        throw EKeyRecord("TSQLKeyRecord : identifiant ou mot de passe refusé par le serveur de clés",
                         TErreurKeyRecord::Identification);
    }
    const nlohmann::json document = data::ParseOutsideJson(body);
    const auto text = document.is_object() ? document.find("errorText") : document.end();
    // The body may come from something other than a key server, so the text is used only when it's
    // really a string, and cut to 200 bytes.
    const std::string detail = document.is_object() && text != document.end() && text->is_string()
                                   ? text->get<std::string>().substr(0, 200)
                                   : std::string();
    // A 500 with "Erreur du serveur de clés" becomes "le serveur de clés répond 500 : Erreur du
    // serveur de clés", of kind Serveur; a 400 keeps the kind Format.
    throw EKeyRecord("TSQLKeyRecord : le serveur de clés répond " + std::to_string(status) +
                         (detail.empty() ? std::string() : " : " + detail),
                     status == 400 ? TErreurKeyRecord::Format : TErreurKeyRecord::Serveur);
}

std::optional<std::string> KeyStoreRemote::Read(TTypeKeyRecord keyType, const std::string& reference)
{
    // Refused here with the same bounds the server applies, which spares a request bound to fail.
    CheckRow(reference, {});
    const std::lock_guard lock(mutex_);
    const std::string target = "/root/KeyRecord" + data::THttpTransport::Query({
                                                       {"KeyType", std::to_string(static_cast<int>(keyType))},
                                                       {"Reference", reference},
                                                   });
    data::THttpAnswer answer = transport_->Request("GET", target, {identification_});
    // The body holds the secret in clear; it's wiped on each way out, after LitReponseData has
    // taken its copy.
    foundation::ScopedWipe wipe(answer.Body);
    Verifie(answer.Status, answer.Body, true);
    if (answer.Status == 404) {
        return std::nullopt;
    }
    return LitReponseData(answer.Body);
}

void KeyStoreRemote::Write(TTypeKeyRecord keyType, const std::string& reference, const std::string& data)
{
    CheckRow(reference, data);
    // Built before the lock, so other threads don't wait for the encoding.
    std::string body = TexteRequeteEcriture({keyType, reference, data});
    foundation::ScopedWipe wipe(body);
    const std::lock_guard lock(mutex_);
    const data::THttpAnswer answer =
        transport_->Request("PUT", "/root/KeyRecord", {identification_}, body, "application/json");
    Verifie(answer.Status, answer.Body, false);
}

} // namespace ardela::server
