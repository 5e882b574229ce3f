// The registries of the layers below the accounting engine, filled before the first test.
#include "testing/foundation/registration_environment.h"

#include "data/registration.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"

#include <gtest/gtest.h>

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new ardela::testing::RegistrationEnvironment<&ardela::data::RegisterDataLayer,
                                                 &ardela::server::RegisterServerLayer>);
} // namespace
