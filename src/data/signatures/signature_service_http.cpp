/*
 * Has the application server sign the string through the REST store; an empty answer becomes an
 * ESignature carrying the store's last status, read right after the call, before another request
 * can replace it.
 */
#include "data/signatures/signature_service_http.h"

#include "data/stores/sql_rest_http.h"

namespace ardela::data {

std::string THttpSignatureService::SignatureFromSignatureChaine(int version, const std::string& chaine)
{
    std::string signature = rest_.CallGet(kServiceSignatureFromSignatureChaine,
                                          {{"Version", std::to_string(version)}, {"Chaine", chaine}});
    if (signature.empty()) {
        const long status = rest_.LastErrorCode();
        throw ESignature("Le serveur n'a pas donné de signature (statut " + std::to_string(status) + ")",
                         static_cast<int>(status));
    }
    return signature;
}

} // namespace ardela::data
