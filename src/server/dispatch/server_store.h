#pragma once

#include "data/orm/record_ardela.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ardela::server {

// The last update log that a client has seen.
class TSQLLogMajArDeLa : public data::TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLogMajArDeLa, data::TSQLArDeLaRecord)

public:
    std::string SUIDClient;
    std::int64_t Value = 0;
};

// The refused logins counted for a logon (lower-cased) since its last accepted one, and when
// the last was refused: the lock that they make ends some time after it.
class TSQLTentativeConnexion : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLTentativeConnexion, data::TSQLRecord)

public:
    std::string LogonName;
    std::int32_t Nombre = 0;
    foundation::TDateTime Derniere;
};

// The credential of a logon (lower-cased) for every base of the server: the verifier of the
// value that its login carries (server/directory/verificateur.h), kept where no root reaches.
class TSQLIdentifiant : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLIdentifiant, data::TSQLRecord)

public:
    std::string LogonName;
    std::string Verificateur;
};

// The recovery code of a logon (lower-cased) of the local server: the verifier of the code,
// which gives the logon a new password when its own is forgotten.
class TSQLCodeSecours : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLCodeSecours, data::TSQLRecord)

public:
    std::string LogonName;
    std::string Verificateur;
};

// The writer of a row of the relay (a session's logon, or a client's connection without one),
// kept in the server's store so that a restart of the server leaves each its rows.
class TSQLProprietaireMail : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLProprietaireMail, data::TSQLRecord)

public:
    std::string Racine;
    std::string NomTable;
    std::int64_t IDLigne = 0;
    std::string Proprietaire;
};

// One e-mail handed to the SMTP relay by a mailing run, for the sending-rate limits that hold
// across every base the server sends for. `Envoye` is in milliseconds since 1970 (UTC).
class TSQLStatEnvoiMailing : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLStatEnvoiMailing, data::TSQLRecord)

public:
    std::int64_t Envoye = 0;
    std::string SUIDBase;
    std::string Domaine;
    std::int64_t IDMailingContact = 0;
    std::int64_t DureeAttente = 0;
};

// The server's own store, "Serveur/Serveur.s3db" in its folder (a name no base root can take):
// the queued jobs (`ATraiter`), the questionnaire answers, the update logs of the clients, the
// counts of logon attempts, the connected-users registry (`Connectee`), the credentials and
// the writers of the mail relay's rows, the e-mails sent by the mailing runs.
std::unique_ptr<data::TSQLRestLocal> OuvreStoreServeur(const std::filesystem::path& dossier);

} // namespace ardela::server
