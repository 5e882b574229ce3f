// The registries of the layers under the shell filled before the first test, as the program does.
#include "testing/foundation/registration_environment.h"

#include "data/registration.h"

#include <gtest/gtest.h>

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new ardela::testing::RegistrationEnvironment<&ardela::data::RegisterDataLayer>);

} // namespace
