/*
 * Builds the type text that names a private clipboard format and the fixed bytes stored under a
 * marker format, refusing names it cannot represent.
 */
#include "foundation/platform/clipboard_layout.h"

#include "foundation/errors/error.h"

#include <algorithm>

namespace ardela::foundation {

std::string ClipboardMimeType(std::string_view formatName)
{
    if (formatName.empty()) {
        throw Error("Le nom d'un format du presse-papiers ne peut pas être vide");
    }
    return "application/x-qt-windows-mime;value=\"" + std::string(formatName) + "\"";
}

std::string ClipboardMarkerBytes(std::string_view className)
{
    if (std::any_of(className.begin(), className.end(),
                    [](unsigned char c) { return c == 0 || c >= 0x80; })) {
        throw Error("Nom de classe invalide pour le presse-papiers : " + std::string(className));
    }
    std::string bytes;
    // Each ASCII byte gains a zero high byte: "AB" becomes 41 00 42 00, then 00 00, six bytes.
    for (const char c : className) {
        bytes += c;
        bytes += '\0';
    }
    bytes.append(2, '\0');
    return bytes;
}

} // namespace ardela::foundation
