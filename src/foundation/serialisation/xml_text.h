#pragma once

#include <string>

namespace pugi {
class xml_node;
}

namespace ardela::foundation {

// The text of a document whose root is `root`: the declaration version "1.0", encoding
// "utf-8", standalone "no"; elements indented by two blanks per level, one per line (CR LF);
// an element holding only text on one line; the five characters " & ' < > written as entities
// in texts and attribute values, every other character as it is.
std::string XmlDocumentText(pugi::xml_node root);

// The declaration line that begins such a text, its line break included.
std::string XmlDeclarationLine();
// Appends a text or an attribute value with those five characters as entities, up to the end
// of the text or its first NUL (where a document's node keeps it).
void AppendXmlEncoded(std::string& out, const char* text);

} // namespace ardela::foundation
