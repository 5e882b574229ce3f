#pragma once

namespace ardela::server {

// Fills the registries of the server layer after those below it, and installs the in-process
// server of the local bases: their signer is the local signature key, their folder the base's.
// Later calls do nothing.
void RegisterServerLayer();

} // namespace ardela::server
