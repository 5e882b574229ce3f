#pragma once

namespace ardela::data::testing {

// ardela::testing::ResetProcessState, then the data layer's own process-wide settings back to
// their defaults (docs/process-state.md): the HTTP clients' default settings, the signature key.
void ResetProcessState();

} // namespace ardela::data::testing
