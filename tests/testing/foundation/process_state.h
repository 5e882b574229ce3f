#pragma once

namespace ardela::testing {

// Puts the foundation's process-wide state back as a fresh process has it, through each unit's
// own setters (the list is docs/process-state.md): settings and hooks to their defaults, the log
// and the program folders ended, no interaction installed. Registries stay as they were filled.
// Tests call it as they end (TearDown, a fixture's destructor), where they changed such state, so
// that the next test of the same run starts clean; called earlier it would also uninstall the
// test's own ScriptedInteraction.
void ResetProcessState();

} // namespace ardela::testing
