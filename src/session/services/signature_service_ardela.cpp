/*
 * Forwards a signature request to the base's service client and turns an empty answer into
 * ESignature.
 */
#include "session/services/signature_service_ardela.h"

#include "session/services/client_rest_service_ardela.h"

namespace ardela::session {

std::string TSignatureServiceArDeLa::SignatureFromSignatureChaine(int version, const std::string& chaine)
{
    std::string signature = client_.SignatureFromSignatureChaine(version, chaine);
    if (signature.empty()) {
        // The status goes into both the message and the exception's code, so callers can test it
        // without parsing text.
        const long status = client_.LastErrorCode();
        throw data::ESignature("Le serveur n'a pas donné de signature (statut " + std::to_string(status) +
                                   ")",
                               static_cast<int>(status));
    }
    return signature;
}

} // namespace ardela::session
