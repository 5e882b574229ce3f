#pragma once

#include "server/dispatch/service_registry.h"

namespace ardela::server {

// The handlers of the services, each under its name.
void RegisterServices(TServiceRegistry& registry);

} // namespace ardela::server
