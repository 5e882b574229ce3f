#pragma once

namespace ardela::data {

// Fills the registries of the data layer, after those of the foundation: the exception kinds
// that are never traced, the statement kinds, the audit actions, and the indexes, filters and
// validators of the model's tables. Every program calls it once at start-up; the readers of
// those registries call it too, so that none is ever read unfilled. Later calls do nothing.
void RegisterDataLayer();

} // namespace ardela::data
