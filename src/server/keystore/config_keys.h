#pragma once

#include "foundation/serialisation/config_custom_mini.h"

#include <string>

namespace ardela::server {

class TKeyCipher;

// "Keys.json": which key store the process opens and how it is reached. The account password is
// kept enciphered under the store's key setting, never in the clear.
class TConfigKeys : public foundation::TConfigCustomMini {
    ARDELA_PERSISTENT(TConfigKeys, foundation::TConfigCustomMini)

public:
    void DefaultValue() override;

    std::string MotDePasse(const TKeyCipher& cipher) const;
    void SetMotDePasse(const TKeyCipher& cipher, const std::string& clair);
    // Port as a number; raises EKeyRecord for a text that is no port.
    int NumeroPort() const;

    bool MonterServeur = false;
    std::string Login;
    std::string Password; // enciphered (TKeyCipher); empty until the deployment writes it
    std::string Server;
    std::string Port;
    std::string ControlOrigin;
};

} // namespace ardela::server
