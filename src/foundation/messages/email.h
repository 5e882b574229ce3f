#pragma once

#include <string_view>

namespace ardela::foundation {

// The one rule of the system for an e-mail address, the ORM's e-mail validators included: lower-
// cased, it holds only the characters "a-z 0-9 - @ . _ ~" (so no "+" nor "%"), exactly one "@"
// and at least one ".".
bool IsEmailAddress(std::string_view adresse);

// IsEmailAddress; a refused address is shown to the person through Interaction().
bool EmailValide(std::string_view adresse);

} // namespace ardela::foundation
