#pragma once

#include <string>

namespace ardela::session {

// The central mail relay of the maker's service server, the support address as sender.
class IEnvoiMailAssistance {
public:
    virtual ~IEnvoiMailAssistance() = default;
    // Raises when the mail cannot be sent.
    virtual void EnvoiMailDepuisAssistance(const std::string& Sujet, const std::string& Corps,
                                           const std::string& Destinataire, bool HTML) = 0;
};

} // namespace ardela::session
