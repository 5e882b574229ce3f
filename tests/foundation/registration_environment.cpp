// The registries of the foundation filled before the first test.
#include "testing/foundation/registration_environment.h"

#include "foundation/registration.h"

#include <gtest/gtest.h>

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new ardela::testing::RegistrationEnvironment<&ardela::foundation::RegisterFoundation>);

} // namespace
