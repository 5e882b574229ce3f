#pragma once

#include "foundation/files/file_provider.h"

#include <string>

namespace ardela::foundation {

// The parser of the sectioned format cuts a line at a comment marker and splits it at a line
// end, so a value holding one of them would not come back. Such a value is stored as the
// prefix "%%BF%" followed by the value with "%", CR, LF and the first character of every
// marker written "%" + two hex digits. Values that need nothing are stored as they are, so
// files stay byte for byte what they always were, and a stored value without the prefix is
// read unchanged.
inline constexpr const char* kProtectedValuePrefix = "%%BF%";

// The text to store for a value (trimmed first when it needs protection).
std::string ProtectValue(const std::string& value, const TStrings& commentMarkers);
// The value of a stored text.
std::string UnprotectValue(const std::string& stored);

} // namespace ardela::foundation
