// The registries of the data layer, and the test tables' indexes, filled before the first test.
#include "testing/foundation/registration_environment.h"

#include "data/registration.h"
#include "testing/data/orm_test_records.h"

#include <gtest/gtest.h>

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new ardela::testing::RegistrationEnvironment<&ardela::data::RegisterDataLayer,
                                                 &ardela::data::testing::RegisterTestRecords>);

} // namespace
