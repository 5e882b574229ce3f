#pragma once

#include <gtest/gtest.h>

namespace ardela::testing {

// Runs the registrations before the first test of a program, as the program's start-up does:
// each test program adds one with the registrations of the layers it tests.
template <void (*... Registrations)()>
class RegistrationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { (Registrations(), ...); }
};

} // namespace ardela::testing
