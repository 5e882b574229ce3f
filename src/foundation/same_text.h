#pragma once

#include <string_view>

namespace ardela::foundation {

// Comparison of names (classes, properties, list entries) with ASCII letters folded, as the
// original's identifier comparisons were.
bool SameText(std::string_view a, std::string_view b);

} // namespace ardela::foundation
