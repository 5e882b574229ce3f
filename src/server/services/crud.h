#pragma once

// The generic record service ("CRUD") with which the web client of a server creates, reads,
// searches, updates and deletes the rows of any table of a member base, each change written to
// the base's audit trail.
#include "server/dispatch/service_registry.h"

#include <memory>

namespace ardela::server {

void RegisterCRUD(TServiceRegistry& registry);

// The reference base of the server, beside its bases; none on a server without one.
std::unique_ptr<data::TSQLRestLocal> BaseParametrage(const TServeurContexte& contexte);

} // namespace ardela::server
