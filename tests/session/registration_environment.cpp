// The registries of the layers below the session, filled before the first test.
#include "testing/foundation/registration_environment.h"

#include "data/registration.h"

#include <gtest/gtest.h>

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new ardela::testing::RegistrationEnvironment<&ardela::data::RegisterDataLayer>);
} // namespace
