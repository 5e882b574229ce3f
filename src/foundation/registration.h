#pragma once

namespace ardela::foundation {

// Fills the registries of this layer: the exception kinds that are never traced. Every program
// calls it once at start-up (through the registration of the layer it stands on); the readers of
// those registries call it too, so that none is ever read unfilled. Later calls do nothing.
void RegisterFoundation();

} // namespace ardela::foundation
