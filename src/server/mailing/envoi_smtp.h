#pragma once

// One e-mail handed to the server's SMTP relay: a text part and, when there is one, an HTML
// alternative, then the attachments under their real MIME types; STARTTLS before the login.

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::server {

// The relay and the addresses of the mailing runs, from the server's settings ("Serveur/smtp.json"
// in its folder, docs/mailing.md).
struct TReglagesSMTP {
    std::string Hote;
    int Port = 587;
    std::string Utilisateur;
    std::string MotDePasse;
    std::string NomRelais;        // in the acceptance text of each recipient
    std::string DomaineMessageId; // after the "@" of the message identifiers
    std::vector<std::string> DomainesAcceptes;
    std::string AdresseMailing; // replaces a sender of another domain
    std::string AdresseSupport;
    std::string AdresseSysteme;
    std::string URLDesabonne;
    // Plain SMTP is accepted only towards a loopback relay (a relay on the same machine).
    bool TlsObligatoire = true;

    // The settings of the server's folder; Hote is empty when the file is missing.
    static TReglagesSMTP Lit(const std::string& Dossier);
};

struct TPieceJointe {
    std::string Nom;
    std::string Contenu;
};

struct TMessageMail {
    std::string De;
    std::string Pour;
    std::vector<std::string> CopieCachee;
    std::string Sujet;
    std::string Texte;
    std::string HTML;
    std::vector<TPieceJointe> Pieces;
};

// The MIME type of a file by its extension; "application/octet-stream" for one not known.
std::string TypeMIME(const std::string& NomFichier);
// The text of an HTML body: tags dropped, line breaks at paragraphs and breaks, the common
// entities decoded.
std::string TexteDepuisHTML(const std::string& HTML);
// A subject as RFC 2047 encoded words when it holds anything but printable ASCII.
std::string EnTeteEncode(const std::string& Texte);

// Sends the message; an empty text on success, else "Erreur de connexion au serveur SMTP" or
// "Erreur lors de l'envoi de l'email" with the relay's reason. A sender, recipient or subject
// holding a line break is refused before anything is sent.
class TEnvoiSMTP {
public:
    explicit TEnvoiSMTP(TReglagesSMTP Reglages) : FReglages(std::move(Reglages)) {}
    const TReglagesSMTP& Reglages() const { return FReglages; }
    std::string Envoie(const TMessageMail& Message) const;

private:
    TReglagesSMTP FReglages;
};

} // namespace ardela::server
