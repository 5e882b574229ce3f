#pragma once

#include <string>
#include <string_view>

namespace ardela::foundation {

// The system's private clipboard formats, registered by name.
inline constexpr std::string_view kMultiligneFormatName = "ArDeLa Multiligne";
inline constexpr std::string_view kMemTableListFormatName = "Vortan MemTableList";
// The SUID of the base copied from, beside a list of entries.
inline constexpr std::string_view kBaseOrigineFormatName = "ArDeLa Base";

// The clipboard type of a named format. Every process that names the same format gets the same
// type; the form is the one Qt maps to a Windows clipboard format registered under that name.
// An empty name raises Error.
std::string ClipboardMimeType(std::string_view formatName);

// The content of a marker format: the identifier class's name in UTF-16LE and one null
// character, (length + 1) × 2 bytes. Class names are ASCII; another name raises Error.
std::string ClipboardMarkerBytes(std::string_view className);

} // namespace ardela::foundation
