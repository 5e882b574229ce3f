#pragma once

// The generic record service ("CRUD") with which the web client of a server creates, reads,
// searches, updates and deletes the rows of any table of a member base, each change written to
// the base's audit trail.
#include "server/dispatch/service_registry.h"

namespace ardela::server {

void RegisterCRUD(TServiceRegistry& registry);

} // namespace ardela::server
