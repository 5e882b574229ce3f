#pragma once

// The central mail relay of the maker's service server: the single mails of the program (support
// requests, error reports, a user's mail with attachments) are handed to it over HTTPS, as rows
// of its two tables followed by the service "envoiMail"; the relay queues and sends them.

#include "data/orm/sql_model.h"
#include "data/orm/sql_record.h"
#include "data/stores/http_transport.h"
#include "foundation/core/date_time.h"
#include "foundation/core/value.h"
#include "foundation/descriptors/property_types.h"
#include "foundation/errors/error.h"
#include "session/services/envoi_mail_assistance.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDSession;
class TSQLRest;
class TSQLRestHttp;
} // namespace ardela::data

namespace ardela::session {

class TBase;

// Where the relay is, and the no-reply system address that error reports come from; the support
// address is that of the login settings (`TReglagesConnexion::EmailAssistance`).
struct TReglagesRelaisMail {
    std::string hote;
    int port = 444;
    std::string adresseSysteme;
};

// Process-wide; set at start-up.
void SetReglagesRelaisMail(TReglagesRelaisMail reglages);
const TReglagesRelaisMail& ReglagesRelaisMail();

// A mail that the relay did not take, or an attachment that could not be read.
class EEnvoiMail : public foundation::Error {
public:
    using Error::Error;
};

// One queued e-mail.
class TSQLMail : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLMail, data::TSQLRecord)

public:
    foundation::TDateTime DateEnvoi; // set by the relay
    std::string Emetteur;
    std::string Destinataires;
    std::string DestinatairesCC;
    std::string DestinatairesCCB;
    std::string Texte;
    std::string TexteHTML;
    std::string Titre;
    std::string Rapport; // set by the relay
    int NbPiece = 0;

    // The relay's side: NbPiece from the attachment rows of this mail.
    void setNbPiece(data::TSQLRest& Rest);
};

// One attachment of a queued e-mail.
class TSQLPiece : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLPiece, data::TSQLRecord)

public:
    std::string NomFichier; // without its folder
    foundation::RecordId<TSQLMail> IDMail;
    foundation::Bytes Contenu;
};

// The relay's model: Mail and Piece, root "mail".
std::shared_ptr<const data::TSQLModel> ModelMail();

// The HTTPS client of the relay of the settings, its certificate checked, and its clock read; a
// relay that does not answer raises "************ ERREUR CONNEXION PELIX
// (ServerTimeStampSynchronize) *************".
std::unique_ptr<data::TSQLRestHttp> ConnecteRelais(std::shared_ptr<const data::TSQLModel> Model);

// Nothing when the relay accepted the sending ("envoiMail" answered 200 with a "result" true);
// any other answer raises EEnvoiMail.
void LitReponseEnvoiMail(const data::THttpAnswer& answer);

// Sends one e-mail; Pieces are full paths, sent under their file names. Every attachment is read
// before anything is handed to the relay. Failures raise: nothing is reported as sent that the
// relay did not take.
void EnvoiMailParRelais(const std::string& Emetteur, const std::string& Destinataires,
                        const std::string& DestinatairesCC, const std::string& DestinatairesCCB,
                        const std::vector<std::string>& Pieces, const std::string& Titre,
                        const std::string& Texte, const std::string& TexteHTML);
// A user's mail goes from the address the user logged in with, or from an alias of the maker's or
// the organisation's domain that the user proved (`TBase::AutoriseUtilisationAliasPourMailing`,
// which tells the user why it refuses): so the cost-sharing invoices still go from the
// organisation's address, and no one sends in the name of an address that is not theirs.
bool EmetteurAutorise(TBase& Base, const std::string& Emetteur);
// One recipient, no copies; Corps is the HTML body when IsHTML, else the plain-text one.
void EnvoiMailSimpleParRelais(const std::string& Titre, const std::string& Corps, const std::string& Emetteur,
                              const std::string& Destinataire, bool IsHTML);
void EnvoiMailAvecPiecesParRelais(const std::string& Titre, const std::string& Corps,
                                  const std::string& Emetteur, const std::string& Destinataire,
                                  const std::vector<std::string>& Pieces, bool IsHTML);
// From the support address.
void EnvoiMailDepuisAssistance(const std::string& Titre, const std::string& Corps,
                               const std::string& Destinataire, bool IsHTML);
// What the open bases send from the support address (the codes of the second identification)
// goes through the relay.
class TEnvoiMailAssistanceParRelais : public IEnvoiMailAssistance {
public:
    void EnvoiMailDepuisAssistance(const std::string& Sujet, const std::string& Corps,
                                   const std::string& Destinataire, bool HTML) override;
};
// The open base of a mounted base, its support mails sent through the relay: the base maker that
// the program registers for the login (`SetCreeBase`).
std::shared_ptr<TBase> CreeBaseAvecRelais(const std::string& DBName, data::TQDSession& Session,
                                          const std::string& Titre);

// The report of an alarming error to the support address, from the system address; the quoted
// values and the e-mail addresses of the message and of the detail are left out.
void EnvoiMailErreurInquietante(const std::exception& E, const std::string& Contexte,
                                const std::string& Detail);

} // namespace ardela::session
