#pragma once

#include <string_view>

namespace ardela::foundation {

// Whether the address, lower-cased, holds only the characters "a-z 0-9 - @ . _ ~", exactly one
// "@" and at least one "."; a refused address is shown to the person through Interaction().
bool EmailValide(std::string_view adresse);

} // namespace ardela::foundation
