#pragma once

#include "standin_server.h"

namespace ardela::standin {

// The stand-in of the central mail relay on the root "mail": "envoiMail" takes the queued mail
// of its "ID", counts its attachments and stamps it as queued, so that tests read back in the
// base what the client sent. The relay's own sending is not stood in for.
void RegisterRelaisMail(StandinServer& server);

} // namespace ardela::standin
