#pragma once

// The server's side of a mailing's send request: the queued job is checked against the
// session's base, then run by a worker of the server's process when it comes due.

#include "data/orm/sql_record.h"
#include "server/mailing/creneau_envoi.h"

#include <filesystem>
#include <string>

namespace ardela::data {
class TSQLRestLocal;
}

namespace ardela::server {

// The payload of a mailing job as the session's base and user allow it: the base is the
// session's (whatever the client named) and the mailing must exist in it. Raises
// ERequeteService otherwise. Answers the payload to store.
std::string PayloadMailingVerifie(const std::string& JSon, data::TSQLRestLocal& Base);

// Starts a worker that runs job IDATraiter of the server's store when it is due.
void LanceTraitementMailing(const std::filesystem::path& Dossier, const std::filesystem::path& FichierBase,
                            const std::string& Racine, data::TID IDATraiter);

// The worker's body: runs the job now, its report in the job's log; nothing for a job stopped
// or already running.
void ExecuteTraitementMailing(const std::filesystem::path& Dossier, const std::filesystem::path& FichierBase,
                              const std::string& Racine, data::TID IDATraiter, IHorlogeEnvoi& Horloge);

// Stops the workers that still wait for their time and waits for those running (the tests,
// the end of the process).
void AttendsTraitementsMailing();

} // namespace ardela::server
