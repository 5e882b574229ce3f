#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ardela::testing {

// Starts the program with its arguments and returns once it wrote its first byte on its
// standard output (the kill tests' programs write one when they start their work); -1 when it
// could not be started.
pid_t StartReadyProcess(const std::string& program, const std::vector<std::string>& arguments);

} // namespace ardela::testing
