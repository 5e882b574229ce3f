#include "server/services/relais_mail_serveur.h"

#include "server/dispatch/service_registry.h"
#include "session/services/relais_mail.h"

namespace ardela::server {

void VerifieEnTeteMail(const std::string& champ, const std::string& valeur)
{
    if (valeur.find_first_of("\r\n") != std::string::npos) {
        throw ERequeteService("Le champ " + champ +
                              " du mail contient un saut de ligne, refusé dans un en-tête");
    }
}

void VerifieEnTetesMail(const session::TSQLMail& mail)
{
    VerifieEnTeteMail("Emetteur", mail.Emetteur);
    VerifieEnTeteMail("Destinataires", mail.Destinataires);
    VerifieEnTeteMail("DestinatairesCC", mail.DestinatairesCC);
    VerifieEnTeteMail("DestinatairesCCB", mail.DestinatairesCCB);
    VerifieEnTeteMail("Titre", mail.Titre);
}

} // namespace ardela::server
