#include "server/keystore/config_keys.h"

#include "server/keystore/key_cipher.h"
#include "server/keystore/key_errors.h"

#include <charconv>

namespace ardela::server {
namespace {

constexpr std::string_view kContextePassword = "Keys.json Password";

} // namespace

ARDELA_DEFINE_PERSISTENT(TConfigKeys)
{
    c.Add("MonterServeur", &TConfigKeys::MonterServeur);
    c.Add("Login", &TConfigKeys::Login);
    c.Add("Password", &TConfigKeys::Password);
    c.Add("Server", &TConfigKeys::Server);
    c.Add("Port", &TConfigKeys::Port);
    c.Add("ControlOrigin", &TConfigKeys::ControlOrigin);
}

void TConfigKeys::DefaultValue()
{
    MonterServeur = false;
    Login = "User";
    Password.clear();
    Server = "localhost";
    Port = "8089";
    ControlOrigin = "*";
}

std::string TConfigKeys::MotDePasse(const TKeyCipher& cipher) const
{
    return Password.empty() ? std::string() : cipher.Dechiffre(Password, kContextePassword);
}

void TConfigKeys::SetMotDePasse(const TKeyCipher& cipher, const std::string& clair)
{
    Password = cipher.Chiffre(clair, kContextePassword);
}

int TConfigKeys::NumeroPort() const
{
    int port = -1;
    const auto [end, error] = std::from_chars(Port.data(), Port.data() + Port.size(), port);
    if (error != std::errc{} || end != Port.data() + Port.size() || port < 0 || port > 65535) {
        throw EKeyRecord("TSQLKeyRecord : port \"" + Port + "\" invalide dans Keys.json",
                         TErreurKeyRecord::Reglage);
    }
    return port;
}

} // namespace ardela::server
